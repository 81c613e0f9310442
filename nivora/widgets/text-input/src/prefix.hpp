// The prefix-width rule shared by the measuring functions and the painter.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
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
// passes a, or the one before it when a lies left of their middle. In
// double for a long line's map, whose places pass the precision of floats.
template <class T>
[[nodiscard]] std::size_t column_by_width(std::size_t n, T a, const std::function<T(std::size_t)>& w) {
  if (!(a > T{0}) || n == 0) return 0;
  // The smallest i in 1..n whose prefix is wider than a.
  std::size_t lo = 1;
  std::size_t hi = n + 1;
  std::optional<T> found;
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    const T width = w(mid);
    if (width > a) {
      hi = mid;
      found = width;
    } else {
      lo = mid + 1;
    }
  }
  if (lo > n) return n;
  const T right = found && hi == lo ? *found : w(lo);
  const T left = w(lo - 1);
  return (left + right) / T{2} > a ? lo - 1 : lo;
}

}  // namespace nivora_widget_text_input::detail
