// UTF-8 at the boundary: text entering the system from outside (files,
// environment, clipboard, typed text) is checked or repaired here.
//
// Valid means well-formed per the Unicode standard: no overlong forms, no
// surrogates (U+D800..U+DFFF), nothing above U+10FFFF, no truncated sequence.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace plat::base {

[[nodiscard]] bool is_valid_utf8(std::string_view text) noexcept;
[[nodiscard]] bool is_valid_utf8(std::span<const std::uint8_t> bytes) noexcept;

// Length in bytes of the longest valid prefix of `text` (equal to text.size()
// when the whole text is valid).
[[nodiscard]] std::size_t valid_utf8_prefix(std::string_view text) noexcept;

// Copy of `text` with every maximal invalid subpart replaced by U+FFFD, as the
// Unicode standard recommends ("substitution of maximal subparts").
[[nodiscard]] std::string sanitize_utf8(std::string_view text);

// One character decoded from UTF-8 and the number of bytes it took.
struct Decoded {
  char32_t code_point;
  std::uint32_t length;  // 1..4 bytes
};

// Decodes the character starting at `offset` (which must be < text.size()).
// A byte that does not start a well-formed sequence decodes as U+FFFD of
// length one, so a walk over untrusted text always advances.
[[nodiscard]] Decoded decode_utf8(std::string_view text, std::size_t offset) noexcept;

// The character that ends at byte `end` (0 < end <= text.size()) in a walk by
// `decode_utf8` from the start, `end` being a boundary of that walk (the end
// of the text always is). Its start is `end - length`.
[[nodiscard]] Decoded decode_utf8_before(std::string_view text, std::size_t end) noexcept;

// Number of characters a walk by `decode_utf8` finds: each byte that does not
// start a well-formed sequence counts as one. Runs of ASCII are counted eight
// bytes at a time, so counting long texts stays cheap.
[[nodiscard]] std::size_t count_utf8_chars(std::string_view text) noexcept;

// The characters a walk by `decode_utf8` finds, one code point each.
[[nodiscard]] std::u32string decode_utf8_all(std::string_view text);

// The UTF-8 form of `text`, each character as `append_utf8` writes it.
[[nodiscard]] std::string encode_utf8_all(std::u32string_view text);

// Appends the UTF-8 form of a scalar value; surrogates and values above
// U+10FFFF are written as U+FFFD.
void append_utf8(std::string& out, char32_t code_point);

// Whether `index` falls on a character boundary of valid UTF-8 `text`
// (0 and text.size() are boundaries).
[[nodiscard]] bool is_char_boundary(std::string_view text, std::size_t index) noexcept;

}  // namespace plat::base
