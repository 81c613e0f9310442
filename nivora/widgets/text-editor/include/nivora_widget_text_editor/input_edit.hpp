// The records a syntax tree needs to follow the editor's changes.
//
// A parser counts rows by LF alone and columns in bytes from the row's start,
// so every point here is (LFs before the byte, bytes since the last LF),
// never the buffer's own lines (which also break at a lone CR, VT, FF, NEL,
// LS and PS). Computed from the buffer after the change, since the text
// before the change's start is the same before and after it.
#pragma once

#include <cstddef>

#include "nivora_widget_text_editor_core/buffer.hpp"
#include "nivora_widget_text_editor_core/delta.hpp"
#include "nivora_widget_text_editor_core/highlight/syntax_tree.hpp"

namespace nivora_widget_text_editor::input_edit {

using InputEdit = nivora_widget_text_editor_core::highlight::InputEdit;
using TreePoint = nivora_widget_text_editor_core::highlight::TreePoint;

// The tree edit of `delta`, which starts at byte `start_byte`, at LF row
// `start_row` and `start_column` bytes into that row: the old end follows the
// removed text and the new end the inserted text.
[[nodiscard]] InputEdit compute_input_edit(std::size_t start_byte, std::size_t start_row, std::size_t start_column,
                                           const nivora_widget_text_editor_core::ops::EditDelta& delta);

// The tree edit of a change that put `inserted` in place of `removed` at
// character index `start` of `buffer` (the buffer as the change left it).
[[nodiscard]] InputEdit edit_in(const nivora_widget_text_editor_core::buffer::Buffer& buffer, std::size_t start,
                                std::string_view removed, std::string_view inserted);

}  // namespace nivora_widget_text_editor::input_edit
