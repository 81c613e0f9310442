// The point tree-sitter gives byte `offset` of `text`: rows counted by LF
// alone, columns in bytes since the last LF.
#pragma once

#include <tree_sitter/api.h>

#include <string_view>

inline TSPoint tree_point(std::string_view text, std::size_t offset) {
  TSPoint point{0, 0};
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
