// Icon::from_glyph over its whole table, with the trimming and selector
// rules, glyphs that name nothing, and text that is not valid UTF-8.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "nivora_icons/icon.hpp"

namespace {

using nivora_icons::Icon;

// Checks Icon::from_glyph, the lookup from a text glyph to an icon, against a table written out
// here. utf8 turns a code point into the bytes the lookup takes, its range choosing the length:
// 0x2713 falls in the three-byte branch and becomes E2 9C 93. It does not reject surrogates, so
// the sweep over code points steps around them. table() is the expected data that the first three
// tests share: they count it, try its glyphs in several wrappings, and use it to show that no
// other swept code point maps. The Case lists then cover trimming, selectors and malformed bytes.
std::string utf8(char32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | cp >> 6);
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += static_cast<char>(0xE0 | cp >> 12);
    s += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | cp >> 18);
    s += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    s += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

// An icon with the glyphs that name it. Several code points may share an icon, but a code point
// belongs in one row, since a lookup can return just one icon for it.
struct Row {
  Icon icon;
  std::vector<char32_t> code_points;
};

// The glyph table, icon by icon.
const std::vector<Row>& table() {
  // Built on the first call and kept for the rest of the run, so the tests read the same rows.
  static const std::vector<Row> rows = {
      {Icon::Folder, {0x1F4C1, 0x1F4C2}},
      {Icon::Save, {0x1F4BE}},
      {Icon::Plus, {0x002B, 0x2795}},
      {Icon::X, {0x00D7, 0x2715, 0x2716, 0x2717}},
      {Icon::Check, {0x2713, 0x2714}},
      {Icon::Trash, {0x1F5D1}},
      {Icon::ChevronUp, {0x25B2, 0x25B3}},
      {Icon::ChevronDown, {0x25BC, 0x25BD}},
      {Icon::ChevronLeft, {0x2039, 0x25C0, 0x25C1}},
      {Icon::ChevronRight, {0x203A, 0x25B7, 0x276D, 0x276F, 0x27E9}},
      {Icon::Search, {0x1F50D, 0x1F50E}},
      {Icon::Info, {0x2139, 0x24D8}},
      {Icon::Warning, {0x26A0}},
      {Icon::Bell, {0x1F514}},
      {Icon::Settings, {0x2699, 0x1F527, 0x1F6E0}},
      {Icon::Play, {0x23F5, 0x25B6, 0x25BA}},
      {Icon::Pause, {0x23F8}},
      {Icon::Stop, {0x23F9, 0x25A0}},
      {Icon::SkipBack, {0x23EA, 0x23EE}},
      {Icon::SkipForward, {0x23E9, 0x23ED}},
      {Icon::Volume, {0x1F508, 0x1F509, 0x1F50A}},
      {Icon::VolumeMute, {0x1F507}},
      {Icon::Repeat, {0x1F501, 0x1F502}},
      {Icon::Shuffle, {0x1F500}},
      {Icon::Record, {0x23FA, 0x25C9, 0x25CF, 0x26AB}},
      {Icon::Equalizer, {0x1F39A, 0x1F39B}},
      {Icon::Camera, {0x1F4F7, 0x1F4F8}},
      {Icon::Image, {0x1F5BC}},
      {Icon::Music, {0x266A, 0x266B, 0x1F3B5, 0x1F3B6}},
      {Icon::Film, {0x1F39E, 0x1F3AC, 0x1F4FD}},
      {Icon::FileText, {0x1F4C3, 0x1F4C4, 0x1F4DD}},
      {Icon::Grid, {0x229E, 0x25A4, 0x25A6, 0x10A55}},
      {Icon::Rows, {0x2261, 0x2263, 0x2630, 0x1D362}},
      {Icon::Globe, {0x1F30D, 0x1F30E, 0x1F30F, 0x1F310}},
      {Icon::User, {0x1F464, 0x1F64D, 0x1F9D1}},
      {Icon::Clock, {0x231A, 0x23F0, 0x25F4, 0x25F5, 0x25F6, 0x25F7, 0x1F550, 0x1F552}},
      {Icon::Power, {0x23FB, 0x23FC, 0x2B58}},
      {Icon::Mail, {0x2709, 0x1F4E7, 0x1F4E8, 0x1F4E9}},
      {Icon::Keyboard, {0x2328}},
      {Icon::Palette, {0x1F3A8}},
      {Icon::Lock, {0x1F50F, 0x1F510, 0x1F512}},
      {Icon::Key, {0x1F511, 0x1F5DD}},
      {Icon::Monitor, {0x1F4BB, 0x1F5A5, 0x1F5B3}},
      {Icon::Sparkle, {0x2605, 0x2606, 0x2726, 0x2728, 0x2729, 0x2736, 0x2737, 0x2747, 0x274B}},
      {Icon::Mic, {0x1F399, 0x1F3A4}},
      {Icon::Mouse, {0x1F5B1}},
      {Icon::Cloud, {0x2601}},
      {Icon::Moon, {0x25D0, 0x263E, 0x1F319, 0x1F31A}},
      {Icon::Refresh, {0x21BB, 0x27F3, 0x2941, 0x1F503, 0x1F504}},
      {Icon::Puzzle, {0x1F9E9}},
      {Icon::Copy, {0x2398, 0x29C9, 0x1F4CB}},
  };
  return rows;
}

TEST(IconGlyphMap, TableHas135CodePointsNaming51Icons) {
  std::size_t points = 0;
  // Adding a glyph to an existing row changes this total alone, while adding a row changes both
  // numbers below.
  for (const Row& row : table()) points += row.code_points.size();
  EXPECT_EQ(points, 135u);
  EXPECT_EQ(table().size(), 51u);
}

TEST(IconGlyphMap, EveryCodePointOfTheTableAloneTrimmedAndWithSelectors) {
  for (const Row& row : table())
    for (char32_t cp : row.code_points) {
      const std::string g = utf8(cp);
      SCOPED_TRACE(std::string(Icon(row.icon).name()) + " U+" + std::to_string(static_cast<std::uint32_t>(cp)));
      EXPECT_EQ(Icon::from_glyph(g), row.icon);
      // White space of mixed kinds on both sides must not hide the glyph.
      EXPECT_EQ(Icon::from_glyph(" \t" + g + "\n "), row.icon);
      EXPECT_EQ(Icon::from_glyph(g + "\uFE0F"), row.icon);
      // Combines a non-ASCII space in front with three selectors behind, so stripping a single
      // selector would not be enough.
      EXPECT_EQ(Icon::from_glyph("\u3000" + g + "\uFE0F\uFE0F\uFE0F"), row.icon);
      // The lookup has to account for the whole text: one that stopped after the first matching
      // code point would return the icon here.
      EXPECT_EQ(Icon::from_glyph(g + g), std::nullopt);
      EXPECT_EQ(Icon::from_glyph(g + "\u200D" + g), std::nullopt);  // a joiner sequence
    }
}

TEST(IconGlyphMap, IconsWithoutAGlyphAreReachedByNoCodePoint) {
  std::set<std::uint8_t> with_glyph;
  for (const Row& row : table()) with_glyph.insert(Icon(row.icon).index());
  // A set counts an icon once even if it had two rows. The 117 kinds less the 51 in the table
  // leave 66.
  EXPECT_EQ(Icon::kCount - with_glyph.size(), 66u);
  // Nothing outside the table maps: every code point of the planes in use.
  std::map<char32_t, Icon> expected;
  for (const Row& row : table())
    for (char32_t cp : row.code_points) expected.emplace(cp, row.icon);
  // Begins just past the ASCII space and ends above the table's highest entry, 0x1F9E9, so each
  // row is also met in the sweep.
  for (char32_t cp = 0x21; cp < 0x20000; ++cp) {
    // Surrogates have no valid UTF-8 form. utf8 would write malformed bytes for them, such as ED
    // A0 80 for 0xD800, and the invalid-text test covers those.
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    const auto got = Icon::from_glyph(utf8(cp));
    const auto it = expected.find(cp);
    if (it == expected.end()) {
      // An assertion rather than an expectation, so a broken lookup stops at the first wrong code
      // point instead of reporting up to a hundred thousand.
      ASSERT_EQ(got, std::nullopt) << "U+" << std::hex << static_cast<std::uint32_t>(cp);
    } else {
      ASSERT_EQ(got, it->second);
    }
  }
}

// One lookup: `what` labels a failure, `text` holds the raw bytes, and an empty `want` means that
// no icon is named.
struct Case {
  const char* what;
  std::string text;
  std::optional<Icon> want;
};

TEST(IconGlyphMap, TrimmingSelectorsAndNames) {
  // The cases pin the order of the steps: outer white space goes first, then trailing selectors,
  // and what remains must be a single known glyph. Check, selector, NEL loses the NEL and then the
  // selector, and matches. Check, space, selector loses the selector alone; the space left behind
  // is not trimmed again, so nothing matches.
  const std::vector<Case> cases = {
      {"check mark", "\u2713", Icon::Check},
      {"check in spaces", "  \u2713  ", Icon::Check},
      {"check with selector", "\u2713\uFE0F", Icon::Check},
      {"warning with two selectors", "\u26A0\uFE0F\uFE0F", Icon::Warning},
      {"selector behind a space keeps the space", "\u2713 \uFE0F", std::nullopt},
      {"selector before the glyph stays", "\uFE0F\u2713", std::nullopt},
      {"empty", "", std::nullopt},
      {"white space only", " \t\r\n\u00A0\u2028", std::nullopt},
      {"lone selector", "\uFE0F", std::nullopt},
      {"run of selectors", "\uFE0F\uFE0F\uFE0F\uFE0F", std::nullopt},
      {"plus", "+", Icon::Plus},
      {"two plus signs", "++", std::nullopt},
      {"letter x", "x", std::nullopt},
      {"hyphen", "-", std::nullopt},
      {"scissors character", "\u2702", std::nullopt},
      {"U+2750", "\u2750", std::nullopt},
      {"puzzle (four bytes)", "\U0001F9E9", Icon::Puzzle},
      {"puzzle then another character", "\U0001F9E9a", std::nullopt},
      {"puzzle then a skin tone", "\U0001F9E9\U0001F3FB", std::nullopt},
      {"word", "copy", std::nullopt},
      // The edit menu's glyphs.
      {"copy glyph", "\u29C9", Icon::Copy},
      {"paste glyph", "\u2398", Icon::Copy},
      {"delete glyph", "\u2717", Icon::X},
      {"undo glyph", "\u21A9", std::nullopt},
      {"redo glyph", "\u21AA", std::nullopt},
      {"select-all glyph", "\u2750", std::nullopt},
      // White space as Unicode defines it, and look-alikes that are not.
      {"NEL trims", "\u0085\u2713\u0085", Icon::Check},
      {"ideographic and thin spaces trim", "\u3000\u2009\u2713\u202F\u205F", Icon::Check},
      {"Mongolian vowel separator does not trim", "\u180E\u2713", std::nullopt},
      {"zero-width space does not trim", "\u2713\u200B", std::nullopt},
      {"zero-width space between selector and glyph", "\u2713\u200B\uFE0F", std::nullopt},
      {"NEL between glyph and selector stays", "\u2713\u0085\uFE0F", std::nullopt},
      {"selector then NEL: trimmed, then stripped", "\u2713\uFE0F\u0085", Icon::Check},
  };
  for (const Case& c : cases) EXPECT_EQ(Icon::from_glyph(c.text), c.want) << c.what;
}

TEST(IconGlyphMap, TextThatIsNotValidUtf8NamesNothing) {
  // Several entries contain a complete check mark, so the whole text has to be valid, not just the
  // part that would match. C0 AB carries the bits of 0x2B, a plus sign, in two bytes where one
  // suffices, and F4 90 80 80 would decode to 0x110000, one past the last code point.
  const std::vector<Case> cases = {
      {"lone continuation byte", "\x80", std::nullopt},
      {"truncated check mark", "\xE2\x9C", std::nullopt},
      {"check mark with a stray byte", "\xE2\x9C\x93\xFF", std::nullopt},
      {"stray byte before the check", "\xFF\xE2\x9C\x93", std::nullopt},
      // U+1F9E9 as a CESU-8 surrogate pair: each half is an encoded surrogate.
      {"CESU-8 puzzle", "\xED\xA0\xBE\xED\xB7\xA9", std::nullopt},
      {"lone encoded surrogate", "\xED\xA0\x80", std::nullopt},
      {"overlong plus", "\xC0\xAB", std::nullopt},
      {"above U+10FFFF", "\xF4\x90\x80\x80", std::nullopt},
      {"invalid byte in trailing white space", "\xE2\x9C\x93 \xC2", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(Icon::from_glyph(c.text), c.want) << c.what;
}

TEST(IconGlyphMap, EmbeddedNulIsACharacterNotAnEnd) {
  // The length is passed because a string_view made from the bare literal would stop at the NUL.
  // The 4 bytes are three for the check mark and one for the NUL, which is not trimmed as white
  // space and so leaves two characters.
  EXPECT_EQ(Icon::from_glyph(std::string_view("\u2713\0", 4)), std::nullopt);
}

}  // namespace
