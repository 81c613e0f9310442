// Every text-changing operation of the editor core.
//
// Each operation changes the buffer and the cursor together and returns the
// `EditDelta` that records the change, or none when there was nothing to do
// (then neither has changed). Operations never touch the undo history: the
// caller pushes the delta onto its `UndoStack`. Positions are clamped through
// the buffer, so no operation fails; text that is not valid UTF-8 enters the
// buffer with each bad sequence replaced by U+FFFD, and the delta records
// the text as it entered.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "nivora_widget_text_editor_core/buffer.hpp"
#include "nivora_widget_text_editor_core/cursor.hpp"
#include "nivora_widget_text_editor_core/delta.hpp"

namespace nivora_widget_text_editor_core::ops {

using buffer::Buffer;
using cursor::Cursor;

// Replaces the selection by `text`, or inserts it at the caret; the caret
// ends after it, the anchor is dropped.
EditDelta replace_selection(Buffer& buffer, Cursor& cursor, std::string_view text);
// Backspace and Delete: the selection, else one character before / at the
// caret; a CR LF pair goes whole, as the one break it is.
[[nodiscard]] std::optional<EditDelta> delete_backward(Buffer& buffer, Cursor& cursor);
[[nodiscard]] std::optional<EditDelta> delete_forward(Buffer& buffer, Cursor& cursor);
// The selection, else the text up to the word motion's stop (never across an LF).
[[nodiscard]] std::optional<EditDelta> delete_word_backward(Buffer& buffer, Cursor& cursor);
[[nodiscard]] std::optional<EditDelta> delete_word_forward(Buffer& buffer, Cursor& cursor);
// LF followed by the leading spaces and tabs of the caret's line.
EditDelta insert_newline_auto_indent(Buffer& buffer, Cursor& cursor);
// Indents every line of a selection over several lines by one unit, else
// replaces the selection (or inserts at the caret) with one unit.
EditDelta indent_or_insert_tab(Buffer& buffer, Cursor& cursor, bool use_spaces, std::size_t width);
// Removes up to one unit of indentation from each line of the selection (or
// the caret's line); none when no line was indented.
[[nodiscard]] std::optional<EditDelta> dedent(Buffer& buffer, Cursor& cursor, bool use_spaces, std::size_t width);
// Comments the selected lines with `prefix` and a space, or uncomments them
// when every non-blank one already starts with `prefix`.
[[nodiscard]] std::optional<EditDelta> toggle_line_comment(Buffer& buffer, Cursor& cursor, std::string_view prefix);
// Swaps the caret's line with the one above / below; a selection is dropped.
[[nodiscard]] std::optional<EditDelta> move_line_up(Buffer& buffer, Cursor& cursor);
[[nodiscard]] std::optional<EditDelta> move_line_down(Buffer& buffer, Cursor& cursor);
// Inserts a copy of the caret's line below it and moves the caret onto it.
EditDelta duplicate_line(Buffer& buffer, Cursor& cursor);

// The texts of swapping lines i and i + 1, without changing the buffer:
// (old text, start index, new text); none when line i + 1 does not exist.
struct SwappedLines {
  std::string old_text;
  std::size_t start = 0;
  std::string new_text;
};
[[nodiscard]] std::optional<SwappedLines> swap_lines_text(const Buffer& buffer, std::size_t line);

// One indent unit: `width` spaces (none for 0) or one TAB.
[[nodiscard]] std::string indent_str(bool use_spaces, std::size_t width);

}  // namespace nivora_widget_text_editor_core::ops
