/*
 * Checks the Typesetter from two sides: how its shape cache counts, promotes and retires layouts,
 * and what the layouts themselves contain. The cache tests steer it with short labels and then
 * read its counters, its current and previous generations and its byte total. The layout tests
 * mostly compare whole layouts, using an unclamped or unstyled one as the reference. Tests on the
 * fixture share one set of injected fonts, while those about font families build their own
 * Typesetter to choose which families exist.
 */
#include "nivora_text/typesetter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "fixture.hpp"

namespace nivora_text {
namespace {

using testing::injected_fonts;
using testing::label;

class TypesetterTest : public ::testing::Test {
 protected:
  // Built anew for each test, so the counters start from zero and tests may expect absolute
  // counts.
  Typesetter ts{injected_fonts()};
};

TEST_F(TypesetterTest, SecondCallIsAHitWithAnEqualLayout) {
  const Layout first = label(ts, "Nivel 3");
  // The counters are what tell a reused layout from a repeated one; comparing the layouts could
  // not, as both would be equal.
  EXPECT_EQ(ts.cache().misses, 1u);
  const Layout second = label(ts, "Nivel 3");
  EXPECT_EQ(ts.cache().hits, 1u);
  EXPECT_EQ(first, second);
  EXPECT_GT(first.width, 0);
}

TEST_F(TypesetterTest, ZeroAndNegativeZeroAreTwoKeysThatLayOutAlike) {
  const Layout plus = ts.layout("a b", 16, {}, TextAlign::Start, 1.2f, false, {}, 400, false, false, 0, 0.0f);
  const Layout minus = ts.layout("a b", 16, {}, TextAlign::Start, 1.2f, false, {}, 400, false, false, 0, -0.0f);
  // 0.0f == -0.0f in C++, so two misses show that the key tells the signs apart. That costs one
  // extra entry but never a wrong layout, as the next check shows.
  EXPECT_EQ(ts.cache().misses, 2u);
  EXPECT_EQ(plus, minus);
}

TEST_F(TypesetterTest, GenerationsArePromotedThenRetired) {
  (void)label(ts, "old");
  // Starts at 1 because "old" is already in: 1 + 511 = 512 entries, a full generation that is not
  // yet retired.
  for (int i = 1; i < 512; ++i) (void)label(ts, "k" + std::to_string(i));
  EXPECT_EQ(ts.cache().current.size(), 512u);
  (void)label(ts, "retires");  // the 513th miss retires the generation
  EXPECT_EQ(ts.cache().current.size(), 1u);
  EXPECT_EQ(ts.cache().previous.size(), 512u);

  const auto misses = ts.cache().misses;
  (void)label(ts, "old");  // still a hit, moved back into current
  EXPECT_EQ(ts.cache().misses, misses);
  // Current holds "retires" and "old". Promotion moves the entry instead of copying it, so
  // previous drops from 512 to 511.
  EXPECT_EQ(ts.cache().current.size(), 2u);
  EXPECT_EQ(ts.cache().previous.size(), 511u);

  // 2 + 510 fills the second generation to 512 again, with 510 more misses.
  for (int i = 0; i < 510; ++i) (void)label(ts, "n" + std::to_string(i));
  EXPECT_EQ(ts.cache().current.size(), 512u);
  (void)label(ts, "retires again");
  EXPECT_EQ(ts.cache().current.size(), 1u);
  // The 511 entries left from the first generation are gone: a retirement replaces previous, it
  // does not add to it.
  EXPECT_EQ(ts.cache().previous.size(), 512u);
  (void)label(ts, "k5");  // a miss: the following retirement dropped its generation
  // 510 "n" labels, "retires again" and "k5" make 512 misses since the count was saved.
  EXPECT_EQ(ts.cache().misses, misses + 512);
  (void)label(ts, "old");  // promoted before, so it survived the retirement
  EXPECT_EQ(ts.cache().misses, misses + 512);
}

// Two texts of more than half the byte budget never share a generation: the
// cache keeps at most a generation's budget and one text beyond it alive.
TEST_F(TypesetterTest, LongTextsRetireAGenerationByTheirBytes) {
  // Two texts of this length exceed the limit together, while one of them still fits beside
  // "short".
  const std::string long_text(ShapeCache::kByteLimit / 2 + 1, 'a');
  (void)label(ts, "short");
  (void)label(ts, long_text);
  EXPECT_EQ(ts.cache().current.size(), 2u);
  (void)label(ts, long_text + "b");  // past the budget: retires the generation
  EXPECT_EQ(ts.cache().current.size(), 1u);
  // The text that breaks the budget goes into the new generation, so "short" and the first long
  // text retire together.
  EXPECT_EQ(ts.cache().previous.size(), 2u);
  (void)label(ts, "short");  // promoted with its bytes
  EXPECT_EQ(ts.cache().current.size(), 2u);
  // The long text with its "b", plus the 5 bytes of "short". If promotion left the bytes behind,
  // the generation could outgrow its budget unnoticed.
  EXPECT_EQ(ts.cache().current_bytes, long_text.size() + 1 + 5);
  (void)label(ts, long_text + "c");
  EXPECT_EQ(ts.cache().current.size(), 1u);
  EXPECT_EQ(ts.cache().previous.size(), 2u);
}

TEST_F(TypesetterTest, FontContextAccessEmptiesTheCache) {
  (void)label(ts, "x");
  (void)ts.font_context_mut();
  // A caller with mutable access may change the fonts, and layouts shaped before that would be
  // stale. Previous must be emptied too, since a hit there would bring an old layout back.
  EXPECT_TRUE(ts.cache().current.empty());
  EXPECT_TRUE(ts.cache().previous.empty());
}

TEST(Typesetter, DefaultFaceIsInterAndMonospaceIsLiberation) {
  Typesetter ts{injected_fonts()};
  const Layout sans = label(ts, "Hola");
  // Stops the test here if there are no runs, as the next line reads runs[0].
  ASSERT_FALSE(sans.runs.empty());
  EXPECT_EQ(sans.runs[0].face->traits().family, "Inter");
  const Layout mono = ts.layout("Hola", 16, {}, TextAlign::Start, 1.2f, false, "Liberation Mono", 400, false, false, 0, 0);
  EXPECT_EQ(mono.runs[0].face->traits().family, "Liberation Mono");
  EXPECT_EQ(ts.monospace_stack(), "Liberation Mono");
  // Family lookup ignores case: neither "inter" nor "DEJAVU SANS" is spelled as in the list below.
  EXPECT_TRUE(ts.hay_familia("inter"));
  EXPECT_TRUE(ts.hay_familia("DEJAVU SANS"));
  EXPECT_FALSE(ts.hay_familia("Comic"));
  EXPECT_TRUE(ts.hay_fuente_de_emoji());
  EXPECT_EQ(ts.familias_disponibles(),
            (std::vector<std::string>{"DejaVu Sans", "Inter", "Liberation Mono", "Noto Color Emoji"}));
}

TEST(Typesetter, MonospaceStackTakesTheFirstNerdFont) {
  // The Zed family is injected first but the Hack one is taken, so the order of injection does not
  // decide.
  Typesetter two{injected_fonts({"Zed Nerd Font", "Hack Nerd Font Mono"})};
  EXPECT_EQ(two.monospace_stack(), "Liberation Mono, Hack Nerd Font Mono");
  // Unlike hay_familia, this match depends on case: a lowercase "nerd font" is not recognised and
  // the stack stays as it was.
  Typesetter lower{injected_fonts({"hack nerd font"})};
  EXPECT_EQ(lower.monospace_stack(), "Liberation Mono");
}

TEST(Typesetter, WithoutAnEmojiFamilyThereIsNoEmojiFont) {
  Typesetter bare{std::make_shared<plat::fonts::InstalledFonts>()};
  EXPECT_FALSE(bare.hay_fuente_de_emoji());
  const Layout layout = label(bare, "a\U0001F600b");  // the emoji falls back, nothing fails
  EXPECT_EQ(layout.lines.size(), 1u);
}

TEST_F(TypesetterTest, EmojiTakeTheEmojiFamily) {
  // Four runs: "ok ", the thumb with its skin tone modifier as one emoji, the space, and U+263A,
  // which U+FE0F asks to show as an emoji.
  const Layout layout = label(ts, "ok \U0001F44D\U0001F3FD \u263A\uFE0F");
  std::vector<std::string> families;
  for (const auto& run : layout.runs) families.push_back(run.face->traits().family);
  EXPECT_EQ(families, (std::vector<std::string>{"Inter", "Noto Color Emoji", "Inter", "Noto Color Emoji"}));
}

// Fixes what the clamping tests share: size 16 and a width of 60, narrow enough to wrap their
// sentences. Passing nullopt for max_lines gives the full layout to compare with.
Layout clamped(Typesetter& ts, std::string_view text, std::optional<std::uint32_t> max_lines, bool ellipsis,
               float max_width = 60, bool break_anywhere = false) {
  return ts.layout_clamped(text, 16, max_width, TextAlign::Start, 1.2f, false, {}, 400, max_lines, ellipsis, false,
                           false, 0, 0, break_anywhere, "", "", 100);
}

TEST_F(TypesetterTest, ClampedWithEllipsisEndsInAnEllipsis) {
  const std::string text = "uno dos tres cuatro cinco seis siete ocho nueve diez";
  const Layout full = clamped(ts, text, std::nullopt, false);
  // Makes sure the text is well over the limit of two lines, so the clamp has something to cut.
  ASSERT_GE(full.lines.size(), 5u);
  const Layout two = clamped(ts, text, 2, true);
  // At most two, not exactly two: shortening the text to make room for the ellipsis may also lose
  // a line.
  EXPECT_LE(two.lines.size(), 2u);
  EXPECT_LT(two.height, full.height);
  // The layout is of a shorter text ending in "…": its last run ends with the ellipsis glyph.
  const Layout alone = clamped(ts, "\u2026", std::nullopt, false);
  EXPECT_EQ(two.runs.back().glyphs.back().id, alone.runs[0].glyphs[0].id);
}

TEST_F(TypesetterTest, ClampedWithoutEllipsisCutsAtTheLastAllowedLine) {
  const std::string text = "uno dos tres cuatro cinco seis siete ocho";
  const Layout full = clamped(ts, text, std::nullopt, false);
  const Layout two = clamped(ts, text, 2, false);
  ASSERT_EQ(two.lines.size(), 2u);
  // A wrapped line's range still counts the space it broke at, hence the difference of one byte.
  EXPECT_EQ(two.lines[1].text_range.end, full.lines[1].text_range.end - 1);  // trailing space removed
}

TEST_F(TypesetterTest, ClampedNoLimitReturnsTheFullLayout) {
  const std::string text = "uno dos tres cuatro cinco seis";
  const Layout full = clamped(ts, text, std::nullopt, false);
  // A limit of 0 means no limit, not zero lines. A limit equal to or above the line count cuts
  // nothing, so no ellipsis is added either.
  EXPECT_EQ(clamped(ts, text, 0, true), full);
  EXPECT_EQ(clamped(ts, text, static_cast<std::uint32_t>(full.lines.size()), true), full);
  EXPECT_EQ(clamped(ts, text, 99, true), full);
}

TEST_F(TypesetterTest, ClampedFallsBackToTheEllipsisAlone) {
  // Breaking anywhere in a width of 1 pixel, every character is a line: the
  // kept text shrinks to nothing and "…" alone is returned.
  const Layout layout = clamped(ts, "abc def", 1, true, 1, true);
  const Layout alone = clamped(ts, "\u2026", std::nullopt, false, 1, true);
  EXPECT_EQ(layout, alone);
  // Without breaking anywhere "abc…" is one overflowing line, which fits.
  EXPECT_EQ(clamped(ts, "abc def", 1, true, 1).lines[0].text_range, (plat::fonts::ByteRange{0, 6}));
}

TEST_F(TypesetterTest, FontWidthIsSetOnlyBeyondAHundredthOfAPercent) {
  auto with_width = [&](float width) {
    return ts.layout_clamped("Hola", 16, {}, TextAlign::Start, 1.2f, false, {}, 400, {}, false, false, false, 0, 0,
                             false, "", "", width);
  };
  // 100.005 is only 0.005 away from 100, so it must count as the normal width.
  EXPECT_EQ(with_width(100.005f), with_width(100));
}

TEST_F(TypesetterTest, SpansOutsideTheTextAreIgnored) {
  const RunBrush red{1, 0, 0, 1};
  const std::string text = "abcdefghij";
  const Layout plain = ts.layout_spans(text, 16, {0, 0, 0, 1}, 400, 1.2f, false, {}, false, false, {}, {}, TextAlign::Start);
  // An empty range, a reversed one, and one ending at 11 in a text of 10 bytes. The last is
  // dropped whole, not trimmed to 8–10.
  for (ByteSpan bad : {ByteSpan{5, 5}, ByteSpan{7, 3}, ByteSpan{8, 11}}) {
    TextSpan span;
    span.range = bad;
    span.brush = red;
    // The size and the colour both differ from the base style, so a span applied by mistake would
    // make the layouts unequal.
    span.size = 40;
    const std::vector<TextSpan> spans{span};
    EXPECT_EQ(ts.layout_spans(text, 16, {0, 0, 0, 1}, 400, 1.2f, false, {}, false, false, spans, {}, TextAlign::Start),
              plain);
  }
  TextSpan good;
  good.range = {2, 4};
  good.brush = red;
  const std::vector<TextSpan> spans{good};
  const Layout styled =
      ts.layout_spans(text, 16, {0, 0, 0, 1}, 400, 1.2f, false, {}, false, false, spans, {}, TextAlign::Start);
  // The span splits the text into 0–2, 2–4 and 4–10, with the styled piece in the middle.
  ASSERT_EQ(styled.runs.size(), 3u);
  EXPECT_EQ(styled.runs[1].style.brush, to_brush(red));
  EXPECT_EQ(styled.runs[1].text_range, (plat::fonts::ByteRange{2, 4}));
}

TEST_F(TypesetterTest, RunsColourTheirRangesWithoutWrapping) {
  // The second range ends past the 12 bytes of the text, so it is ignored, not cut to fit.
  const std::vector<std::pair<ByteSpan, RunBrush>> runs{{{0, 3}, {1, 0, 0, 1}}, {{4, 99}, {0, 1, 0, 1}}};
  const Layout layout = ts.layout_runs("uno dos tres", 16, {0, 0, 1, 1}, runs, TextAlign::Start, 1.2f, 400, false,
                                       false, {});
  ASSERT_EQ(layout.lines.size(), 1u);
  ASSERT_EQ(layout.runs.size(), 2u);
  EXPECT_EQ(layout.runs[0].style.brush, (plat::fonts::Brush{1, 0, 0, 1}));
  // Everything from byte 3 on keeps the default blue; a trimmed second range would have made "dos
  // tres" green.
  EXPECT_EQ(layout.runs[1].style.brush, (plat::fonts::Brush{0, 0, 1, 1}));
}

}  // namespace
}  // namespace nivora_text
