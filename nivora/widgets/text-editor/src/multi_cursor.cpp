// Edits and motions at every cursor, and the single-cursor changes of the
// primary cursor; every one of them is recorded for the syntax tree.
#include <algorithm>

#include "nivora_widget_text_editor/state.hpp"
#include "chars.hpp"
#include "plat/base/utf8.hpp"

namespace nivora_widget_text_editor::state {
namespace {

using detail::char_count;

// A cursor already handled by the loop, as character indices, so that the
// edits made afterwards below it can carry it along.
struct Handled {
  Cursor* cursor;
  std::size_t caret;
  std::optional<std::size_t> anchor;
  bool moved = false;
};

// Where index i ends up after [start, start + removed) became `inserted`
// characters: before or at the start it stays, inside the removed run it
// goes to the end of the new text, after it it shifts by the difference.
std::size_t shifted(std::size_t i, std::size_t start, std::size_t removed, std::size_t inserted) {
  if (i <= start) return i;
  if (i < start + removed) return start + inserted;
  return i - removed + inserted;
}

}  // namespace

void EditorState::add_cursor_at(std::size_t line, std::size_t column) {
  const std::size_t l = std::min(line, buffer.len_lines() - 1);
  const std::size_t c = std::min(column, buffer.line_len_chars(l));
  const Position at{l, c};
  if (cursor.caret == at) return;
  if (std::any_of(extra_cursors.begin(), extra_cursors.end(), [&](const Cursor& e) { return e.caret == at; })) return;
  extra_cursors.push_back(Cursor{std::nullopt, at, c});
}

std::vector<Cursor> EditorState::all_cursors() const {
  std::vector<Cursor> all;
  all.reserve(extra_cursors.size() + 1);
  all.push_back(cursor);
  all.insert(all.end(), extra_cursors.begin(), extra_cursors.end());
  return all;
}

bool EditorState::edit_each_cursor(const EditOp& op, bool merge) {
  struct Entry {
    std::size_t caret;
    Cursor* cursor;
  };
  std::vector<Entry> entries;
  entries.reserve(extra_cursors.size() + 1);
  entries.push_back({buffer.pos_to_offset(cursor.caret), &cursor});
  for (Cursor& extra : extra_cursors) entries.push_back({buffer.pos_to_offset(extra.caret), &extra});
  // Highest caret first, so that the cursors still to come keep pointing at
  // the text they were placed in; equal carets keep the primary first.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.caret > b.caret; });

  std::vector<Handled> handled;
  handled.reserve(entries.size());
  bool changed = false;
  for (const Entry& entry : entries) {
    auto delta = op(buffer, *entry.cursor);
    if (delta) {
      changed = true;
      const std::size_t removed = char_count(delta->removed);
      const std::size_t inserted = char_count(delta->inserted);
      for (Handled& h : handled) {
        const std::size_t caret = shifted(h.caret, delta->start, removed, inserted);
        const auto anchor = h.anchor ? std::optional(shifted(*h.anchor, delta->start, removed, inserted)) : std::nullopt;
        h.moved = h.moved || caret != h.caret || anchor != h.anchor;
        h.caret = caret;
        h.anchor = anchor;
      }
      anotar_cambio(delta->start, delta->removed, delta->inserted);
      undo.push_coalesce(std::move(*delta), merge);
    }
    const Cursor& now = *entry.cursor;
    handled.push_back({entry.cursor, buffer.pos_to_offset(now.caret),
                       now.anchor ? std::optional(buffer.pos_to_offset(*now.anchor)) : std::nullopt});
  }
  for (const Handled& h : handled) {
    if (!h.moved) continue;
    h.cursor->caret = buffer.offset_to_pos(h.caret);
    h.cursor->anchor = h.anchor ? std::optional(buffer.offset_to_pos(*h.anchor)) : std::nullopt;
    h.cursor->preferred_col = h.cursor->caret.column;
  }
  dedupe_cursors();
  return changed;
}

void EditorState::apply_edit_all_co(std::string_view text, bool merge) {
  edit_each_cursor(
      [text](Buffer& b, Cursor& c) -> std::optional<EditDelta> { return core::ops::replace_selection(b, c, text); },
      merge);
}

void EditorState::move_doc_start(Cursor& target, bool extend) {
  if (extend) {
    if (!target.anchor) target.anchor = target.caret;
  } else {
    target.anchor.reset();
  }
  target.caret = {0, 0};
  target.preferred_col = 0;
}

bool EditorState::undo_primary() {
  if (undo.undo_entries().empty()) return false;
  const EditDelta& last = undo.undo_entries().back();
  const std::size_t start = last.start;
  std::string put_back = last.removed;
  std::string taken = last.inserted;
  if (!undo.undo(buffer, cursor)) return false;
  anotar_cambio(start, taken, put_back);
  return true;
}

bool EditorState::redo_primary() {
  if (undo.redo_entries().empty()) return false;
  const EditDelta& next = undo.redo_entries().back();
  const std::size_t start = next.start;
  std::string removed = next.removed;
  std::string inserted = next.inserted;
  if (!undo.redo(buffer, cursor)) return false;
  anotar_cambio(start, removed, inserted);
  return true;
}

void EditorState::replace_primary_selection(std::string_view text) {
  EditDelta delta = core::ops::replace_selection(buffer, cursor, text);
  anotar_cambio(delta.start, delta.removed, delta.inserted);
  undo.push(std::move(delta));
}

void EditorState::insert_pair(char32_t open, char32_t close) {
  const Cursor before = cursor;
  const std::size_t at = buffer.pos_to_offset(cursor.caret);
  std::string pair;
  plat::base::append_utf8(pair, open);
  plat::base::append_utf8(pair, close);
  buffer.insert(at, pair);
  cursor.anchor.reset();
  cursor.caret = buffer.offset_to_pos(at + 1);
  cursor.preferred_col = cursor.caret.column;
  anotar_cambio(at, {}, pair);
  undo.push_coalesce(EditDelta{before, cursor, {}, std::move(pair), at}, false);
}

}  // namespace nivora_widget_text_editor::state
