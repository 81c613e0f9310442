// A layout context keeps what the shaper gave short items and reuses it in
// later layouts: each layout must still be the one a fresh context gives,
// whatever the letters around an item (which a joining letter takes its
// form from) and whatever the context laid out before.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "plat/fonts/context.hpp"
#include "plat/fonts/embedded.hpp"
#include "plat/fonts/layout.hpp"

namespace plat::fonts {
namespace {

class KeptShaping : public ::testing::Test {
 protected:
  KeptShaping() {
    const auto dejavu = fonts_.register_fonts(embedded::dejavu_sans());
    fonts_.set_generic_families("sans-serif", {dejavu.front()});
  }

  // `text` at 13 px with the bytes in `larger` at 20 px: a change of size
  // ends an item, however the letters on either side join.
  Layout laid_out(LayoutContext& context, const std::string& text, const std::vector<ByteRange>& larger,
                  const std::string& features = "") {
    RangedBuilder builder(text);
    builder.push_default(prop::FontSize{13});
    builder.push_default(prop::Features{features});
    for (const ByteRange& range : larger) builder.push(prop::FontSize{20}, range);
    return context.build(fonts_, builder, std::nullopt, Alignment::Start);
  }

  FontContext fonts_{std::make_shared<InstalledFonts>()};
};

TEST_F(KeptShaping, ALaterLayoutIsTheOneAFreshContextGives) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<ByteRange> larger;
  };
  // "ب" (two bytes) takes four forms; blanks, digits and signs stand alone
  // or between letters of either direction.
  const Case cases[] = {
      {"a letter between two it joins", "\u0628\u0628\u0628", {{2, 4}}},
      {"the same letter alone", "\u0628", {}},
      {"it starting a word", "\u0628\u0628", {{0, 2}}},
      {"it ending a word", "\u0628\u0628", {{2, 4}}},
      {"it after a blank", " \u0628 ", {{1, 3}}},
      {"it before a joiner", "\u0628\u200D", {{0, 2}}},
      {"a joiner alone", "\u0628\u200D\u0628", {{2, 5}}},
      {"a blank between joining letters", "\u0628 \u0628", {{2, 3}}},
      {"a blank between Latin letters", "a b", {{1, 2}}},
      {"digits in a right-to-left word", "\u0628 12 \u0628", {{3, 5}}},
      {"a mark after a letter", "\u0628\u064B", {{2, 4}}},
      {"the mark alone", "\u064B", {}},
  };
  LayoutContext kept;
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      LayoutContext fresh;
      EXPECT_EQ(laid_out(kept, c.text, c.larger), laid_out(fresh, c.text, c.larger));
    }
  }
}

// Feature settings shape an item too: what one kept is not what another
// gives. More settings than the context keeps apart make it start again.
TEST_F(KeptShaping, EachFeatureSettingKeepsItsOwnGlyphs) {
  const std::string text = "fi ffl 10 fi";
  std::vector<std::string> settings = {"", "\"liga\" 0", "\"liga\" 1", "\"kern\" 0", "\"tnum\" 1"};
  for (int k = 0; k < 70; ++k) settings.push_back("\"salt\" " + std::to_string(k));
  LayoutContext kept;
  for (int round = 0; round < 2; ++round) {
    for (const std::string& features : settings) {
      SCOPED_TRACE(features);
      LayoutContext fresh;
      EXPECT_EQ(laid_out(kept, text, {{3, 6}}, features), laid_out(fresh, text, {{3, 6}}, features));
    }
  }
  LayoutContext fresh;
  EXPECT_NE(laid_out(fresh, text, {}, "\"liga\" 0"), laid_out(kept, text, {}));
}

}  // namespace
}  // namespace plat::fonts
