// Random texts of mixed scripts, emoji, breaks and broken bytes, laid out at
// random widths: whatever the input, the layout keeps its shape.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "fixture.hpp"
#include "plat/fonts/segment.hpp"
#include "plat/fonts/selection.hpp"

namespace nivora_text {
namespace {

// Strings together up to 23 random pieces, lays the text out with random width, alignment and
// break mode, and hands text and layout to check, which walks lines, runs and glyphs with running
// totals. The same layout is then probed with points and a full selection. Pieces join without
// separators, so a lone joiner, variation selector or cut-off byte sequence can land beside any
// other piece. The seed is fixed, so a failing round can be repeated.
const char* const kPieces[] = {
    "hola",   "tolvex", " ",      "  ",      "\n",     "\r\n",     "\t",       "\u05E9\u05DC\u05D5\u05DD",
    "\u0645\u0631\u062D\u0628\u0627",   "123",    "e\u0301",  "\u4F60\u597D",  "\U0001F600", "\U0001F1EA\U0001F1F8",
    "\U0001F468\u200D\U0001F469\u200D\U0001F467", "#\uFE0F\u20E3", "\u263A\uFE0E", "\u00A0", "\u2026", "-",
    "\xFF",   "\xE2\x82", "\u200D", "\uFE0F",  "(",      ")",        "\u0915\u094D\u0937", "ffi",
};

void check(const std::string& text, const Layout& layout) {
  ASSERT_FALSE(layout.lines.empty());
  // Carried from line to line: a gap or an overlap in bytes or runs fails at the next line, and
  // after the loop both totals must have reached the end.
  std::uint32_t at = 0, run = 0;
  float top = 0;
  for (const auto& line : layout.lines) {
    EXPECT_EQ(line.text_range.start, at) << text;
    EXPECT_LE(line.text_range.start, line.text_range.end);
    at = line.text_range.end;
    EXPECT_EQ(line.first_run, run);
    EXPECT_LE(line.first_run, line.end_run);
    run = line.end_run;
    EXPECT_EQ(line.top, top);
    top += line.height;
    EXPECT_LE(line.width, line.full_width + 1e-3f);
    // Runs are packed from the line's offset with no gaps; the tolerance below absorbs rounding in
    // the summed advances.
    float x = line.offset;
    for (std::uint32_t r = line.first_run; r < line.end_run; ++r) {
      const auto& glyph_run = layout.runs[r];
      EXPECT_NEAR(glyph_run.offset, x, 1e-2f) << text;
      x += glyph_run.advance;
      EXPECT_EQ(glyph_run.baseline, line.baseline);
      for (const auto& glyph : glyph_run.glyphs) {
        EXPECT_GE(glyph.cluster, line.text_range.start) << text;
        EXPECT_LT(glyph.cluster, line.text_range.end) << text;
        EXPECT_TRUE(std::isfinite(glyph.x) && std::isfinite(glyph.advance));
      }
    }
  }
  EXPECT_EQ(at, text.size()) << text;
  EXPECT_EQ(run, layout.runs.size());
  EXPECT_EQ(layout.height, top);
}

TEST(LayoutInvariants, HoldForRandomMixedTexts) {
  Typesetter ts{testing::injected_fonts()};
  std::mt19937 random(20261214);
  const TextAlign aligns[] = {TextAlign::Start, TextAlign::Center, TextAlign::End, TextAlign::Justify};
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const int pieces = static_cast<int>(random() % 24);
    for (int i = 0; i < pieces; ++i) text += kPieces[random() % std::size(kPieces)];
    std::optional<float> max_width;
    // One round in four has no width; the others get a whole number from 0 to 199, so zero is
    // tried too.
    if (random() % 4 != 0) max_width = static_cast<float>(random() % 200);
    const TextAlign align = aligns[random() % 4];
    const bool anywhere = random() % 2 == 0;
    const Layout layout = ts.layout_clamped(text, 14, max_width, align, 1.2f, false, std::nullopt, 400, std::nullopt,
                                            false, false, false, 0.5f, 1.0f, anywhere, "", "", 100);
    check(text, layout);
    // Every offset under a point is a character boundary of the text (broken
    // bytes count as one character each).
    std::vector<bool> boundary(text.size() + 1, false);
    for (std::size_t at = 0; at < text.size(); at += plat::fonts::decode_utf8(text, at).length) boundary[at] = true;
    boundary[text.size()] = true;
    for (float y : {-3.0f, 5.0f, 40.0f}) {
      for (float x : {-5.0f, 3.0f, 37.0f, 120.0f, 400.0f}) {
        const auto offset = plat::fonts::offset_from_point(layout, x, y);
        // Fatal, because a larger offset would index past the end of boundary.
        ASSERT_LE(offset, text.size());
        EXPECT_TRUE(boundary[offset]) << text << " @" << offset;
      }
    }
    const auto all = plat::fonts::Selection(0, static_cast<std::uint32_t>(text.size())).geometry(layout);
    for (const auto& rect : all) EXPECT_GE(rect.width, 0);
  }
}

}  // namespace
}  // namespace nivora_text
