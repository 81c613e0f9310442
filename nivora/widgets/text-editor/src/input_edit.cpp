#include "nivora_widget_text_editor/input_edit.hpp"

#include <algorithm>
#include <cstdint>

#include <limits>

namespace nivora_widget_text_editor::input_edit {
namespace {

// Parsers count in 32 bits and never parse a text of 4 GiB or more; larger
// values are clamped rather than wrapped.
std::uint32_t to_u32(std::size_t v) noexcept {
  return static_cast<std::uint32_t>(std::min<std::size_t>(v, std::numeric_limits<std::uint32_t>::max()));
}

// The end point of `text` put at (row, column): rows grow by its LFs, and
// after an LF the column restarts from the bytes behind the last one.
TreePoint end_point(std::size_t row, std::size_t column, std::string_view text) {
  const auto lfs = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  if (lfs == 0) return {to_u32(row), to_u32(column + text.size())};
  return {to_u32(row + lfs), to_u32(text.size() - text.rfind('\n') - 1)};
}

InputEdit edit_of(std::size_t start_byte, std::size_t start_row, std::size_t start_column,
                  std::string_view removed, std::string_view inserted) {
  InputEdit edit{};
  edit.start_byte = to_u32(start_byte);
  edit.old_end_byte = to_u32(start_byte + removed.size());
  edit.new_end_byte = to_u32(start_byte + inserted.size());
  edit.start_point = {to_u32(start_row), to_u32(start_column)};
  edit.old_end_point = end_point(start_row, start_column, removed);
  edit.new_end_point = end_point(start_row, start_column, inserted);
  return edit;
}

}  // namespace

InputEdit compute_input_edit(std::size_t start_byte, std::size_t start_row, std::size_t start_column,
                             const nivora_widget_text_editor_core::ops::EditDelta& delta) {
  return edit_of(start_byte, start_row, start_column, delta.removed, delta.inserted);
}

InputEdit edit_in(const nivora_widget_text_editor_core::buffer::Buffer& buffer, std::size_t start,
                  std::string_view removed, std::string_view inserted) {
  const std::size_t byte = buffer.char_to_byte(start);
  const std::size_t row = buffer.byte_to_lf_row(byte);
  const std::size_t column = byte - buffer.lf_row_to_byte(row);
  return edit_of(byte, row, column, removed, inserted);
}

}  // namespace nivora_widget_text_editor::input_edit
