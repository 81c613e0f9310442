// The prefix-width rule shared by the measuring functions and the painter.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

namespace nivora_widget_text_input::detail {

// Number of characters of valid UTF-8.
[[nodiscard]] inline std::size_t char_count(std::string_view text) noexcept {
  std::size_t n = 0;
  for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// The first n characters of text (all of it when shorter).
[[nodiscard]] std::string_view first_chars(std::string_view text, std::size_t n);
// Width of the first n characters by `measure`, trailing blanks counted.
[[nodiscard]] float prefix_with(const std::function<float(std::string_view)>& measure, std::string_view text,
                                std::size_t n);

}  // namespace nivora_widget_text_input::detail
