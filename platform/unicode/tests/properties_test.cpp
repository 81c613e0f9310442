#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <optional>
#include <string>
#include <utility>

#include "plat/unicode/unicode.hpp"

namespace {

namespace u = plat::unicode;

struct PropertyCase {
  char32_t c;
  bool alphabetic, numeric, white_space, uppercase;
};

TEST(Properties, TableOfCharacters) {
  const PropertyCase cases[] = {
      {U'a', true, false, false, false},       {U'Z', true, false, false, true},
      {U'_', false, false, false, false},      {U'7', false, true, false, false},
      {U'\u00E9', true, false, false, false},  // é
      {U'\u00C9', true, false, false, true},   // É
      {U'\u0663', false, true, false, false},  // Arabic-Indic three (Nd)
      {U'\u2167', true, true, false, true},    // Roman numeral eight (Nl, Alphabetic, Uppercase)
      {U'\u00BD', false, true, false, false},  // vulgar fraction one half (No)
      {U'\u4E2D', true, false, false, false},  // a CJK ideograph
      {U'\t', false, false, true, false},      {U'\n', false, false, true, false},
      {U'\u000B', false, false, true, false},  {U'\u0085', false, false, true, false},
      {U'\u00A0', false, false, true, false},  {U'\u2028', false, false, true, false},
      {U'\u3000', false, false, true, false},  {U'\u200B', false, false, false, false},  // zero width space is not White_Space
      {U'\U0001F600', false, false, false, false},
      {char32_t{0xD800}, false, false, false, false},  // a lone surrogate has no property
      {char32_t{0x110000}, false, false, false, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(static_cast<unsigned>(k.c));
    EXPECT_EQ(u::is_alphabetic(k.c), k.alphabetic);
    EXPECT_EQ(u::is_numeric(k.c), k.numeric);
    EXPECT_EQ(u::is_white_space(k.c), k.white_space);
    EXPECT_EQ(u::is_uppercase(k.c), k.uppercase);
  }
}

TEST(Properties, BidiCategories) {
  using B = u::BidiCategory;
  const std::pair<char32_t, B> cases[] = {
      {U'a', B::Left},
      {U'Z', B::Left},
      {U'7', B::Other},
      {U' ', B::Other},
      {U'(', B::Other},
      {U'\u00E9', B::Left},  // é
      {U'\u4E2D', B::Left},
      {U'\u0301', B::Other},  // a combining mark takes its base's
      {U'\u200B', B::Other},
      {U'\u05D0', B::Right},  // Hebrew alef (R)
      {U'\u0627', B::Right},
      {U'\u0663', B::ArabicNumber},  // Arabic alef (AL), Arabic-Indic three
      {U'\u06F3', B::Other},
      {U'\u200E', B::Left},  // extended three (EN), LRM
      {U'\u200F', B::Right},
      {U'\u061C', B::Right},  // RLM, ALM (AL)
      {U'\u202A', B::Explicit},
      {U'\u202E', B::Explicit},  // LRE, RLO
      {U'\u202C', B::Explicit},
      {U'\u2066', B::Explicit},  // PDF, LRI
      {U'\u2068', B::Explicit},
      {U'\u2069', B::Explicit},  // FSI, PDI
      {U'\U00010800', B::Right},
      {char32_t{0xD800}, B::Other},  // Cypriot (R), a lone surrogate
      {char32_t{0x110000}, B::Other},
  };
  for (const auto& [c, category] : cases) EXPECT_EQ(u::bidi_category(c), category) << static_cast<unsigned>(c);
}

// Characters whose resolution may reach past strong ones; the rest only
// look as far as the nearest strong character on each side.
TEST(UnicodeProperties, BidiReachesFar) {
  const std::pair<char32_t, bool> cases[] = {
      {U'(', true},      {U']', true},       {U'\n', true},      {U'\u2029', true},  {U'\u0085', true},
      {U'\u2329', true}, {U'\uFF08', true},  {U'a', false},      {U' ', false},      {U'1', false},
      {U'<', false},     {U'\u05D0', false}, {U'\u202B', false}, {U'\u00AB', false},
  };
  for (const auto& [c, far] : cases) EXPECT_EQ(u::bidi_reaches_far(c), far) << static_cast<unsigned>(c);
}

// Paired brackets with the bracket they pair with, as rule BD16 matches
// them: the angle brackets U+2329 and U+232A as their canonical equivalents.
TEST(UnicodeProperties, PairedBrackets) {
  struct Case {
    char32_t c;
    std::optional<u::PairedBracket> bracket;
  };
  const Case cases[] = {
      {U'(', u::PairedBracket{U'(', U')', true}},
      {U')', u::PairedBracket{U')', U'(', false}},
      {U'}', u::PairedBracket{U'}', U'{', false}},
      {U'\uFF08', u::PairedBracket{U'\uFF08', U'\uFF09', true}},
      {U'\u2329', u::PairedBracket{U'\u3008', U'\u3009', true}},
      {U'\u3009', u::PairedBracket{U'\u3009', U'\u3008', false}},
      {U'\u232A', u::PairedBracket{U'\u3009', U'\u3008', false}},
      {U'<', std::nullopt},
      {U'\u00AB', std::nullopt},
      {U'\n', std::nullopt},
      {U'a', std::nullopt},
      {0x110000, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto got = u::paired_bracket(c.c);
    ASSERT_EQ(got.has_value(), c.bracket.has_value()) << static_cast<unsigned>(c.c);
    if (!got) continue;
    EXPECT_EQ(got->itself, c.bracket->itself) << static_cast<unsigned>(c.c);
    EXPECT_EQ(got->pair, c.bracket->pair) << static_cast<unsigned>(c.c);
    EXPECT_EQ(got->opens, c.bracket->opens) << static_cast<unsigned>(c.c);
  }
}

// Where cursive shaping may be cut: after a letter that joins nothing on its
// left (alef, dal, waw) or a non-joining one, never before a mark.
TEST(UnicodeProperties, CursiveJoining) {
  struct Case {
    char32_t c;
    bool joins_to_next, transparent;
  };
  const Case cases[] = {
      {U'a', false, false},
      {U'\u0628', true, false},  // beh (D)
      {U'\u0627', false, false},
      {U'\u062F', false, false},  // alef, dal (R)
      {U'\u0648', false, false},
      {U'\u0621', false, false},  // waw (R), hamza (U)
      {U'\u200D', true, false},
      {U'\u064E', false, true},  // ZWJ (C), fatha (T)
      {U'\u05D0', false, false},
      {U'\u0301', false, true},  // Hebrew alef, combining acute
      {char32_t{0xD800}, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(u::joins_to_next(c.c), c.joins_to_next) << static_cast<unsigned>(c.c);
    EXPECT_EQ(u::is_joining_transparent(c.c), c.transparent) << static_cast<unsigned>(c.c);
  }
}

// Letters have a script of their own; blanks, digits, signs and marks take
// that of the text around them.
TEST(UnicodeProperties, OwnScript) {
  const auto latin = u::own_script(U'a');
  ASSERT_TRUE(latin.has_value());
  EXPECT_EQ(u::own_script(U'Z'), latin);
  EXPECT_EQ(u::own_script(U'\u00E9'), latin);
  const auto arabic = u::own_script(U'\u0645');
  ASSERT_TRUE(arabic.has_value());
  EXPECT_NE(arabic, latin);
  EXPECT_EQ(u::own_script(U'\u0627'), arabic);
  EXPECT_EQ(u::own_script(U'\u0661'), arabic);  // Arabic-Indic digits are Arabic
  EXPECT_NE(u::own_script(U'\u05D0'), arabic);
  for (const char32_t c :
       {U' ', U'1', U'.', U'\u0301', U'\u064E', U'\u200F', U'\u202B', char32_t{0xD800}, char32_t{0x110000}})
    EXPECT_FALSE(u::own_script(c).has_value()) << static_cast<unsigned>(c);
}

// Marks and joiners belong to the grapheme before them, letters, blanks and
// digits start one, whatever their script.
TEST(UnicodeProperties, WhatExtendsAGrapheme) {
  const std::pair<char32_t, bool> cases[] = {
      {U'a', false},      {U' ', false},      {U'1', false},      {U'\u0301', true},  {U'\u0483', true},
      {U'\u064B', true}, {U'\u0E31', true}, {U'\u093E', true}, {U'\u200D', true},  {U'\u200C', true},
      {U'\u02BC', false}, {U'\u0640', false}, {U'\u05D0', false}, {char32_t{0xD800}, false},
  };
  for (const auto& [c, extiende] : cases) EXPECT_EQ(u::extends_grapheme(c), extiende) << static_cast<unsigned>(c);
}

// The answers for characters of the Basic Multilingual Plane are kept once
// looked up: the first and every later answer are ICU's.
TEST(UnicodeProperties, KeptAnswersAreIcus) {
  for (int vez = 0; vez < 2; ++vez) {
    for (char32_t c = 0x80; c < 0x10000; ++c) {
      if (c >= 0xD800 && c <= 0xDFFF) continue;
      const auto i = static_cast<UChar32>(c);
      ASSERT_EQ(u::is_alphabetic(c), static_cast<bool>(u_hasBinaryProperty(i, UCHAR_ALPHABETIC))) << i;
      ASSERT_EQ(u::is_white_space(c), static_cast<bool>(u_hasBinaryProperty(i, UCHAR_WHITE_SPACE))) << i;
      const auto tipo_de_union = u_getIntPropertyValue(i, UCHAR_JOINING_TYPE);
      ASSERT_EQ(u::joins_to_next(c), tipo_de_union == U_JT_DUAL_JOINING || tipo_de_union == U_JT_LEFT_JOINING ||
                                         tipo_de_union == U_JT_JOIN_CAUSING)
          << i;
      ASSERT_EQ(u::is_joining_transparent(c), tipo_de_union == U_JT_TRANSPARENT) << i;
      const UCharDirection direccion = u_charDirection(i);
      ASSERT_EQ(u::bidi_reaches_far(c), direccion == U_BLOCK_SEPARATOR ||
                                            u_getIntPropertyValue(i, UCHAR_BIDI_PAIRED_BRACKET_TYPE) != U_BPT_NONE)
          << i;
      ASSERT_EQ(u::bidi_category(c) == u::BidiCategory::Left, direccion == U_LEFT_TO_RIGHT) << i;
      ASSERT_EQ(u::bidi_category(c) == u::BidiCategory::Right,
                direccion == U_RIGHT_TO_LEFT || direccion == U_RIGHT_TO_LEFT_ARABIC)
          << i;
      ASSERT_EQ(u::bidi_category(c) == u::BidiCategory::ArabicNumber, direccion == U_ARABIC_NUMBER) << i;
      UErrorCode status = U_ZERO_ERROR;
      const UScriptCode script = uscript_getScript(i, &status);
      const bool propia = script != USCRIPT_COMMON && script != USCRIPT_INHERITED && script != USCRIPT_UNKNOWN;
      ASSERT_EQ(u::own_script(c), propia ? std::optional<std::int32_t>(script) : std::nullopt) << i;
    }
  }
}

struct CaseMapping {
  char32_t c;
  std::u32string lower, upper;
};

TEST(CaseMapping, FullMappingsOfOneCharacter) {
  const CaseMapping cases[] = {
      {U'a', U"a", U"A"},
      {U'Q', U"q", U"Q"},
      {U'1', U"1", U"1"},
      {U'\u00DF', U"\u00DF", U"SS"},               // ß grows to two letters
      {U'\u0130', U"i\u0307", U"\u0130"},          // İ lowers to i and a combining dot
      {U'\u00C9', U"\u00E9", U"\u00C9"},
      {U'\u03A3', U"\u03C3", U"\u03A3"},           // a lone capital sigma is not final
      {U'\uFB03', U"\uFB03", U"FFI"},              // the ffi ligature
      {U'\u0149', U"\u0149", U"\u02BCN"},
      {U'\U00010400', U"\U00010428", U"\U00010400"},  // Deseret, outside the BMP
      {char32_t{0xDFFF}, std::u32string(1, char32_t{0xDFFF}), std::u32string(1, char32_t{0xDFFF})},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(static_cast<unsigned>(k.c));
    EXPECT_EQ(u::to_lower(k.c), k.lower);
    EXPECT_EQ(u::to_upper(k.c), k.upper);
  }
}

}  // namespace
