// A cursor at (line, column) without a selection, its preferred column that column.
#pragma once

#include <cstddef>

#include "nivora_widget_text_editor_core/cursor.hpp"

namespace text_editor_core_test {

inline nivora_widget_text_editor_core::cursor::Cursor at(std::size_t line, std::size_t column) {
  return {.anchor = std::nullopt, .caret = {line, column}, .preferred_col = column};
}

}  // namespace text_editor_core_test
