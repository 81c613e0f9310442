// Character counts of UTF-8 text, shared by the editor's sources.
#pragma once

#include <cstddef>
#include <string_view>

#include "plat/base/utf8.hpp"

namespace nivora_widget_text_editor::detail {

// Number of characters, each byte that does not begin a well-formed sequence
// counting as one.
[[nodiscard]] inline std::size_t char_count(std::string_view text) noexcept {
  return plat::base::count_utf8_chars(text);
}

}  // namespace nivora_widget_text_editor::detail
