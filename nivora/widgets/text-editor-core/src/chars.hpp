// Character classes and UTF-8 walks shared by the buffer, the motions and the
// edit operations.
#pragma once

#include <string>
#include <string_view>

#include "plat/base/utf8.hpp"
#include "plat/unicode/properties.hpp"

namespace nivora_widget_text_editor_core::chars {

// Alphabetic or numeric by the Unicode properties, or the underscore.
[[nodiscard]] inline bool is_word(char32_t c) noexcept { return c == U'_' || plat::unicode::is_alphanumeric(c); }

[[nodiscard]] inline bool is_white_space(char32_t c) noexcept { return plat::unicode::is_white_space(c); }

[[nodiscard]] inline std::u32string decode(std::string_view text) { return plat::base::decode_utf8_all(text); }

[[nodiscard]] inline std::string encode(std::u32string_view text) { return plat::base::encode_utf8_all(text); }

// Number of characters `decode` gives: each byte that does not begin a
// well-formed sequence counts as one.
[[nodiscard]] inline std::size_t count(std::string_view text) noexcept { return plat::base::count_utf8_chars(text); }

// Valid UTF-8 as is; anything else with each byte that does not begin a
// well-formed sequence replaced by U+FFFD, as `decode` reads it.
[[nodiscard]] inline std::string valid_utf8(std::string_view text) {
  return plat::base::is_valid_utf8(text) ? std::string(text) : encode(decode(text));
}

// The text with Unicode white space trimmed from both ends.
[[nodiscard]] inline std::u32string_view trim(std::u32string_view text) noexcept {
  while (!text.empty() && is_white_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_white_space(text.back())) text.remove_suffix(1);
  return text;
}

// Bytes of the line break that ends `line` (CR LF counts as one break), 0
// when it ends with none.
[[nodiscard]] inline std::size_t trailing_break_bytes(std::string_view line) noexcept {
  if (line.ends_with("\r\n")) return 2;
  if (line.ends_with('\n') || line.ends_with('\r') || line.ends_with('\v') || line.ends_with('\f')) return 1;
  if (line.ends_with("\u0085")) return 2;
  if (line.ends_with("\u2028") || line.ends_with("\u2029")) return 3;
  return 0;
}

}  // namespace nivora_widget_text_editor_core::chars
