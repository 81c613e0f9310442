// The prefix-width rule shared by the measuring functions and the painter.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "plat/base/utf8.hpp"

namespace nivora_widget_text_input::detail {

// Number of characters, each byte that does not begin a well-formed sequence
// counting as one (as `first_chars` walks).
[[nodiscard]] inline std::size_t char_count(std::string_view text) noexcept {
  return plat::base::count_utf8_chars(text);
}

// The first n characters of text (all of it when shorter).
[[nodiscard]] std::string_view first_chars(std::string_view text, std::size_t n);
// Width of the first n characters by `measure`, trailing blanks counted.
[[nodiscard]] float prefix_with(const std::function<float(std::string_view)>& measure, std::string_view text,
                                std::size_t n);

// The column under a position `a` px from the start of a text of n
// characters whose first i measure `w(i)` px: the smallest i whose width
// passes a, or the one before it when a lies left of their middle.
[[nodiscard]] std::size_t column_by_width(std::size_t n, float a, const std::function<float(std::size_t)>& w);

}  // namespace nivora_widget_text_input::detail
