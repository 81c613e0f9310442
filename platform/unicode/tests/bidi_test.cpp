#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "plat/unicode/unicode.hpp"

namespace {

using Levels = std::vector<std::uint8_t>;

// One level per character (not per byte or UTF-16 unit), the paragraph's
// direction from its first strong character.
TEST(BidiLevels, PerCharacterWithTheParagraphOfTheFirstStrongCharacter) {
  struct Case {
    const char* name;
    std::string text;
    std::uint8_t paragraph;
    Levels levels;
  };
  const std::vector<Case> cases{
      {"empty", "", 0, {}},
      {"left to right", "ab c", 0, {0, 0, 0, 0}},
      {"Arabic after a word", "ab \u0645\u0631 c", 0, {0, 0, 0, 1, 1, 0, 0}},
      {"digits after Hebrew", "\u05D0 12", 1, {1, 1, 2, 2}},
      {"trailing blanks take the paragraph's level", "\u05D0b  ", 1, {1, 2, 1, 1}},
      {"an astral letter is one character", "\U0001D400\u05D0", 0, {0, 1}},
      {"a right-to-left embedding", "a\u202Bb\u202Cc", 0, {0, 2, 2, 0, 0}},
      {"a stray byte counts as one", std::string("a\xFF") + "\u05D0", 0, {0, 0, 1}},
      {"an encoded surrogate is three stray bytes", std::string("\xED\xA0\x80") + "\u05D0", 1, {1, 1, 1, 1}},
      {"astral and stray after an astral letter", std::string("\U0001D400\xFF\U0001F600\u05D0b"), 0, {0, 0, 0, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const plat::unicode::BidiLevels got = plat::unicode::bidi_levels(c.text);
    EXPECT_EQ(got.paragraph, c.paragraph);
    EXPECT_EQ(got.levels, c.levels);
  }
}

// Rule X9 sets aside embeddings, overrides, their ends and boundary
// neutrals, and keeps isolates' ends and everything else.
TEST(BidiLevels, WhatRuleX9SetsAside) {
  for (const char32_t c : {U'\u202A', U'\u202B', U'\u202C', U'\u202D', U'\u202E', U'\u200B', U'\u2060', U'\uFEFF',
                           U'\u0000', U'\u0008', U'\u001B', U'\u007F', U'\u00AD'})
    EXPECT_TRUE(plat::unicode::bidi_set_aside(c)) << static_cast<unsigned>(c);
  for (const char32_t c : {U'\u2066', U'\u2067', U'\u2068', U'\u2069', U'a', U' ', U'\t', U'\u05D0', U'1', U'(',
                           U'\u200E', char32_t{0x110000}})
    EXPECT_FALSE(plat::unicode::bidi_set_aside(c)) << static_cast<unsigned>(c);
}

// Runs in the text's order, named by letter, come out in visual order: each
// maximal sequence at or above a level is reversed, from the highest level
// down to the lowest odd one.
TEST(BidiReorder, RunsInVisualOrder) {
  struct Run {
    char name;
    std::uint8_t level;
  };
  struct Case {
    std::vector<Run> runs;
    std::string visual;
  };
  const std::vector<Case> cases{
      {{{'a', 0}, {'b', 0}}, "ab"},
      {{{'a', 1}, {'b', 1}, {'c', 1}}, "cba"},
      {{{'a', 0}, {'b', 1}, {'c', 2}, {'d', 2}, {'e', 1}, {'f', 0}}, "aecdbf"},
      {{{'a', 2}, {'b', 2}, {'c', 0}}, "abc"},  // no odd level: nothing turns
      {{{'a', 1}, {'b', 2}, {'c', 3}, {'d', 2}}, "bcda"},
      {{}, ""},
  };
  for (Case c : cases) {
    plat::unicode::reorder_visually(std::span<Run>(c.runs), [](const Run& r) { return r.level; });
    std::string visual;
    for (const Run& r : c.runs) visual += r.name;
    EXPECT_EQ(visual, c.visual);
  }
}

// The visual order read from the tree of the levels is rule L2 done as it
// says, level by level, for random lines of up to 300 runs over few or many
// levels, deep nests to 126 among them.
TEST(BidiReorder, TheOrderOfTheTreeIsTheOneOfReversingLevelByLevel) {
  const auto by_rule = [](const std::vector<std::uint8_t>& levels) {
    std::vector<std::uint32_t> order(levels.size());
    std::iota(order.begin(), order.end(), 0U);
    if (levels.empty()) return order;
    const int highest = *std::max_element(levels.begin(), levels.end());
    int lowest_odd = 255;
    for (const std::uint8_t l : levels) {
      if (l % 2 == 1) lowest_odd = std::min<int>(lowest_odd, l);
    }
    for (int at = highest; at >= lowest_odd; --at) {
      for (std::size_t i = 0; i < order.size();) {
        if (levels[order[i]] < at) {
          ++i;
          continue;
        }
        std::size_t j = i;
        while (j < order.size() && levels[order[j]] >= at) ++j;
        std::reverse(order.begin() + static_cast<std::ptrdiff_t>(i), order.begin() + static_cast<std::ptrdiff_t>(j));
        i = j;
      }
    }
    return order;
  };
  std::mt19937 rng(44);
  for (int line = 0; line < 3000; ++line) {
    const std::size_t n = rng() % 300;
    const int top = std::array{2, 4, 9, 127}[rng() % 4];
    std::vector<std::uint8_t> levels(n);
    int walk = 0;  // deep nests climb and fall a level at a time
    for (std::uint8_t& l : levels) {
      walk = std::clamp(walk + static_cast<int>(rng() % 3) - 1, 0, 126);
      l = static_cast<std::uint8_t>(line % 2 == 0 ? rng() % top : walk);
    }
    ASSERT_EQ(plat::unicode::visual_order(levels), by_rule(levels)) << "line " << line;
  }
}

}  // namespace
