/*
 * Marks the parts of a UTF-8 text that need an emoji font. rangos_emoji walks the grapheme
 * clusters and follows the segmenter when it reports emoji, text or no presentation; for a default
 * one it decodes the cluster and looks its characters up in the sorted range table. Neighbouring
 * emoji clusters merge into one byte range, and empujar_familia_emoji puts the "emoji" font stack
 * on those ranges in the caller's builder.
 */
#include "nivora_text/emoji.hpp"

#include <algorithm>

#include "plat/fonts/segment.hpp"
#include "plat/fonts/style.hpp"

namespace nivora_text {
namespace emoji {

// Both ends of a range are inclusive. The binary search needs the ranges sorted and apart, and the
// array size has to equal the number of entries: one entry too few would leave a {0, 0} at the end
// and break the order.
const std::array<std::pair<char32_t, char32_t>, 81> kEmojiPresentation{{
    {0x231A, 0x231B}, {0x23E9, 0x23EC}, {0x23F0, 0x23F0}, {0x23F3, 0x23F3},
    {0x25FD, 0x25FE}, {0x2614, 0x2615}, {0x2648, 0x2653}, {0x267F, 0x267F},
    {0x2693, 0x2693}, {0x26A1, 0x26A1}, {0x26AA, 0x26AB}, {0x26BD, 0x26BE},
    {0x26C4, 0x26C5}, {0x26CE, 0x26CE}, {0x26D4, 0x26D4}, {0x26EA, 0x26EA},
    {0x26F2, 0x26F3}, {0x26F5, 0x26F5}, {0x26FA, 0x26FA}, {0x26FD, 0x26FD},
    {0x2705, 0x2705}, {0x270A, 0x270B}, {0x2728, 0x2728}, {0x274C, 0x274C},
    {0x274E, 0x274E}, {0x2753, 0x2755}, {0x2757, 0x2757}, {0x2795, 0x2797},
    {0x27B0, 0x27B0}, {0x27BF, 0x27BF}, {0x2B1B, 0x2B1C}, {0x2B50, 0x2B50},
    {0x2B55, 0x2B55}, {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF}, {0x1F18E, 0x1F18E},
    {0x1F191, 0x1F19A}, {0x1F1E6, 0x1F1FF}, {0x1F201, 0x1F201}, {0x1F21A, 0x1F21A},
    {0x1F22F, 0x1F22F}, {0x1F232, 0x1F236}, {0x1F238, 0x1F23A}, {0x1F250, 0x1F251},
    {0x1F300, 0x1F320}, {0x1F32D, 0x1F335}, {0x1F337, 0x1F37C}, {0x1F37E, 0x1F393},
    {0x1F3A0, 0x1F3CA}, {0x1F3CF, 0x1F3D3}, {0x1F3E0, 0x1F3F0}, {0x1F3F4, 0x1F3F4},
    {0x1F3F8, 0x1F43E}, {0x1F440, 0x1F440}, {0x1F442, 0x1F4FC}, {0x1F4FF, 0x1F53D},
    {0x1F54B, 0x1F54E}, {0x1F550, 0x1F567}, {0x1F57A, 0x1F57A}, {0x1F595, 0x1F596},
    {0x1F5A4, 0x1F5A4}, {0x1F5FB, 0x1F64F}, {0x1F680, 0x1F6C5}, {0x1F6CC, 0x1F6CC},
    {0x1F6D0, 0x1F6D2}, {0x1F6D5, 0x1F6D7}, {0x1F6DC, 0x1F6DF}, {0x1F6EB, 0x1F6EC},
    {0x1F6F4, 0x1F6FC}, {0x1F7E0, 0x1F7EB}, {0x1F7F0, 0x1F7F0}, {0x1F90C, 0x1F93A},
    {0x1F93C, 0x1F945}, {0x1F947, 0x1F9FF}, {0x1FA70, 0x1FA7C}, {0x1FA80, 0x1FA88},
    {0x1FA90, 0x1FABD}, {0x1FABF, 0x1FAC5}, {0x1FACE, 0x1FADB}, {0x1FAE0, 0x1FAE8},
    {0x1FAF0, 0x1FAF8},
}};

bool presentacion_emoji(char32_t ch) noexcept {
  // The last range starting at or below ch.
  auto after = std::upper_bound(kEmojiPresentation.begin(), kEmojiPresentation.end(), ch,
                                [](char32_t c, const std::pair<char32_t, char32_t>& r) { return c < r.first; });
  // Below U+231A there is no range to step back to, and std::prev would leave the array.
  if (after == kEmojiPresentation.begin()) return false;
  // For U+231C the search stops at {0x23E9, 0x23EC}; the range before it ends at 0x231B, so the
  // answer is false.
  return ch <= std::prev(after)->second;
}

}  // namespace emoji

namespace {

// One character with emoji presentation anywhere in [start, end) is enough. start has to be a
// character boundary, since decoding begins there.
bool has_presentation_char(std::string_view text, std::uint32_t start, std::uint32_t end) {
  for (std::uint32_t at = start; at < end;) {
    const plat::fonts::Decoded d = plat::fonts::decode_utf8(text, at);
    if (emoji::presentacion_emoji(d.code_point)) return true;
    at += d.length;
  }
  return false;
}

}  // namespace

std::vector<ByteSpan> rangos_emoji(std::string_view text) {
  std::vector<ByteSpan> ranges;
  // An emoji cluster holds U+FE0F or a character with emoji presentation
  // (U+231A and above): both start with a byte of at least 0xE2.
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0xE2; })) {
    return ranges;
  }
  using plat::fonts::Presentation;
  plat::fonts::GraphemeIterator clusters(text);
  plat::fonts::Grapheme g;
  while (clusters.next(g)) {
    bool is_emoji = false;
    switch (g.presentation) {
      case Presentation::Emoji: is_emoji = true; break;
      case Presentation::Default: is_emoji = has_presentation_char(text, g.start, g.end); break;
      case Presentation::None:
      case Presentation::Text: break;
    }
    if (!is_emoji) continue;
    // Two U+1F600 in a row give {0, 4} and then, as the second starts at 4, {0, 8}; with a space
    // between them they stay {0, 4} and {5, 9}.
    if (!ranges.empty() && ranges.back().end == g.start) {
      ranges.back().end = g.end;
    } else {
      ranges.push_back({g.start, g.end});
    }
  }
  return ranges;
}

void empujar_familia_emoji(plat::fonts::RangedBuilder& builder, std::string_view text) {
  for (const ByteSpan& range : rangos_emoji(text)) {
    builder.push(plat::fonts::prop::FontStack{"emoji"},
                 {static_cast<std::uint32_t>(range.start), static_cast<std::uint32_t>(range.end)});
  }
}

}  // namespace nivora_text
