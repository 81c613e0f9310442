// Edits and motions at every cursor, and the single-cursor changes of the
// primary cursor; every one of them is recorded for the syntax tree, and the
// cursors it did not make are carried along by their character indices.
#include <algorithm>
#include <string>

#include "chars.hpp"
#include "cursor_marks.hpp"
#include "nivora_widget_text_editor/state.hpp"
#include "plat/base/utf8.hpp"

namespace nivora_widget_text_editor::state {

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
  // Every cursor is held by its character indices and follows each edit; a
  // cursor is placed from its indices before its own edit runs, and all of
  // them at the end, since an edit that joins or splits lines moves a caret's
  // line without changing its index, and one that removes a caret's text
  // moves it to the edit's end.
  struct Entry {
    std::size_t caret;
    std::size_t mark;
    Cursor* cursor;
  };
  detail::CursorMarks marks;
  std::vector<Entry> entries;
  entries.reserve(extra_cursors.size() + 1);
  entries.push_back({buffer.pos_to_offset(cursor.caret), marks.hold(buffer, cursor), &cursor});
  for (Cursor& extra : extra_cursors)
    entries.push_back({buffer.pos_to_offset(extra.caret), marks.hold(buffer, extra), &extra});
  // Highest caret first, so that an edit seldom moves the cursors still to
  // come; equal carets keep the primary first.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.caret > b.caret; });

  const Cursor primary_before = cursor;
  std::vector<EditDelta> edits;
  for (const Entry& entry : entries) {
    if (!edits.empty()) marks.place(buffer, entry.mark);
    if (auto delta = op(buffer, *entry.cursor)) {
      marks.follow_apply(*delta);
      anotar_cambio(delta->start, delta->removed, delta->inserted);
      edits.push_back(std::move(*delta));
    }
    marks.rehold(buffer, entry.mark);
  }
  if (!edits.empty()) marks.place_all(buffer);
  const bool changed = !edits.empty();
  // One keystroke is one undo step however many cursors it edited.
  if (entries.size() == 1 && changed) {
    // Redo hands back the cursor as placed: an edit that makes a CR LF pair
    // (Delete after a lone CR) shortens the line under a caret it kept.
    edits.front().after = cursor;
    undo.push_coalesce(std::move(edits.front()), merge);
  } else {
    undo.push_step(std::move(edits), primary_before, cursor);
  }
  dedupe_cursors();
  return changed;
}

void EditorState::apply_edit_all_co(std::string_view text, bool merge) {
  const std::string put = detail::as_put_in(options.single_line, text);
  edit_each_cursor(
      [&put](Buffer& b, Cursor& c) -> std::optional<EditDelta> { return core::ops::replace_selection(b, c, put); },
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
  detail::CursorMarks extras = detail::held(buffer, extra_cursors);
  const bool undone = undo.undo(buffer, cursor, [&](const EditDelta& d) {
    extras.follow_undo(d);
    anotar_cambio(d.start, d.inserted, d.removed);
  });
  if (!undone) return false;
  extras.place_all(buffer);
  dedupe_cursors();
  return true;
}

bool EditorState::redo_primary() {
  detail::CursorMarks extras = detail::held(buffer, extra_cursors);
  const bool redone = undo.redo(buffer, cursor, [&](const EditDelta& d) {
    extras.follow_apply(d);
    anotar_cambio(d.start, d.removed, d.inserted);
  });
  if (!redone) return false;
  extras.place_all(buffer);
  dedupe_cursors();
  return true;
}

void EditorState::replace_primary_selection(std::string_view text) {
  detail::CursorMarks extras = detail::held(buffer, extra_cursors);
  EditDelta delta = core::ops::replace_selection(buffer, cursor, detail::as_put_in(options.single_line, text));
  extras.follow_apply(delta);
  extras.place_all(buffer);
  anotar_cambio(delta.start, delta.removed, delta.inserted);
  undo.push(std::move(delta));
  dedupe_cursors();
}

void EditorState::insert_pair(char32_t open, char32_t close) {
  const Cursor before = cursor;
  const std::size_t at = buffer.pos_to_offset(cursor.caret);
  detail::CursorMarks extras = detail::held(buffer, extra_cursors);
  std::string pair;
  plat::base::append_utf8(pair, open);
  plat::base::append_utf8(pair, close);
  buffer.insert(at, pair);
  extras.follow(at, 0, 2);
  extras.place_all(buffer);
  cursor.anchor.reset();
  cursor.caret = buffer.offset_to_pos(at + 1);
  cursor.preferred_col = cursor.caret.column;
  anotar_cambio(at, {}, pair);
  undo.push_coalesce(EditDelta{before, cursor, {}, std::move(pair), at}, false);
}

}  // namespace nivora_widget_text_editor::state
