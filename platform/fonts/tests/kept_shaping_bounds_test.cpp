// The bounds of what a layout context keeps: items of just the most bytes
// and glyphs kept and one past them, keys that share a slot, a table that
// grows while its slots collide, and a settings list that starts again in
// the middle of one layout.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "plat/fonts/context.hpp"
#include "plat/fonts/embedded.hpp"
#include "plat/fonts/layout.hpp"
#include "src/kept_shaping.hpp"

namespace plat::fonts {
namespace {

using Table = detail::KeptShaping;

Table::Key numbered_key(std::uint32_t settings, std::uint32_t n, std::uint32_t length) {
  Table::Key key;
  key.settings = settings;
  key.direction = n % 2 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR;
  key.script = HB_SCRIPT_LATIN;
  key.length = length;
  const std::string digits = std::to_string(n * 2654435761U);
  std::copy_n(digits.begin(), std::min<std::size_t>(digits.size(), length), key.text.begin());
  return key;
}

std::vector<detail::ShapedGlyph> numbered_glyphs(std::uint32_t n, std::size_t count) {
  std::vector<detail::ShapedGlyph> glyphs(count);
  for (std::size_t i = 0; i < count; ++i)
    glyphs[i] = {n, static_cast<std::uint32_t>(i), static_cast<std::int32_t>(n), 1, 2};
  return glyphs;
}

// Whatever the table finds is what was last kept for that very key: keys
// collide in every size of table as it grows, and items of more glyphs than
// it keeps leave the entry before them.
TEST(KeptShapingTable, FindsOnlyWhatWasLastKeptForTheKey) {
  std::mt19937 random(7);
  Table table;
  std::map<std::string, std::vector<detail::ShapedGlyph>> last_kept;
  const auto bytes = [](const Table::Key& key) { return std::string(reinterpret_cast<const char*>(&key), sizeof key); };
  int found_count = 0;
  for (int step = 0; step < 200000; ++step) {
    const std::uint32_t n = random() % 20000;
    const Table::Key key = numbered_key(random() % 3, n, random() % (Table::kTextBytes + 1));
    if (random() % 2 == 0) {
      const std::size_t count = random() % (Table::kGlyphs + 2);
      const auto glyphs = numbered_glyphs(n + 100000 * static_cast<std::uint32_t>(count), count);
      table.keep(key, glyphs);
      if (count <= Table::kGlyphs) last_kept[bytes(key)] = glyphs;
      continue;
    }
    const auto found = table.find(key);
    if (!found) continue;
    ++found_count;
    const auto expected = last_kept.find(bytes(key));
    ASSERT_NE(expected, last_kept.end()) << "step " << step;
    ASSERT_EQ(found->size(), expected->second.size()) << "step " << step;
    if (found->empty()) continue;  // memcmp takes no null pointer, even for no bytes
    EXPECT_EQ(std::memcmp(found->data(), expected->second.data(), found->size_bytes()), 0) << "step " << step;
  }
  EXPECT_GT(found_count, 1000);
}

class KeptShapingBounds : public ::testing::Test {
 protected:
  KeptShapingBounds() {
    dejavu_ = fonts_.register_fonts(embedded::dejavu_sans()).front();
    inter_ = fonts_.register_fonts(embedded::inter_regular()).front();
    fonts_.set_generic_families("sans-serif", {dejavu_});
  }

  // `text` at 13 px, `styled` ranges at 20 px with their own features.
  struct Styled {
    ByteRange range;
    std::string features;
  };
  RangedBuilder builder(const std::string& text, const std::string& family, const std::vector<Styled>& styled) const {
    RangedBuilder b(text);
    b.push_default(prop::FontSize{13});
    b.push_default(prop::FontStack{family});
    for (const Styled& s : styled) {
      b.push(prop::FontSize{20}, s.range);
      b.push(prop::Features{s.features}, s.range);
    }
    return b;
  }

  // Built and measured by `kept`, then by a fresh context.
  void expect_as_fresh(LayoutContext& kept, const RangedBuilder& b) {
    const ByteRange all{0, static_cast<std::uint32_t>(b.text().size())};
    LayoutContext fresh;
    EXPECT_EQ(kept.build(fonts_, b, std::nullopt, Alignment::Start),
              fresh.build(fonts_, b, std::nullopt, Alignment::Start));
    EXPECT_EQ(kept.build(fonts_, b, 40.0f, Alignment::Start), fresh.build(fonts_, b, 40.0f, Alignment::Start));
    EXPECT_EQ(kept.advances(fonts_, b, all), fresh.advances(fonts_, b, all));
  }

  FontContext fonts_{std::make_shared<InstalledFonts>()};
  std::string dejavu_, inter_;
};

TEST_F(KeptShapingBounds, ItemsAtTheMostBytesAndGlyphsAndOnePast) {
  const char* const items[] = {
      "12345678",                                                // 8 bytes, 8 glyphs
      "123456789",                                               // 9 glyphs
      "\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9",        // 16 bytes, 8 glyphs
      "\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9ab",            // 16 bytes, 9 glyphs
      "\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9a",       // 17 bytes
      "ffiffiffiffiffi1",                                        // 16 bytes, ligatures or not
      "ffiffiffiffiffi12",                                       // 17 bytes
      "1/2 3/4 5/6 7/89",                                        // 16 bytes, fractions or not
      "\u05D0\u05D1\u05D2\u05D3\u05D4\u05D5\u05D6\u05D7",        // right to left, 16 bytes
      "\u05D0\u05D1\u05D2\u05D3\u05D4\u05D5\u05D6\u05D7\u05D8",  // 18 bytes
      "\U0001F600\U0001F600\U0001F600\U0001F600",                // 16 bytes, 4 clusters
  };
  const char* const features[] = {"", "'liga' 0", "'frac' 1", "'tnum' 1"};
  LayoutContext kept;
  for (int round = 0; round < 2; ++round) {
    for (const std::string& family : {dejavu_, inter_}) {
      for (const char* f : features) {
        for (const std::string item : items) {
          // The item alone, then between letters: a size change ends it.
          for (const std::string around : {"", "x", "\u0628"}) {
            SCOPED_TRACE(family + " " + f + " " + around + item + around);
            const auto start = static_cast<std::uint32_t>(around.size());
            const auto end = static_cast<std::uint32_t>(start + item.size());
            expect_as_fresh(kept, builder(around + item + around, family, {{{start, end}, f}}));
          }
        }
      }
    }
  }
}

// One text whose segments carry more feature settings than the context
// keeps apart: the list and the table start again while items of the same
// layout are shaped, and the same text with other settings follows.
TEST_F(KeptShapingBounds, SettingsStartAgainWithinOneLayout) {
  for (int count : {64, 65, 130}) {
    SCOPED_TRACE(count);
    std::string text;
    std::vector<Styled> styled;
    for (int k = 0; k < count; ++k) {
      const auto start = static_cast<std::uint32_t>(text.size());
      text += k % 3 == 0 ? "12 " : k % 3 == 1 ? "fi " : "\u00E9\u00E9 ";
      styled.push_back({{start, static_cast<std::uint32_t>(text.size())},
                        "'salt' " + std::to_string(k % (count / 2 + 1)) + ", 'liga' " + std::to_string(k / 3 % 2)});
    }
    LayoutContext kept;
    for (int round = 0; round < 2; ++round) {
      expect_as_fresh(kept, builder(text, dejavu_, styled));
      expect_as_fresh(kept, builder(text, inter_, styled));
    }
  }
}

}  // namespace
}  // namespace plat::fonts
