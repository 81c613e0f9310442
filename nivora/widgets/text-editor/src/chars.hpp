// Character counts of UTF-8 text and the breaks a one-line editor turns into
// blanks, shared by the editor's sources.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "plat/base/utf8.hpp"

namespace nivora_widget_text_editor::detail {

// Number of characters, each byte that does not begin a well-formed sequence
// counting as one.
[[nodiscard]] inline std::size_t char_count(std::string_view text) noexcept {
  return plat::base::count_utf8_chars(text);
}

// Whether `c` breaks a line: LF, VT, FF, CR, NEL, LS or PS.
[[nodiscard]] constexpr bool breaks_line(char32_t c) noexcept {
  return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// The text with each character that breaks a line (LF, VT, FF, CR, NEL, LS
// and PS; CR LF is two) replaced by one space. Read by its bytes: NEL is
// C2 85, LS and PS are E2 80 A8 and A9, and neither lead byte ever continues
// another character, so malformed text is read the same.
[[nodiscard]] inline std::string blanks_for_breaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    if (b >= 0x0A && b <= 0x0D) {
      length = 1;
    } else if (b == 0xC2 && text.substr(i, 2) == "\u0085") {
      length = 2;
    } else if (b == 0xE2 && (text.substr(i, 3) == "\u2028" || text.substr(i, 3) == "\u2029")) {
      length = 3;
    }
    if (length == 0) continue;
    out.append(text, copied, i - copied).push_back(' ');
    copied = i + length;
    i += length - 1;
  }
  return out.append(text, copied);
}

// `text` as an editor puts it in: in one of one line (`single_line`), its
// breaks as blanks.
[[nodiscard]] inline std::string as_put_in(bool single_line, std::string_view text) {
  return single_line ? blanks_for_breaks(text) : std::string(text);
}

}  // namespace nivora_widget_text_editor::detail
