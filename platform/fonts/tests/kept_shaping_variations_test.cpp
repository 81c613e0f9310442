// The glyphs a layout context keeps for a short item are found again by the
// item's face, settings and bytes. With a variable face the variation list
// (wght, wdth, then the style's own settings) is among those settings: a
// list one setting longer must not find the glyphs kept for a text whose
// first eight bytes spell that setting, as a key running the two together
// would.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plat/fonts/context.hpp"
#include "plat/fonts/embedded.hpp"
#include "plat/fonts/layout.hpp"

namespace plat::fonts {
namespace {

void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put16(out, v >> 16);
  put16(out, v & 0xFFFF);
}

std::uint32_t read16(const std::vector<std::uint8_t>& in, std::size_t at) { return in[at] << 8 | in[at + 1]; }

std::uint32_t read32(const std::vector<std::uint8_t>& in, std::size_t at) {
  return read16(in, at) << 16 | read16(in, at + 2);
}

// An embedded face with an 'fvar' table of one weight axis added: a face the
// layout treats as variable, with the glyphs of the original.
const std::vector<std::uint8_t>& variable_face() {
  static const std::vector<std::uint8_t> bytes = [] {
    const auto source = embedded::liberation_mono();
    const std::vector<std::uint8_t> in(source.begin(), source.end());
    const std::uint32_t tables = read16(in, 4);
    std::vector<std::uint8_t> fvar;
    put16(fvar, 1), put16(fvar, 0), put16(fvar, 16), put16(fvar, 2);  // version, axes at 16
    put16(fvar, 1), put16(fvar, 20), put16(fvar, 0), put16(fvar, 8);   // one axis of 20 bytes, no instance
    put32(fvar, 0x77676874);                                           // 'wght'
    put32(fvar, 100 << 16), put32(fvar, 400 << 16), put32(fvar, 900 << 16);
    put16(fvar, 0), put16(fvar, 256);
    // One more directory record moves every table 16 bytes on; 'fvar' goes
    // at the end, its record in tag order.
    std::vector<std::uint8_t> out(in.begin(), in.begin() + 12);
    out[4] = static_cast<std::uint8_t>((tables + 1) >> 8), out[5] = static_cast<std::uint8_t>(tables + 1);
    std::size_t end = in.size() + 16;
    end += (4 - end % 4) % 4;
    bool placed = false;
    for (std::uint32_t t = 0; t <= tables; ++t) {
      const std::size_t at = 12 + 16 * t;
      if (!placed && (t == tables || read32(in, at) > 0x66766172)) {
        put32(out, 0x66766172), put32(out, 0), put32(out, static_cast<std::uint32_t>(end));
        put32(out, static_cast<std::uint32_t>(fvar.size()));
        placed = true;
      }
      if (t == tables) break;
      put32(out, read32(in, at)), put32(out, read32(in, at + 4)), put32(out, read32(in, at + 8) + 16);
      put32(out, read32(in, at + 12));
    }
    out.insert(out.end(), in.begin() + 12 + 16 * tables, in.end());
    out.resize(end, 0);
    out.insert(out.end(), fvar.begin(), fvar.end());
    return out;
  }();
  return bytes;
}

TEST(KeptShapingVariations, ALongerListIsNotTheStartOfTheText) {
  FontContext fonts{std::make_shared<InstalledFonts>()};
  const auto family = fonts.register_fonts(variable_face());
  ASSERT_EQ(family.size(), 1U);
  fonts.set_generic_families("sans-serif", family);
  // The tag 'abcd' is the bytes "dcba" in memory, 12.078431 the float whose
  // bytes are "AAAA".
  const std::string spelled = "dcbaAAAAx";
  // "x" at 13 px then digits at 20 px: the item "x" alone, and bytes after it
  // for the clusters of the wrong entry to land on.
  const std::string plain = "x012345678";
  auto laid_out = [&](LayoutContext& context, const std::string& text, const char* variations) {
    RangedBuilder builder(text);
    builder.push_default(prop::FontSize{13});
    builder.push_default(prop::Variations{variations});
    if (text == plain) builder.push(prop::FontSize{20}, {1, static_cast<std::uint32_t>(text.size())});
    return context.build(fonts, builder, std::nullopt, Alignment::Start);
  };
  struct Step {
    const std::string* text;
    const char* variations;
  };
  const std::vector<std::vector<Step>> orders = {
      {{&spelled, "normal"}, {&plain, "'abcd' 12.078431"}},
      {{&plain, "'abcd' 12.078431"}, {&spelled, "normal"}},
  };
  for (const auto& steps : orders) {
    LayoutContext kept;
    for (const Step& step : steps) {
      SCOPED_TRACE(*step.text);
      LayoutContext fresh;
      EXPECT_EQ(laid_out(kept, *step.text, step.variations), laid_out(fresh, *step.text, step.variations));
    }
  }
}

}  // namespace
}  // namespace plat::fonts
