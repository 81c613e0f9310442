/*
 * Pins down how CSS-like strings for font families, features and variations are parsed. Family
 * lists are read leniently and give a plain vector, while the two settings parsers return an
 * optional that is empty when any part is malformed.
 */
#include <gtest/gtest.h>

#include "plat/fonts/layout.hpp"

namespace plat::fonts {
namespace {

// Packs four characters with the first in the highest byte: "liga" gives 0x6C696761. The array of
// 5 is four letters and the terminator, so a tag of another length won't compile.
constexpr std::uint32_t tag(const char (&s)[5]) {
  return (std::uint32_t(s[0]) << 24) | (std::uint32_t(s[1]) << 16) | (std::uint32_t(s[2]) << 8) | std::uint32_t(s[3]);
}

TEST(FamilyList, SplitsQuotesAndGenerics) {
  const std::vector<FamilyName> want{
      {"Liberation Mono", false}, {"My  Font", false}, {"serif", false}, {"DejaVu Sans", false}, {"monospace", true}};
  // Quotes keep inner spaces and stop a name from being generic; unquoted names have their spaces
  // collapsed. The trailing comma adds no entry.
  EXPECT_EQ(parse_family_list(" Liberation Mono, 'My  Font', \"serif\",DejaVu   Sans , MONOSPACE ,"), want);
  EXPECT_TRUE(parse_family_list("").empty());
  EXPECT_TRUE(parse_family_list("'unterminated").empty());
}

TEST(FeatureSettings, AcceptsTheCssForms) {
  auto parsed = parse_features("\"liga\" 0, 'tnum', \"ss01\" on, \"kern\" off, \"aalt\" 3");
  ASSERT_TRUE(parsed);
  ASSERT_EQ(parsed->size(), 5u);
  EXPECT_EQ((*parsed)[0].tag, tag("liga"));
  EXPECT_EQ((*parsed)[0].value, 0u);
  // A tag without a value means 1, the same as "on".
  EXPECT_EQ((*parsed)[1].value, 1u);
  EXPECT_EQ((*parsed)[2].value, 1u);
  EXPECT_EQ((*parsed)[3].value, 0u);
  EXPECT_EQ((*parsed)[4].value, 3u);
  EXPECT_TRUE(parse_features("normal")->empty());
}

TEST(FeatureSettings, MalformedListsAreRefusedWhole) {
  // Unlike in a family list, a trailing comma is an error here. The last entry has four
  // characters, but one is a control character.
  for (const char* bad : {"liga", "\"lig\" 1", "\"ligat\"", "\"liga\" -1", "\"liga\" 1.5", "\"liga\" yes",
                          "\"liga\" 1,", "\"liga", "\"li\x01g\""}) {
    EXPECT_FALSE(parse_features(bad)) << bad;
  }
}

TEST(VariationSettings, ParsesAndRefuses) {
  auto parsed = parse_variations("\"wght\" 650.5, 'wdth' 80");
  ASSERT_TRUE(parsed);
  ASSERT_EQ(parsed->size(), 2u);
  EXPECT_EQ((*parsed)[0].tag, tag("wght"));
  EXPECT_FLOAT_EQ((*parsed)[0].value, 650.5f);
  // A variation needs an explicit number, and 4e99 is beyond the range of a float.
  for (const char* bad : {"\"wght\"", "wght 400", "\"wght\" nan", "\"wght\" 4e99", "\"wght\" 400 500"}) {
    EXPECT_FALSE(parse_variations(bad)) << bad;
  }
}

}  // namespace
}  // namespace plat::fonts
