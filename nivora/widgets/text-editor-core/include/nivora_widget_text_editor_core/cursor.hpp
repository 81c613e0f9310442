// One insertion point with an optional selection, and the motions that move it.
//
// The selection runs between `anchor` and `caret`, whichever comes first. An
// anchor equal to the caret is an empty selection that the next extending
// motion grows. Every motion takes a flag `extend`: false drops the anchor;
// true sets it to the caret's position before the move unless one is already
// there. Motions read the buffer only through its clamping operations, so a
// cursor left outside the text by an edit is still handled without failure.
#pragma once

#include <cstddef>
#include <optional>
#include <utility>

#include "nivora_widget_text_editor_core/buffer.hpp"

namespace nivora_widget_text_editor_core::cursor {

using buffer::Buffer;
using buffer::Position;

struct Cursor {
  std::optional<Position> anchor;
  Position caret;
  std::size_t preferred_col = 0;  // the column vertical moves try to return to

  friend bool operator==(const Cursor&, const Cursor&) = default;

  // True when the anchor is present and differs from the caret.
  [[nodiscard]] bool has_selection() const noexcept { return anchor && *anchor != caret; }
  // (start, end) character indices, start <= end; both the caret's index
  // without an anchor.
  [[nodiscard]] std::pair<std::size_t, std::size_t> selection_range(const Buffer& buffer) const;

  // Caret at (line, column) clamped to the text, anchor dropped.
  void set_caret(const Buffer& buffer, std::size_t line, std::size_t column);

  void move_left(const Buffer& buffer, bool extend);
  void move_right(const Buffer& buffer, bool extend);
  void move_up(const Buffer& buffer, bool extend);
  void move_down(const Buffer& buffer, bool extend);
  // Smart home: to the first non-blank column, or to column 0 when already there.
  void move_home(const Buffer& buffer, bool extend);
  void move_end(const Buffer& buffer, bool extend);
  void move_doc_end(const Buffer& buffer, bool extend);
  void move_page_up(const Buffer& buffer, bool extend, std::size_t page);
  void move_page_down(const Buffer& buffer, bool extend, std::size_t page);
  // Word motions never cross an LF.
  void move_word_left(const Buffer& buffer, bool extend);
  void move_word_right(const Buffer& buffer, bool extend);

  // A cursor selecting the run of like characters (word characters, blanks or
  // other characters) at (line, column); the bare caret where there is none.
  [[nodiscard]] static Cursor select_word(const Buffer& buffer, std::size_t line, std::size_t column);
  // A cursor selecting the run of non-blank lines around `line`, or that line
  // alone when it is blank.
  [[nodiscard]] static Cursor select_paragraph(const Buffer& buffer, std::size_t line);

  // Applies the extend rule before a motion.
  void begin_motion(bool extend) noexcept;
};

}  // namespace nivora_widget_text_editor_core::cursor
