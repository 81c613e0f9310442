// Character and grapheme-cluster segmentation of UTF-8 text.
//
// Text handed to the layout is not trusted to be valid UTF-8: every byte that
// does not start a well-formed sequence decodes as U+FFFD of length one, the
// same way the shaper reads it, so offsets always agree.
#pragma once
#include <cstdint>
#include <string_view>

#include "plat/base/utf8.hpp"

namespace plat::fonts {

// Decodes the character starting at `offset` (which must be < text.size()).
using plat::base::Decoded;
using plat::base::decode_utf8;

// How a grapheme cluster asks to be presented.
enum class Presentation : std::uint8_t {
  None = 0,     // no emoji character in the cluster
  Default = 1,  // an emoji character with neither presentation selector
  Text = 2,     // the cluster holds U+FE0E
  Emoji = 3,    // the cluster holds U+FE0F
};

struct Grapheme {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  Presentation presentation = Presentation::None;
};

// Extended grapheme clusters (the default boundaries of Unicode text
// segmentation, without any script-specific tailoring), in text order. Holds
// no memory: clusters are found one at a time.
class GraphemeIterator {
 public:
  explicit GraphemeIterator(std::string_view text) noexcept : text_(text) {}
  // The next cluster; false at the end of the text.
  bool next(Grapheme& out) noexcept;

 private:
  std::string_view text_;
  std::size_t offset_ = 0;
};

// Whether a character is a hard line break (LF, VT, FF, CR, NEL, LS, PS).
[[nodiscard]] constexpr bool is_hard_break(char32_t c) noexcept {
  return c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Unicode White_Space.
[[nodiscard]] bool is_white_space(char32_t c) noexcept;

}  // namespace plat::fonts
