#include <gtest/gtest.h>
#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "plat/fonts/segment.hpp"

namespace plat::fonts {
namespace {

std::vector<std::uint32_t> our_boundaries(std::string_view text) {
  std::vector<std::uint32_t> ends;
  GraphemeIterator it(text);
  Grapheme g;
  while (it.next(g)) ends.push_back(g.end);
  return ends;
}

std::vector<std::uint32_t> icu_boundaries(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
  it->setText(ut, status);
  std::vector<std::uint32_t> ends;
  for (int32_t at = it->next(); at != icu::BreakIterator::DONE; at = it->next()) ends.push_back(static_cast<std::uint32_t>(at));
  utext_close(ut);
  return ends;
}

TEST(Graphemes, AgreeWithIcuOnMixedText) {
  const std::vector<std::string> samples{
      "",
      "plain ascii\r\nline",
      "e\u0301\u0302 a\u0308",
      "\U0001F468\u200D\U0001F469\u200D\U0001F467 family",
      "\U0001F1EA\U0001F1F8\U0001F1EB\U0001F1F7\U0001F1EA",  // two flags and a lone indicator
      "#\uFE0F\u20E3 1\u20E3",
      "\U0001F44B\U0001F3FD wave",
      "\uD55C\uAE00 \u1100\u1161\u11A8",  // precomposed and conjoining Hangul
      "\u0E01\u0E33 \u0E40\u0E01",
      "\u05E9\u05DC\u05D5\u05DD abc \u0645\u0631\u062D\u0628\u0627",
      "\U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F",
  };
  for (const std::string& s : samples) EXPECT_EQ(our_boundaries(s), icu_boundaries(s)) << s;
}

// Every character of Latin to Arabic (below U+0800) and of the general
// punctuation (spaces, joiners, direction controls), alone, doubled and
// between letters, marks and emoji: the properties of these are kept in a
// table rather than asked of ICU each time.
TEST(Graphemes, AgreeWithIcuOnEveryCharacterOfTheTabledBlocks) {
  const char32_t neighbours[] = {U'a', 0x05D0, 0x0627, 0x0301, 0x200D, 0x1F600, 0x1F1EA, 0x000D, 0x000A};
  std::string all;
  for (char32_t c = 1; c < 0x2070; c = c == 0x7FF ? 0x2000 : c + 1) {
    const char32_t neighbour = neighbours[c % std::size(neighbours)];
    for (const char32_t each : {neighbour, c, c, neighbour, c, U' '}) plat::base::append_utf8(all, each);
  }
  EXPECT_EQ(our_boundaries(all), icu_boundaries(all));
}

// ICU joins Indic consonants across a virama (a script-specific tailoring);
// the default boundaries keep the virama with the consonant before it.
TEST(Graphemes, NoIndicConjunctTailoring) {
  EXPECT_EQ(our_boundaries("\u0915\u094D\u0937"), (std::vector<std::uint32_t>{6, 9}));
}

TEST(Graphemes, AgreeWithIcuOnEveryEmojiTestSequence) {
  std::ifstream in("/usr/share/unicode/emoji/emoji-test.txt");
  ASSERT_TRUE(in) << "unicode-data is not installed";
  std::string line, all;
  int count = 0;
  while (std::getline(in, line)) {
    const auto hash = line.find('#');
    if (line.empty() || line[0] == '#' || hash == std::string::npos) continue;
    // "# <emoji> E<version> <name>": the sequence itself follows the hash.
    const auto space = line.find(' ', hash + 2);
    all += line.substr(hash + 2, space - hash - 2) + "x";
    ++count;
  }
  ASSERT_GT(count, 4000);
  EXPECT_EQ(our_boundaries(all), icu_boundaries(all));
}

TEST(Graphemes, PresentationClasses) {
  struct Case {
    const char* text;
    Presentation expected;
  } cases[] = {
      {"a", Presentation::None},
      {"#", Presentation::Default},
      {"\u263A", Presentation::Default},
      {"\u263A\uFE0F", Presentation::Emoji},
      {"\u2764\uFE0E", Presentation::Text},
      {"\U0001F600", Presentation::Default},
  };
  for (const Case& c : cases) {
    GraphemeIterator it(c.text);
    Grapheme g;
    ASSERT_TRUE(it.next(g));
    EXPECT_EQ(g.presentation, c.expected) << c.text;
    EXPECT_FALSE(it.next(g));
  }
}

TEST(Utf8Decoding, MalformedBytesAreOneReplacementEach) {
  const std::string text = "a\xC3\x28\xE2\x82\xF0\x9F\x98\x80\xFF";
  std::vector<std::pair<char32_t, std::uint32_t>> got;
  for (std::size_t at = 0; at < text.size();) {
    const Decoded d = decode_utf8(text, at);
    got.emplace_back(d.code_point, d.length);
    at += d.length;
  }
  const std::vector<std::pair<char32_t, std::uint32_t>> want{
      {'a', 1}, {0xFFFD, 1}, {'(', 1}, {0xFFFD, 1}, {0xFFFD, 1}, {0x1F600, 4}, {0xFFFD, 1}};
  EXPECT_EQ(got, want);
}

}  // namespace
}  // namespace plat::fonts
