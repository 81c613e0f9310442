// Icon::from_glyph: which icon, if any, a glyph text names.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "nivora_icons/icon.hpp"
#include "plat/base/utf8.hpp"
#include "plat/unicode/properties.hpp"

namespace nivora_icons {

namespace {

// Turns a short text into an icon when one code point is left after trimming and that code point
// is in the table. from_glyph checks the encoding first, then narrows a window over the bytes of
// the text: leading white space, trailing white space, trailing presentation selectors. What
// remains is decoded once and looked up by binary search in kGlyphs, whose order and size are
// checked at compile time. Texts that fail a step give an empty optional, and nothing is kept
// between calls.
struct GlyphEntry {
  // The search key: both the sortedness check and the lookup project onto this field. Several code
  // points may share an icon, but a code point should appear once, because is_sorted accepts equal
  // neighbours and the lookup would then find just the first of them.
  char32_t code_point;
  Icon::Kind icon;
};

// Sorted by code point. Several mappings differ from what a character's name
// suggests on purpose: the double triangles U+23E9/U+23EA are skips, the
// clipboards are copy, the stars are sparkle and the black circles record.
constexpr std::array kGlyphs{
    GlyphEntry{0x002B, Icon::Plus},          GlyphEntry{0x00D7, Icon::X},
    GlyphEntry{0x2039, Icon::ChevronLeft},   GlyphEntry{0x203A, Icon::ChevronRight},
    GlyphEntry{0x2139, Icon::Info},          GlyphEntry{0x21BB, Icon::Refresh},
    GlyphEntry{0x2261, Icon::Rows},          GlyphEntry{0x2263, Icon::Rows},
    GlyphEntry{0x229E, Icon::Grid},          GlyphEntry{0x231A, Icon::Clock},
    GlyphEntry{0x2328, Icon::Keyboard},      GlyphEntry{0x2398, Icon::Copy},
    GlyphEntry{0x23E9, Icon::SkipForward},   GlyphEntry{0x23EA, Icon::SkipBack},
    GlyphEntry{0x23ED, Icon::SkipForward},   GlyphEntry{0x23EE, Icon::SkipBack},
    GlyphEntry{0x23F0, Icon::Clock},         GlyphEntry{0x23F5, Icon::Play},
    GlyphEntry{0x23F8, Icon::Pause},         GlyphEntry{0x23F9, Icon::Stop},
    GlyphEntry{0x23FA, Icon::Record},        GlyphEntry{0x23FB, Icon::Power},
    GlyphEntry{0x23FC, Icon::Power},         GlyphEntry{0x24D8, Icon::Info},
    GlyphEntry{0x25A0, Icon::Stop},          GlyphEntry{0x25A4, Icon::Grid},
    GlyphEntry{0x25A6, Icon::Grid},          GlyphEntry{0x25B2, Icon::ChevronUp},
    GlyphEntry{0x25B3, Icon::ChevronUp},     GlyphEntry{0x25B6, Icon::Play},
    GlyphEntry{0x25B7, Icon::ChevronRight},  GlyphEntry{0x25BA, Icon::Play},
    GlyphEntry{0x25BC, Icon::ChevronDown},   GlyphEntry{0x25BD, Icon::ChevronDown},
    GlyphEntry{0x25C0, Icon::ChevronLeft},   GlyphEntry{0x25C1, Icon::ChevronLeft},
    GlyphEntry{0x25C9, Icon::Record},        GlyphEntry{0x25CF, Icon::Record},
    GlyphEntry{0x25D0, Icon::Moon},          GlyphEntry{0x25F4, Icon::Clock},
    GlyphEntry{0x25F5, Icon::Clock},         GlyphEntry{0x25F6, Icon::Clock},
    GlyphEntry{0x25F7, Icon::Clock},         GlyphEntry{0x2601, Icon::Cloud},
    GlyphEntry{0x2605, Icon::Sparkle},       GlyphEntry{0x2606, Icon::Sparkle},
    GlyphEntry{0x2630, Icon::Rows},          GlyphEntry{0x263E, Icon::Moon},
    GlyphEntry{0x266A, Icon::Music},         GlyphEntry{0x266B, Icon::Music},
    GlyphEntry{0x2699, Icon::Settings},      GlyphEntry{0x26A0, Icon::Warning},
    GlyphEntry{0x26AB, Icon::Record},        GlyphEntry{0x2709, Icon::Mail},
    GlyphEntry{0x2713, Icon::Check},         GlyphEntry{0x2714, Icon::Check},
    GlyphEntry{0x2715, Icon::X},             GlyphEntry{0x2716, Icon::X},
    GlyphEntry{0x2717, Icon::X},             GlyphEntry{0x2726, Icon::Sparkle},
    GlyphEntry{0x2728, Icon::Sparkle},       GlyphEntry{0x2729, Icon::Sparkle},
    GlyphEntry{0x2736, Icon::Sparkle},       GlyphEntry{0x2737, Icon::Sparkle},
    GlyphEntry{0x2747, Icon::Sparkle},       GlyphEntry{0x274B, Icon::Sparkle},
    GlyphEntry{0x276D, Icon::ChevronRight},  GlyphEntry{0x276F, Icon::ChevronRight},
    GlyphEntry{0x2795, Icon::Plus},          GlyphEntry{0x27E9, Icon::ChevronRight},
    GlyphEntry{0x27F3, Icon::Refresh},       GlyphEntry{0x2941, Icon::Refresh},
    GlyphEntry{0x29C9, Icon::Copy},          GlyphEntry{0x2B58, Icon::Power},
    GlyphEntry{0x10A55, Icon::Grid},         GlyphEntry{0x1D362, Icon::Rows},
    GlyphEntry{0x1F30D, Icon::Globe},        GlyphEntry{0x1F30E, Icon::Globe},
    GlyphEntry{0x1F30F, Icon::Globe},        GlyphEntry{0x1F310, Icon::Globe},
    GlyphEntry{0x1F319, Icon::Moon},         GlyphEntry{0x1F31A, Icon::Moon},
    GlyphEntry{0x1F399, Icon::Mic},          GlyphEntry{0x1F39A, Icon::Equalizer},
    GlyphEntry{0x1F39B, Icon::Equalizer},    GlyphEntry{0x1F39E, Icon::Film},
    GlyphEntry{0x1F3A4, Icon::Mic},          GlyphEntry{0x1F3A8, Icon::Palette},
    GlyphEntry{0x1F3AC, Icon::Film},         GlyphEntry{0x1F3B5, Icon::Music},
    GlyphEntry{0x1F3B6, Icon::Music},        GlyphEntry{0x1F464, Icon::User},
    GlyphEntry{0x1F4BB, Icon::Monitor},      GlyphEntry{0x1F4BE, Icon::Save},
    GlyphEntry{0x1F4C1, Icon::Folder},       GlyphEntry{0x1F4C2, Icon::Folder},
    GlyphEntry{0x1F4C3, Icon::FileText},     GlyphEntry{0x1F4C4, Icon::FileText},
    GlyphEntry{0x1F4CB, Icon::Copy},         GlyphEntry{0x1F4DD, Icon::FileText},
    GlyphEntry{0x1F4E7, Icon::Mail},         GlyphEntry{0x1F4E8, Icon::Mail},
    GlyphEntry{0x1F4E9, Icon::Mail},         GlyphEntry{0x1F4F7, Icon::Camera},
    GlyphEntry{0x1F4F8, Icon::Camera},       GlyphEntry{0x1F4FD, Icon::Film},
    GlyphEntry{0x1F500, Icon::Shuffle},      GlyphEntry{0x1F501, Icon::Repeat},
    GlyphEntry{0x1F502, Icon::Repeat},       GlyphEntry{0x1F503, Icon::Refresh},
    GlyphEntry{0x1F504, Icon::Refresh},      GlyphEntry{0x1F507, Icon::VolumeMute},
    GlyphEntry{0x1F508, Icon::Volume},       GlyphEntry{0x1F509, Icon::Volume},
    GlyphEntry{0x1F50A, Icon::Volume},       GlyphEntry{0x1F50D, Icon::Search},
    GlyphEntry{0x1F50E, Icon::Search},       GlyphEntry{0x1F50F, Icon::Lock},
    GlyphEntry{0x1F510, Icon::Lock},         GlyphEntry{0x1F511, Icon::Key},
    GlyphEntry{0x1F512, Icon::Lock},         GlyphEntry{0x1F514, Icon::Bell},
    GlyphEntry{0x1F527, Icon::Settings},     GlyphEntry{0x1F550, Icon::Clock},
    GlyphEntry{0x1F552, Icon::Clock},        GlyphEntry{0x1F5A5, Icon::Monitor},
    GlyphEntry{0x1F5B1, Icon::Mouse},        GlyphEntry{0x1F5B3, Icon::Monitor},
    GlyphEntry{0x1F5BC, Icon::Image},        GlyphEntry{0x1F5D1, Icon::Trash},
    GlyphEntry{0x1F5DD, Icon::Key},          GlyphEntry{0x1F64D, Icon::User},
    GlyphEntry{0x1F6E0, Icon::Settings},     GlyphEntry{0x1F9D1, Icon::User},
    GlyphEntry{0x1F9E9, Icon::Puzzle},
};
// The array deduces its size from the list, so a row lost in an edit would otherwise go unnoticed.
// Change this number together with the rows.
static_assert(kGlyphs.size() == 135, "the glyph table holds 135 code points");
// lower_bound needs ascending keys; with a row out of place it could miss code points that are in
// the table. Insert new rows by value, not by theme.
static_assert(std::ranges::is_sorted(kGlyphs, {}, &GlyphEntry::code_point), "the glyph table is sorted");

// Variation selector 16, which asks for the emoji form of the character before it. It does not
// count as white space, so it needs a trimming loop of its own.
constexpr char32_t kEmojiPresentation = 0xFE0F;

}  // namespace

// Example: a space, U+25B6, U+FE0F and a space take 1 + 3 + 3 + 1 = 8 bytes. The loops move begin
// to 1 and end to 7, then the selector brings end to 4; the code point at 1 is 3 bytes long and
// ends exactly at 4, so the answer is Icon::Play.
std::optional<Icon> Icon::from_glyph(std::string_view text) noexcept {
  // Checked before any decoding, so the loops below step only through well-formed sequences.
  if (!plat::base::is_valid_utf8(text)) return std::nullopt;
  // Byte offsets of the half-open window still under consideration. Both move by whole encoded
  // lengths, so they stay on code point boundaries.
  std::size_t begin = 0, end = text.size();
  using plat::base::decode_utf8;
  using plat::base::decode_utf8_before;
  using plat::unicode::is_white_space;
  // For an empty or all-white text begin meets end here, the two later loops do not run, and the
  // emptiness check returns.
  while (begin < end) {
    const auto d = decode_utf8(text, begin);
    if (!is_white_space(d.code_point)) break;
    begin += d.length;
  }
  // If the window is not empty here it starts with a code point that is not white space, so this
  // loop stops there at the latest.
  while (begin < end) {
    const auto last = decode_utf8_before(text, end);
    if (!is_white_space(last.code_point)) break;
    end -= last.length;
  }
  // Emoji presentation selectors go after the white space: a selector behind
  // a space keeps the space in place.
  while (begin < end) {
    // Takes off repeated selectors too, and can empty the window if the text held nothing else.
    // With U+25B6, a space and U+FE0F it leaves the glyph and the space, which the single code
    // point test then rejects.
    const auto last = decode_utf8_before(text, end);
    if (last.code_point != kEmojiPresentation) break;
    end -= last.length;
  }
  // Must come before the decode below, which needs at least one code point in the window.
  if (begin == end) return std::nullopt;
  const auto only = decode_utf8(text, begin);
  // The one code point has to fill the window: two U+25B6 in a row make 6 bytes, the first covers
  // 3, and the text names no icon.
  if (begin + only.length != end) return std::nullopt;
  // Finds the first entry whose key is not less than the code point, which need not be a match:
  // U+2040 lands on the entry for U+2139.
  const auto* hit = std::ranges::lower_bound(kGlyphs, only.code_point, {}, &GlyphEntry::code_point);
  // The end test has to come first: a code point above the last key, U+1F9E9, has no entry to
  // compare with.
  if (hit == kGlyphs.end() || hit->code_point != only.code_point) return std::nullopt;
  return Icon(hit->icon);
}

}  // namespace nivora_icons
