/*
 * Tests emoji detection at three levels: chosen strings with their expected byte ranges, the shape
 * and edges of the presentation table, and full comparisons with ICU and with the Unicode emoji
 * test data.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "nivora_text/emoji.hpp"
#include "plat/base/utf8.hpp"
#include "plat/unicode/properties.hpp"

namespace nivora_text {
namespace {

using Ranges = std::vector<ByteSpan>;

// Ranges count UTF-8 bytes. The family is three emoji of 4 bytes and two joiners of 3, so 18; the
// keycap is 1 + 3 + 3 = 7.
TEST(RangosEmoji, EdgeCases) {
  struct Case {
    const char* text;
    Ranges want;
  } cases[] = {
      {"", {}},
      {"Plain Latin 0123, punctuation!?", {}},
      {"\U0001F600", {{0, 4}}},
      {"\u263A", {}},
      {"\u263A\uFE0F", {{0, 6}}},
      {"\u2764\uFE0E", {}},
      {"\U0001F600\U0001F600", {{0, 8}}},
      {"\U0001F600 \U0001F600", {{0, 4}, {5, 9}}},
      {"ab\U0001F600", {{2, 6}}},
      {"#\uFE0F\u20E3", {{0, 7}}},                                     // keycap
      {"1\u20E3", {}},                                                  // keycap without the selector: text
      {"\U0001F1EA\U0001F1F8", {{0, 8}}},                               // flag
      {"\U0001F44B\U0001F3FD", {{0, 8}}},                               // skin tone
      {"\U0001F468\u200D\U0001F469\u200D\U0001F467", {{0, 18}}},         // ZWJ family
      {"a\U0001F1EA", {{1, 5}}},                                        // lone regional indicator
      {"\xF0\x9F\x98", {}},                                             // truncated sequence
  };
  for (const Case& c : cases) EXPECT_EQ(rangos_emoji(c.text), c.want) << c.text;
}

TEST(PresentacionEmoji, TableEdges) {
  for (char32_t yes : {0x231A, 0x231B, 0x1FAF0, 0x1FAF8, 0x1F600}) EXPECT_TRUE(emoji::presentacion_emoji(yes)) << static_cast<std::uint32_t>(yes);
  // Includes both neighbours of the first range, the value after the last range, and 0x110000,
  // which lies just past the last code point.
  for (char32_t no : {0x0, 0x23, 0x2319, 0x231C, 0x1FAF9, 0x10FFFF, 0x110000}) {
    EXPECT_FALSE(emoji::presentacion_emoji(no)) << static_cast<std::uint32_t>(no);
  }
}

TEST(PresentacionEmoji, TableIsSortedAndApart) {
  for (std::size_t i = 0; i < emoji::kEmojiPresentation.size(); ++i) {
    EXPECT_LE(emoji::kEmojiPresentation[i].first, emoji::kEmojiPresentation[i].second);
    if (i > 0) {
      // Ranges that touch must be merged: after one ending at 0x231B the next may start at 0x231D
      // at the earliest.
      EXPECT_GT(emoji::kEmojiPresentation[i].first, emoji::kEmojiPresentation[i - 1].second + 1);
    }
  }
}

TEST(PresentacionEmoji, AgreesWithIcuForEveryCodePoint) {
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    const bool icu = plat::unicode::is_emoji_presentation(c);
    // ASSERT ends the loop at the first mismatch; EXPECT could report over a million.
    ASSERT_EQ(emoji::presentacion_emoji(c), icu) << std::hex << static_cast<std::uint32_t>(c);
  }
}

std::string utf8(char32_t c) {
  std::string out;
  plat::base::append_utf8(out, c);
  return out;
}

// Every fully-qualified sequence of the emoji test data is one emoji range
// covering the whole sequence, alone and between letters.
TEST(RangosEmoji, EveryFullyQualifiedSequenceIsOneWholeRange) {
  // Read from the system's Unicode data, so the test fails on a machine without it.
  std::ifstream in("/usr/share/unicode/emoji/emoji-test.txt");
  ASSERT_TRUE(in) << "unicode-data is not installed";
  std::string line;
  int count = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line.find("; fully-qualified") == std::string::npos) continue;
    // The part before the semicolon lists the code points in hex, separated by spaces.
    std::istringstream fields(line.substr(0, line.find(';')));
    std::string hex, sequence;
    while (fields >> hex) sequence += utf8(static_cast<char32_t>(std::stoul(hex, nullptr, 16)));
    ++count;
    EXPECT_EQ(rangos_emoji(sequence), (Ranges{{0, sequence.size()}})) << line;
    // The two letters in front shift the range by 2, and neither they nor the "c" may join it: a
    // 4-byte emoji gives {2, 6}.
    EXPECT_EQ(rangos_emoji("ab" + sequence + "c"), (Ranges{{2, 2 + sequence.size()}})) << line;
  }
  // Without a minimum, a file in which no line matched would pass with nothing tested.
  EXPECT_GT(count, 3500);
}

}  // namespace
}  // namespace nivora_text
