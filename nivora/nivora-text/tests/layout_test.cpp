// What the laid-out text promises: widths, lines, heights and positions, and
// that bad input never breaks it.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <thread>

#include "fixture.hpp"
#include "nivora_text/measure.hpp"
#include "plat/fonts/selection.hpp"
#include "plat/testing/testing.hpp"

namespace nivora_text {
namespace {

using testing::injected_fonts;
using testing::label;

// Lays out short texts with a typesetter over injected fonts and compares the resulting lines,
// runs and glyphs with values worked out in the test or taken from another shaper. Each fixture
// test gets a new typesetter, so no layout carries over between them. Most go through label, which
// fills in plain defaults; those that need spacing, features or breaking inside words call layout
// or layout_clamped themselves. The Measure tests at the end go without the fixture, as one of
// them depends on which thread first measures a text.
class LayoutTest : public ::testing::Test {
 protected:
  Typesetter ts{injected_fonts()};
};

// Sum of x advances reported by HarfBuzz's own command-line shaper, in font
// units (it shapes at the font's units per em by default).
double hb_shape_advance(const std::string& font_file, const std::string& text) {
  // Glyph names are turned off, leaving numeric ids, so a '+' in the output can only introduce an
  // advance.
  const auto shaped = plat::testing::run_tool({"hb-shape", "--no-glyph-names", "--no-clusters", font_file, text});
  // No real text here sums to a negative advance, so -1 marks a failed run and the caller's check
  // for more than 0 catches it.
  if (shaped.exit_code != 0) return -1;
  const std::string& out = shaped.out;
  // "[12=0+1234|...]": each glyph's advance follows its '+'.
  double total = 0;
  // strtod stops at the first character that is not part of the number: "[12=0+1234|7=1+600]" adds
  // 1234 and 600 to 1834.
  for (std::size_t plus = out.find('+'); plus != std::string::npos; plus = out.find('+', plus + 1)) {
    total += std::strtod(out.c_str() + plus + 1, nullptr);
  }
  return total;
}

TEST_F(LayoutTest, UnwrappedWidthsEqualHarfBuzzAdvances) {
  struct Case {
    const char* family;  // none: the default face
    const char* file;
    float units_per_em;
  } cases[] = {
      {nullptr, "/usr/share/fonts/opentype/inter/Inter-Regular.otf", 0},
      {"DejaVu Sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0},
      {"Liberation Mono", "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf", 0},
  };
  for (const Case& c : cases) {
    for (const std::string text : {"Nivel 3 - tolvex", "fi ffl AVATAR Wo", "Puntuación: 1.234,5"}) {
      const double units = hb_shape_advance(c.file, text);
      ASSERT_GT(units, 0) << "hb-shape failed (libharfbuzz-bin installed?)";
      // Left empty for the first row, which thereby also pins the default face to the Inter file.
      std::optional<std::string_view> family;
      if (c.family) family = c.family;
      const Layout layout = ts.layout(text, 20, {}, TextAlign::Start, 1.2f, false, family, 400, false, false, 0, 0);
      // One run means one face for the whole text, which the conversion below relies on, as it
      // reads the units per em of the first run only.
      ASSERT_EQ(layout.runs.size(), 1u) << text;
      // Font units to pixels at size 20: with 2048 units per em, 10240 units make 10240 * 20 /
      // 2048 = 100 pixels.
      const double expected = units * 20 / layout.runs[0].face->metrics().units_per_em;
      EXPECT_NEAR(layout.width, expected, 1e-3) << c.file << ": " << text;
    }
  }
}

TEST_F(LayoutTest, EmptyTextIsOneEmptyLine) {
  for (float size : {8.0f, 16.0f, 23.5f}) {
    const Layout layout = label(ts, "", size);
    ASSERT_EQ(layout.lines.size(), 1u);
    EXPECT_EQ(layout.width, 0);
    // An empty text keeps the height of one line, rounded: 9.6 becomes 10 at size 8, and 19.2
    // becomes 19 at size 16.
    EXPECT_EQ(layout.height, std::round(1.2f * size));
  }
}

TEST_F(LayoutTest, LineBoxesSitOnWholePixels) {
  const Layout layout = ts.layout("uno dos tres cuatro cinco", 15, 50.0f, TextAlign::Start, 1.3f, false, {}, 400, false,
                                  false, 0, 0);
  ASSERT_GT(layout.lines.size(), 2u);
  float y = 0;
  for (const auto& line : layout.lines) {
    EXPECT_EQ(line.top, y);
    EXPECT_EQ(line.baseline, std::round(line.baseline));
    // Rounded line by line, not once over the total, so that each top is a whole pixel as well.
    EXPECT_EQ(line.height, std::round(15 * 1.3f));
    y += line.height;
  }
  EXPECT_EQ(layout.height, y);
}

TEST_F(LayoutTest, TrailingWhiteSpaceCountsOnlyInTheFullWidth) {
  const Layout bare = label(ts, "hola");
  const Layout spaced = label(ts, "hola   ");
  EXPECT_FLOAT_EQ(spaced.width, bare.width);
  EXPECT_GT(spaced.full_width, bare.full_width);
  // Here the whole text is trailing white space: the width drops to 0, but the line itself
  // remains.
  const Layout blank = label(ts, "   \t ");
  EXPECT_EQ(blank.width, 0);
  EXPECT_GT(blank.full_width, 0);
  EXPECT_EQ(blank.lines.size(), 1u);
}

TEST_F(LayoutTest, LinesCoverTheTextAndBreakAtHardBreaks) {
  // Holds a "\r\n", which is a single break, and an empty line before the last word. The ranges
  // must join without gaps, so the bytes of a break belong to a line too.
  const std::string text = "uno dos\ntres cuatro cinco\r\n\nseis";
  const Layout layout = label(ts, text, 16, 60.0f);
  std::uint32_t at = 0;
  for (const auto& line : layout.lines) {
    EXPECT_EQ(line.text_range.start, at);
    at = line.text_range.end;
  }
  EXPECT_EQ(at, text.size());
  EXPECT_EQ(label(ts, "a\nb").lines.size(), 2u);
  // A closing break opens an empty last line.
  EXPECT_EQ(label(ts, "a\n").lines.size(), 2u);
}

TEST_F(LayoutTest, AlignmentPlacesLinesInTheWrapWidth) {
  const float width = 200;
  const Layout start = label(ts, "hola", 16, width, TextAlign::Start);
  const Layout center = label(ts, "hola", 16, width, TextAlign::Center);
  const Layout end = label(ts, "hola", 16, width, TextAlign::End);
  EXPECT_EQ(start.lines[0].offset, 0);
  // For a text 40 wide in 200, centring leaves (200 - 40) / 2 = 80 on the left and end alignment
  // 160.
  EXPECT_FLOAT_EQ(center.lines[0].offset, (width - start.width) / 2);
  EXPECT_FLOAT_EQ(end.lines[0].offset, width - start.width);
  // A line wider than its container is not moved.
  EXPECT_EQ(label(ts, "palabralarguisima", 16, 20.0f, TextAlign::End).lines[0].offset, 0);
}

TEST_F(LayoutTest, JustifyFillsEveryLineButTheLast) {
  const Layout layout = label(ts, "uno dos tres cuatro cinco seis siete", 16, 120.0f, TextAlign::Justify);
  // With a single line the loop below would check nothing.
  ASSERT_GT(layout.lines.size(), 2u);
  for (std::size_t i = 0; i + 1 < layout.lines.size(); ++i) EXPECT_NEAR(layout.lines[i].width, 120.0f, 1e-3);
  EXPECT_LT(layout.lines.back().width, 120.0f);
}

TEST_F(LayoutTest, BreakAnywhereSplitsLongWords) {
  auto lines = [&](bool anywhere) {
    return ts.layout_clamped("abcdefghijklmnop", 16, 40.0f, TextAlign::Start, 1.2f, false, {}, 400, {}, false, false,
                             false, 0, 0, anywhere, "", "", 100)
        .lines.size();
  };
  // Without permission to break inside a word, the line overflows the 40 pixels and stays whole.
  EXPECT_EQ(lines(false), 1u);
  EXPECT_GT(lines(true), 2u);
}

TEST_F(LayoutTest, BadNumbersLayOutAsNothingOrAsDefaults) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A size that is zero, negative or not finite gives no height at all, unlike an empty text,
  // which keeps its line.
  for (float size : {0.0f, -4.0f, nan, std::numeric_limits<float>::infinity()}) {
    const Layout layout = label(ts, "hola", size);
    EXPECT_EQ(layout.width, 0) << size;
    EXPECT_EQ(layout.height, 0) << size;
  }
  const Layout plain = label(ts, "hola que tal");
  // NaN letter and word spacing count as none, so the width equals the plain one.
  const Layout spaced = ts.layout("hola que tal", 16, {}, TextAlign::Start, 1.2f, false, {}, 400, false, false, nan, nan);
  EXPECT_FLOAT_EQ(spaced.width, plain.width);
  // A NaN wrap width does not wrap.
  const Layout nan_width = label(ts, "hola que tal", 16, nan);
  EXPECT_EQ(nan_width.lines.size(), 1u);
  const Layout nan_weight = ts.layout("hola", 16, {}, TextAlign::Start, nan, false, {}, nan, false, false, 0, 0);
  EXPECT_TRUE(std::isfinite(nan_weight.height));
}

TEST_F(LayoutTest, MalformedFeatureAndVariationStringsAreIgnored) {
  // The text has digits and an "ffi", so that number and ligature settings have something to act
  // on. Whole layouts are compared, not just widths.
  auto with = [&](std::string_view features, std::string_view variations) {
    return ts.layout_clamped("1111 office", 16, {}, TextAlign::Start, 1.2f, false, {}, 400, {}, false, false, false, 0,
                             0, false, features, variations, 100);
  };
  const Layout plain = with("", "");
  EXPECT_EQ(with("liga 0", ""), plain);
  // An unclosed quote as a feature, and a variation tag without a value.
  EXPECT_EQ(with("\"liga", "\"wght\""), plain);
  EXPECT_EQ(with("", "nonsense"), plain);
  // A well-formed setting does reach the shaper: tabular figures are wider.
  EXPECT_NE(with("\"tnum\" 1", "").width, plain.width);
}

TEST_F(LayoutTest, MissingFamiliesFallBackToTheDefaultFace) {
  // A list with a bare and a quoted name, neither of them known.
  const Layout layout =
      ts.layout("hola", 16, {}, TextAlign::Start, 1.2f, false, "No Such Font, 'Nor This'", 400, false, false, 0, 0);
  ASSERT_EQ(layout.runs.size(), 1u);
  // No installed fonts: the unknown names leave the script fallback (DejaVu Sans).
  EXPECT_GT(layout.width, 0);
}

TEST_F(LayoutTest, AMegabyteWithoutBreaksIsOneLine) {
  // 1048576 bytes with no place to break: the line overflows its 300 pixels and still covers the
  // text to the last byte.
  const std::string text(1 << 20, 'x');
  const Layout layout = label(ts, text, 12, 300.0f);
  ASSERT_EQ(layout.lines.size(), 1u);
  EXPECT_EQ(layout.lines[0].text_range.end, text.size());
  EXPECT_GT(layout.width, 300.0f);
}

TEST_F(LayoutTest, MixedDirectionsRunInVisualOrder) {
  const std::string text = "abc \u05E9\u05DC\u05D5\u05DD def";  // Hebrew inside Latin
  const Layout layout = label(ts, text);
  ASSERT_EQ(layout.lines.size(), 1u);
  // At least Latin, Hebrew, Latin; the runs are listed from left to right, so each must begin
  // where the one before ends.
  ASSERT_GE(layout.runs.size(), 3u);
  float x = layout.runs[0].offset;
  for (const auto& run : layout.runs) {
    EXPECT_FLOAT_EQ(run.offset, x);
    x += run.advance;
  }
  bool saw_rtl = false;
  // Odd levels run from right to left.
  for (const auto& run : layout.runs) saw_rtl |= run.bidi_level % 2 == 1;
  EXPECT_TRUE(saw_rtl);
  // A right-to-left paragraph starts at the right edge.
  const Layout hebrew = label(ts, "\u05E9\u05DC\u05D5\u05DD", 16, 200.0f);
  EXPECT_TRUE(hebrew.lines[0].rtl);
  // With start alignment, the line of a right-to-left paragraph ends at the wrap width of 200.
  EXPECT_FLOAT_EQ(hebrew.lines[0].offset + hebrew.lines[0].width, 200.0f);
}

TEST_F(LayoutTest, EmojiSequencesShapeAsOneCluster) {
  // These are 5, 2, 3 and 2 code points; more than one glyph would mean that the sequence fell
  // apart into its pieces.
  for (const char* text : {"\U0001F468\u200D\U0001F469\u200D\U0001F467", "\U0001F1EA\U0001F1F8", "#\uFE0F\u20E3",
                           "\U0001F44B\U0001F3FD"}) {
    const Layout layout = label(ts, text);
    ASSERT_EQ(layout.runs.size(), 1u) << text;
    EXPECT_EQ(layout.runs[0].face->traits().family, "Noto Color Emoji");
    EXPECT_EQ(layout.runs[0].glyphs.size(), 1u) << text;
  }
}

TEST_F(LayoutTest, PointsMapToClusterEdgesAndSelectionsToRectangles) {
  const std::string text = "uno dos tres";
  const Layout layout = label(ts, text);
  const auto& line = layout.lines[0];
  // Points beyond either end of the line clamp to the text's first and last offset.
  EXPECT_EQ(plat::fonts::offset_from_point(layout, -5, 5), 0u);
  EXPECT_EQ(plat::fonts::offset_from_point(layout, layout.width + 50, 5), text.size());
  EXPECT_EQ(plat::fonts::offset_from_point(layout, 0.1f, 500), 0u);  // below: the last line
  auto selection = plat::fonts::Selection::from_point(layout, -1, 1);
  EXPECT_TRUE(selection.is_collapsed());
  // extend_to_point returns the extended selection, so the result has to be assigned.
  selection = selection.extend_to_point(layout, layout.width + 1, 1);
  EXPECT_EQ(selection.text_range(), (plat::fonts::ByteRange{0, static_cast<std::uint32_t>(text.size())}));
  const auto rects = selection.geometry(layout);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_FLOAT_EQ(rects[0].width, layout.width);
  EXPECT_EQ(rects[0].height, line.height);
  // A point inside the second word lands on one of its edges.
  const float x = layout.width * 0.45f;
  // "dos" covers bytes 4 to 7, and both edges are accepted.
  const auto at = plat::fonts::offset_from_point(layout, x, 1);
  EXPECT_GE(at, 4u);
  EXPECT_LE(at, 7u);
}

TEST(Measure, EmptyTextNeverCreatesTheThreadTypesetter) {
  // A new thread starts without a typesetter of its own, whatever earlier tests measured on the
  // main one. The order matters: the empty texts come first, since the later "hola" creates it.
  std::thread([] {
    for (float size : {0.0f, 12.0f, 99.0f}) EXPECT_EQ(text_width("", size), 0.0f);
    EXPECT_FALSE(measure_ts::exists());
    EXPECT_GT(text_width("hola", 14), 0.0f);
    EXPECT_TRUE(measure_ts::exists());
  }).join();
}

TEST(Measure, BlocksMeasureTheirLayout) {
  Typesetter ts{injected_fonts()};
  TextBlock block;
  block.text = "";
  EXPECT_EQ(measure(ts, block).first, 0.0f);
  block.text = "tolvex";
  const auto [width, height] = measure(ts, block);
  // Only the text is set, so this and the height below also pin the block's defaults: size 16 and
  // line height 1.2, which gives 19.2, rounded to 19.
  EXPECT_FLOAT_EQ(width, text_width_with(ts, "tolvex", 16));
  EXPECT_EQ(height, std::round(16 * 1.2f));
}

}  // namespace
}  // namespace nivora_text
