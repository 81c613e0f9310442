// Character counts of UTF-8 text, shared by the editor's sources.
#pragma once

#include <cstddef>
#include <string_view>

namespace nivora_widget_text_editor::detail {

// Number of characters of valid UTF-8 (bytes that are not continuations).
[[nodiscard]] inline std::size_t char_count(std::string_view text) noexcept {
  std::size_t n = 0;
  for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

}  // namespace nivora_widget_text_editor::detail
