#include <gtest/gtest.h>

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

}  // namespace
