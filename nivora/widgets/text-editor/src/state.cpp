/*
 * Replaces and selects text, keeps cursors off guard lines, runs find-and-replace and does the
 * bookkeeping that follows an edit. The buffer changes first; anotar_cambio then queues an
 * InputEdit for the syntax trees and carries closed folds and the wrap map along, and
 * registrar_edicion adds the undo entry and the new revision. Extra cursors are held as marks
 * before a replacement and placed again after it. take_pending_edits hands the queue over, while a
 * whole new text or a full queue drops the trees instead.
 */
#include "nivora_widget_text_editor/state.hpp"

#include <algorithm>
#include <atomic>

#include "chars.hpp"
#include "cursor_marks.hpp"

namespace nivora_widget_text_editor::state {

std::uint64_t EditorId::next() noexcept {
  static std::atomic<std::uint64_t> counter{1};
  // Relaxed order is enough: ids only have to differ, and the counter publishes no other data.
  return counter.fetch_add(1, std::memory_order_relaxed);
}

EditorState::EditorState() : EditorState(EditorOptions{}) {}

EditorState::EditorState(EditorOptions given) : options(given) {}

void EditorState::set_text(std::string_view text) {
  // A one-line editor holds one line, as pasting into it keeps it.
  buffer.set_text(detail::as_put_in(options.single_line, text));
  guard_lines.clear();
  const std::size_t last = buffer.len_lines() - 1;
  const std::size_t column = buffer.line_len_chars(last);
  cursor.anchor.reset();
  cursor.caret = {last, column};
  cursor.preferred_col = column;
  // The recorded deltas hold offsets into the old text and cannot be replayed on the new one.
  undo.clear();
  // The closed headers stay; their ranges are looked up again in the new text,
  // and the soft-wrap map is built afresh.
  alcances_.clear();
  leido_.reset();
  mapa_entero_.reset();
  cambiadas_.reset();
  // Raised before drop_syntax_trees, which stamps pending_since with the current revision.
  ++revision;
  // A whole new text: no edit list describes it, so the trees are dropped and
  // whatever was waiting for them with them.
  drop_syntax_trees();
}

void EditorState::drop_syntax_trees() {
  core::highlight::invalidate_tree_cache(core::highlight::Language::Rust);
  core::highlight::invalidate_tree_cache(core::highlight::Language::Python);
  pending_edits.clear();
  pending_edits.shrink_to_fit();
  pending_since = revision;
  // Stays set until take_pending_edits reports it, so edits queued meanwhile still arrive marked
  // as having no tree to build on.
  tree_stale = true;
}

std::optional<std::string> EditorState::linea_o_nada(std::size_t line) const {
  if (line >= line_count()) return std::nullopt;
  return buffer.line(line);
}

void EditorState::select_all() {
  extra_cursors.clear();
  const std::size_t last = buffer.len_lines() - 1;
  const std::size_t column = buffer.line_len_chars(last);
  cursor.anchor = Position{0, 0};
  cursor.caret = {last, column};
  cursor.preferred_col = column;
}

void EditorState::set_caret_at(std::size_t line, std::size_t column) {
  cursor.set_caret(buffer, line, column);
  // Direction 0 looks down first, so a caret put on a guard line lands on the next free line
  // below, if there is one.
  snap_cursor_off_guards(cursor, 0);
}

void EditorState::extend_selection_to(std::size_t line, std::size_t column) {
  const std::size_t l = std::min(line, buffer.len_lines() - 1);
  const std::size_t c = std::min(column, buffer.line_len_chars(l));
  // An existing anchor is kept, so repeated calls pivot on one point: from a caret at 2:4,
  // extending to 5:1 and then to 3:0 selects 2:4 to 3:0.
  if (!cursor.anchor) cursor.anchor = cursor.caret;
  cursor.caret = {l, c};
  cursor.preferred_col = c;
}

std::optional<std::string> EditorState::selected_text() const {
  if (!cursor.has_selection()) return std::nullopt;
  const auto [from, to] = cursor.selection_range(buffer);
  if (from >= to) return std::nullopt;
  return buffer.slice(from, to);
}

void EditorState::select_word_at(std::size_t line, std::size_t column) {
  cursor = Cursor::select_word(buffer, line, column);
}

void EditorState::select_paragraph_at(std::size_t line, std::size_t /*column*/) {
  cursor = Cursor::select_paragraph(buffer, line);
}

// Only carets are compared, not anchors. The primary is seen first, so an extra on its caret goes;
// among extras sharing a caret one stays.
void EditorState::dedupe_cursors() {
  std::vector<Position> seen;
  seen.reserve(extra_cursors.size() + 1);
  seen.push_back(cursor.caret);
  std::erase_if(extra_cursors, [&](const Cursor& extra) {
    if (std::find(seen.begin(), seen.end(), extra.caret) != seen.end()) return true;
    seen.push_back(extra.caret);
    return false;
  });
}

void EditorState::set_guard_lines(std::vector<std::size_t> lines) {
  // is_guard_line does a binary search, so the list must stay sorted.
  std::sort(lines.begin(), lines.end());
  lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
  guard_lines = std::move(lines);
}

bool EditorState::is_guard_line(std::size_t line) const {
  return std::binary_search(guard_lines.begin(), guard_lines.end(), line);
}

void EditorState::snap_cursor_off_guards(Cursor& target, std::int32_t direction) const {
  if (guard_lines.empty()) return;
  const std::size_t lines = buffer.len_lines();
  const std::size_t line = std::min(target.caret.line, lines - 1);
  if (!is_guard_line(line)) return;
  const auto search = [&](bool downwards) -> std::optional<std::size_t> {
    if (downwards) {
      for (std::size_t l = line + 1; l < lines; ++l)
        if (!is_guard_line(l)) return l;
    } else {
      // The test decrements after comparing, so the loop visits line - 1 down to 0 and the
      // unsigned index never wraps inside it.
      for (std::size_t l = line; l-- > 0;)
        if (!is_guard_line(l)) return l;
    }
    return std::nullopt;
  };
  const bool down_first = direction >= 0;
  auto found = search(down_first);
  if (!found) found = search(!down_first);
  // Every line is a guard: the caret stays where it is.
  if (!found) return;
  // preferred_col itself is left alone: with 12 preferred, a line of 5 characters puts the caret
  // at 5, and a longer line later can restore 12.
  target.caret = {*found, std::min(buffer.line_len_chars(*found), target.preferred_col)};
  target.anchor.reset();
}

void EditorState::snap_off_guards(std::int32_t direction) {
  if (guard_lines.empty()) return;
  snap_cursor_off_guards(cursor, direction);
  for (Cursor& extra : extra_cursors) snap_cursor_off_guards(extra, direction);
}

std::size_t EditorState::reemplazar_todo(const core::find::FindQuery& query, std::string_view replacement) {
  if (query.needle.empty()) return 0;
  // Taken before the replacement, since the marks are indices into the text as it was.
  detail::CursorMarks extras = detail::held(buffer, extra_cursors);
  auto result = core::find::replace_all(buffer, query, cursor, detail::as_put_in(options.single_line, replacement));
  if (!result) return 0;
  extras.follow_apply(result->first);
  extras.place_all(buffer);
  // All replacements travel in one delta, so they enter the undo history with a single push. The
  // marks have to follow the delta before it is moved away here.
  registrar_edicion(std::move(result->first));
  dedupe_cursors();
  return result->second;
}

bool EditorState::reemplazar_siguiente(const core::find::FindQuery& query, std::string_view replacement) {
  if (query.needle.empty()) return false;
  detail::CursorMarks extras = detail::held(buffer, extra_cursors);
  auto delta = core::find::replace_next(buffer, query, cursor, detail::as_put_in(options.single_line, replacement));
  if (!delta) return false;
  extras.follow_apply(*delta);
  extras.place_all(buffer);
  registrar_edicion(std::move(*delta));
  dedupe_cursors();
  return true;
}

void EditorState::registrar_edicion(EditDelta delta) {
  // Reads the delta's text, so it has to run before the delta is moved into undo.
  anotar_cambio(delta.start, delta.removed, delta.inserted);
  undo.push(std::move(delta));
  ++revision;
}

void EditorState::anotar_cambio(std::size_t start, std::string_view removed, std::string_view inserted) {
  // The buffer must already hold the edit. The row and column of `start` come out the same either
  // way, because the text before it did not change. An undo passes the two texts swapped.
  push_pending_edit(input_edit::edit_in(buffer, start, removed, inserted));
  leido_.reset();
  // With no closed fold and no measured wrap map nothing needs to follow the edit, so the line
  // counting is skipped.
  if (plegados.empty() && !mapa_entero_) {
    alcances_.clear();
    return;
  }
  const CambioDeLineas cambio = cambio_en(start, removed, inserted);
  seguir_pliegues(cambio);
  seguir_ajuste(cambio);
}

// Lines are counted as the buffer counts them, on the removed text alone and
// on the buffer after the edit (the text before `start` is unchanged).
CambioDeLineas EditorState::cambio_en(std::size_t start, std::string_view removed, std::string_view inserted) const {
  CambioDeLineas cambio;
  const Position at = buffer.offset_to_pos(start);
  cambio.linea = at.line;
  cambio.desde_inicio = at.column == 0;
  if (!removed.empty()) {
    const Buffer quitado = Buffer::from_str(removed);
    cambio.quitadas = quitado.len_lines() - 1;
    // True when the removed text ends in a line break, leaving an empty last piece. Removing
    // "ab\ncd" gives quitadas 1 but a last piece of 2 characters, so false.
    cambio.quitadas_enteras = cambio.quitadas > 0 && quitado.line_len_chars(cambio.quitadas) == 0;
  }
  const std::size_t end_line = buffer.char_to_line(start + detail::char_count(inserted));
  cambio.puestas = end_line > at.line ? end_line - at.line : 0;
  return cambio;
}

void EditorState::push_pending_edit(const InputEdit& edit) {
  if (pending_edits.size() >= kMaxPendingEdits) {
    // Too far behind to be worth replaying: the trees are dropped, so that the
    // next highlight parses afresh whoever drives it.
    drop_syntax_trees();
    return;
  }
  pending_edits.push_back(edit);
}

EditorState::PendingTreeWork EditorState::take_pending_edits() {
  PendingTreeWork work{std::move(pending_edits), tree_stale, pending_since};
  // A moved-from vector has no promised content; clearing it makes the new queue surely empty.
  pending_edits.clear();
  pending_since = revision;
  tree_stale = false;
  return work;
}

}  // namespace nivora_widget_text_editor::state
