// The point a parser gives byte `offset` of `text`: rows counted by LF alone,
// columns in bytes since the last LF.
#pragma once

#include <cstddef>
#include <string_view>

#include "nivora_widget_text_editor_core/highlight/syntax_tree.hpp"

inline nivora_widget_text_editor_core::highlight::TreePoint tree_point(std::string_view text, std::size_t offset) {
  nivora_widget_text_editor_core::highlight::TreePoint point{0, 0};
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++point.row;
      point.column = 0;
    } else {
      ++point.column;
    }
  }
  return point;
}
