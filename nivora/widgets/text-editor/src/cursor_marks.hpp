// Cursors held as character indices while the text changes under them, then
// placed back at the (line, column) of their indices, so that no cursor keeps
// a position that an edit elsewhere has shifted, joined or split.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "nivora_widget_text_editor_core/buffer.hpp"
#include "nivora_widget_text_editor_core/cursor.hpp"
#include "nivora_widget_text_editor_core/delta.hpp"

#include "chars.hpp"

namespace nivora_widget_text_editor::detail {

class CursorMarks {
 public:
  using Buffer = nivora_widget_text_editor_core::buffer::Buffer;
  using Cursor = nivora_widget_text_editor_core::cursor::Cursor;
  using EditDelta = nivora_widget_text_editor_core::ops::EditDelta;

  // Holds `cursor` at the indices its caret and anchor have in `buffer` now;
  // the cursor must outlive the marks. Returns the mark's number.
  std::size_t hold(const Buffer& buffer, Cursor& cursor) {
    marks_.push_back({&cursor, 0, std::nullopt});
    rehold(buffer, marks_.size() - 1);
    return marks_.size() - 1;
  }
  // Mark `k` taken again from its cursor, after the cursor itself moved.
  void rehold(const Buffer& buffer, std::size_t k) {
    Mark& m = marks_[k];
    m.caret = buffer.pos_to_offset(m.cursor->caret);
    m.anchor = m.cursor->anchor ? std::optional(buffer.pos_to_offset(*m.cursor->anchor)) : std::nullopt;
  }

  // Follows a change that put `inserted` characters in place of `removed` at
  // `start`: an index before or at the start stays, one inside the removed run
  // goes to the end of the new text, one after it shifts by the difference.
  void follow(std::size_t start, std::size_t removed, std::size_t inserted) {
    const auto shifted = [&](std::size_t i) {
      if (i <= start) return i;
      if (i < start + removed) return start + inserted;
      return i - removed + inserted;
    };
    for (Mark& m : marks_) {
      m.caret = shifted(m.caret);
      if (m.anchor) m.anchor = shifted(*m.anchor);
    }
  }
  void follow_apply(const EditDelta& d) { follow(d.start, char_count(d.removed), char_count(d.inserted)); }
  void follow_undo(const EditDelta& d) { follow(d.start, char_count(d.inserted), char_count(d.removed)); }

  // Cursor `k` at the (line, column) of its indices; when its caret moved it
  // takes the new column as the preferred one.
  void place(const Buffer& buffer, std::size_t k) const {
    const Mark& m = marks_[k];
    Cursor& c = *m.cursor;
    const auto caret = buffer.offset_to_pos(m.caret);
    if (caret != c.caret) c.preferred_col = caret.column;
    c.caret = caret;
    if (m.anchor) c.anchor = buffer.offset_to_pos(*m.anchor);
  }
  void place_all(const Buffer& buffer) const {
    for (std::size_t k = 0; k < marks_.size(); ++k) place(buffer, k);
  }

 private:
  struct Mark {
    Cursor* cursor;
    std::size_t caret;
    std::optional<std::size_t> anchor;
  };
  std::vector<Mark> marks_;
};

// Marks holding each of `cursors`.
[[nodiscard]] inline CursorMarks held(const CursorMarks::Buffer& buffer, std::vector<CursorMarks::Cursor>& cursors) {
  CursorMarks marks;
  for (CursorMarks::Cursor& c : cursors) marks.hold(buffer, c);
  return marks;
}

}  // namespace nivora_widget_text_editor::detail
