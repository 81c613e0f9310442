// The layout's shortcuts (one item for a single-style, single-script,
// left-to-right paragraph that one face covers; break opportunities looked up
// only once a line overflows) must give the layouts of the general path, to
// the byte, on labels and on everything that is not a label; measuring a
// stretch of a text, which shapes only what reaches into it, must give the
// advances its layout has there; and levels given with a text are the ones
// its layout places it by.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "fixture.hpp"
#include "plat/fonts/layout.hpp"
#include "plat/base/utf8.hpp"
#include "plat/unicode/bidi.hpp"

namespace nivora_text {
namespace {

namespace prop = plat::fonts::prop;
using plat::fonts::Alignment;
using plat::fonts::LayoutContext;
using plat::fonts::RangedBuilder;

// Same layout, and the same bytes in every glyph list (floats by their bits).
void expect_identical(const Layout& quick, const Layout& general, const std::string& what) {
  EXPECT_EQ(quick, general) << what;
  // Fatal, since the loop below indexes both run lists with one counter.
  ASSERT_EQ(quick.runs.size(), general.runs.size()) << what;
  for (std::size_t r = 0; r < quick.runs.size(); ++r) {
    const auto& a = quick.runs[r].glyphs;
    const auto& b = general.runs[r].glyphs;
    ASSERT_EQ(a.size(), b.size()) << what;
    // memcmp tells 0 from -0, which a float comparison does not. The sizes are known to be equal
    // here, so it stays within both lists, and empty lists are let through first because their
    // data() may be null.
    EXPECT_TRUE(a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0) << what;
  }
}

struct Style {
  const char* name;
  // Takes the text's length in bytes because a style may cover only a part of the text; the others
  // ignore it.
  void (*apply)(RangedBuilder&, std::size_t text_size);
};

const Style kStyles[] = {
    {"label", [](RangedBuilder& b, std::size_t) { b.push_default(prop::FontSize{14}); }},
    {"spaced italic bold",
     [](RangedBuilder& b, std::size_t) {
       b.push_default(prop::FontSize{18});
       b.push_default(prop::Italic{true});
       b.push_default(prop::FontWeight{700});
       b.push_default(prop::LetterSpacing{1.5f});
       b.push_default(prop::WordSpacing{4});
     }},
    {"monospace, break anywhere",
     [](RangedBuilder& b, std::size_t) {
       b.push_default(prop::FontStack{"Liberation Mono"});
       b.push_default(prop::BreakAnywhere{true});
     }},
    {"unknown family falls back",
     [](RangedBuilder& b, std::size_t) { b.push_default(prop::FontStack{"Nowhere, serif"}); }},
    {"features", [](RangedBuilder& b, std::size_t) { b.push_default(prop::Features{"\"liga\" 0, \"tnum\""}); }},
    {"a range of its own",
     [](RangedBuilder& b, std::size_t n) { b.push(prop::FontWeight{700}, {static_cast<std::uint32_t>(n / 3), static_cast<std::uint32_t>(n / 2)}); }},
};

// Single-script Latin labels that can take the one-item shortcut stand beside texts that cannot,
// such as two scripts in a line, Hebrew or emoji. Both kinds have to agree with the general path,
// so a shortcut taken where its conditions do not hold shows as a difference.
const char* const kLabels[] = {
    "",
    "Nivel 3",
    "Partida del dia, jugada numero 100000001",
    "Puntuaci\u00F3n: 1.234 \u00B7 r\u00E9cord",
    "  espacios al principio y al final  ",
    "tab\tseparado",
    "guion\u00ADblando",
    "\u0391\u03B8\u03AE\u03BD\u03B1 \u039C\u03CC\u03C3\u03C7\u03B1",  // Greek
    "\u041F\u0440\u0438\u0432\u0435\u0442, \u043C\u0438\u0440",      // Cyrillic
    "Latin \u0391\u03B8\u03AE\u03BD\u03B1",                          // two scripts
    "e\u0301 y a\u0300",                                             // combining marks
    "\u0531\u0580\u0574\u0565\u0576\u056B\u0561",                    // Armenian: fallback face
    "dos\nl\u00EDneas\r\ny fin\n",
    "\u05E9\u05DC\u05D5\u05DD hola",
    "hola \U0001F600 mundo",
    "\u4F60\u597D",
    "ffi fl \u2026",
    "123 456 789 000",
    "\xFF roto \xE2\x82",
};

// No width means no wrapping, while 0 makes any visible text overflow at once; the values between
// move the point where break opportunities are first needed.
const std::optional<float> kWidths[] = {std::nullopt, 0.0f, 40.0f, 90.0f, 1000.0f};
const Alignment kAlignments[] = {Alignment::Start, Alignment::Center, Alignment::End, Alignment::Justify};

// Holds two layout contexts over one font context, so the shortcuts flag is the only setting in
// which the two builds differ. Both contexts serve all the builds of a test, and a result that
// depended on what an earlier build left behind would also show as a difference.
class LayoutPaths : public ::testing::Test {
 protected:
  void compare(const std::string& text, const Style& style, std::optional<float> width, Alignment align) {
    RangedBuilder builder(text);
    style.apply(builder, text.size());
    // Both builds read the same builder, so the comparison relies on build leaving it as it was.
    const Layout a = quick_.build(fonts_, builder, width, align);
    const Layout b = general_.build(fonts_, builder, width, align);
    expect_identical(a, b,
                     "\"" + text + "\" " + style.name + " width " + (width ? std::to_string(*width) : "none") +
                         " align " + std::to_string(static_cast<int>(align)));
  }

  Typesetter ts_{testing::injected_fonts()};
  // A reference into ts_, so ts_ has to be declared first: members are initialised in declaration
  // order.
  plat::fonts::FontContext& fonts_ = ts_.font_context_mut();
  LayoutContext quick_;
  LayoutContext general_{{.shortcuts = false}};
};

TEST_F(LayoutPaths, ShortcutsGiveTheGeneralPathsLayoutOnACorpus) {
  // 19 labels, 6 styles, 5 widths and 4 alignments make 2280 comparisons.
  for (const char* label : kLabels)
    for (const Style& style : kStyles)
      for (const std::optional<float>& width : kWidths)
        for (Alignment align : kAlignments) compare(label, style, width, align);
}

// Random labels of words that mostly fit their line and sometimes do not.
TEST_F(LayoutPaths, ShortcutsGiveTheGeneralPathsLayoutOnRandomLabels) {
  const char* const words[] = {"hola", "jugada", "n\u00FAmero", "  ", " ", "r\u00E9cord:", "12", "\u00BFqu\u00E9?",
                               "x",    "-",      "muyLargaPalabraSinCortes", "\u00B7", "(", ")", "\u0391\u03B8"};
  // With a constant seed the generator repeats its numbers, so a failing label comes back on the
  // next run.
  std::mt19937 random(45);
  for (int i = 0; i < 300; ++i) {
    std::string text;
    // From 0 to 7 words, joined as they are: spaces come only from the list itself, so words often
    // run together into longer unbreakable ones, and a count of 0 gives an empty label.
    const int count = static_cast<int>(random() % 8);
    for (int w = 0; w < count; ++w) text += words[random() % std::size(words)];
    // One label in three is not wrapped; the rest get a whole width from 0 to 239.
    const std::optional<float> width = random() % 3 == 0 ? std::nullopt : std::optional<float>(random() % 240);
    compare(text, kStyles[random() % std::size(kStyles)], width, kAlignments[random() % std::size(kAlignments)]);
  }
}

TEST_F(LayoutPaths, MeasuringAStretchGivesTheAdvancesOfTheLayoutThere) {
  std::vector<std::string> texts(std::begin(kLabels), std::end(kLabels));
  // Explicit direction controls and Arabic. Arabic letters take their shape from their neighbours,
  // so a stretch measured without its surroundings could get other advances than the layout has.
  texts.insert(texts.end(), {"semilla12 \u202B\u0645\u0631\u062D\u0628\u0627\u202C fin",
                             "\u200F\u2067\u05E9\u05DC\u05D5\u05DD\u2069 abc \u0628\u0627",
                             "\u0645\u0631\u062D\u0628\u0627 \u0645\u0631 12 \u0661\u0662"});
  // Puts both lists in one order, since only the set of advances is compared, not the order they
  // come in. Glyphs that share a cluster are ordered by advance: {3, 8} and {3, 0} become {3, 0},
  // {3, 8} on both sides.
  const auto by_cluster = [](std::vector<plat::fonts::GlyphAdvance> v) {
    std::sort(v.begin(), v.end(), [](const auto& a, const auto& b) {
      return a.cluster != b.cluster ? a.cluster < b.cluster : a.advance < b.advance;
    });
    return v;
  };
  for (const std::string& text : texts) {
    const auto n = static_cast<std::uint32_t>(text.size());
    for (const Style& style : kStyles) {
      RangedBuilder builder(text);
      style.apply(builder, text.size());
      const Layout layout = quick_.build(fonts_, builder, std::nullopt, Alignment::Start);
      // The whole text, its middle third, all but the first and last byte, and a stretch from the
      // middle that can pass the end. For the 7 bytes of "Nivel 3" these are 0-7, 2-4, 1-6 and
      // 3-7; with 6 bytes the last is 3-7, one past the end. An empty text makes the third 1-0,
      // which no cluster can match, so nothing is expected of it.
      for (const plat::fonts::ByteRange range :
           {plat::fonts::ByteRange{0, n}, {n / 3, 2 * n / 3}, {1, n > 0 ? n - 1 : 0}, {n / 2, n / 2 + 4}}) {
        std::vector<plat::fonts::GlyphAdvance> expected;
        for (const auto& run : layout.runs) {
          for (const auto& g : run.glyphs) {
            // A glyph belongs to the stretch when its cluster starts inside it. With clusters at 0
            // and 3, the range 2-4 takes only the one at 3, though it also touches the bytes of
            // the first.
            if (g.cluster >= range.start && g.cluster < range.end) expected.push_back({g.cluster, g.advance});
          }
        }
        EXPECT_EQ(by_cluster(quick_.advances(fonts_, builder, range)), by_cluster(expected))
            << "\"" << text << "\" " << style.name << " [" << range.start << ", " << range.end << ")";
      }
    }
  }
}

// The clusters of a layout's glyphs in visual order, less `from`, and
// their glyphs.
std::vector<std::pair<std::uint32_t, std::uint32_t>> visual(const Layout& layout, std::uint32_t from = 0,
                                                            std::uint32_t to = UINT32_MAX) {
  // Runs, and the glyphs within them, are already stored from left to right, so walking them in
  // order gives the visual order without sorting.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
  for (const auto& run : layout.runs) {
    for (const auto& g : run.glyphs) {
      // Subtracting the start makes clusters of a longer line comparable with those of the same
      // part laid out alone, where they count from 0.
      if (g.cluster >= from && g.cluster < to) out.emplace_back(g.cluster - from, g.id);
    }
  }
  return out;
}

TEST_F(LayoutPaths, GivenLevelsAreTheOnesTheLayoutPlacesTheTextBy) {
  // Takes one level for each character, not for each byte, and one level for the paragraph. The
  // font size matches that of own below, so two results can differ only by where the levels come
  // from.
  const auto with_levels = [&](const std::string& text, std::uint8_t paragraph, const std::string& levels) {
    RangedBuilder builder(text);
    builder.push_default(prop::FontSize{13});
    builder.set_bidi_levels(paragraph, levels);
    return quick_.build(fonts_, builder, std::nullopt, Alignment::Start);
  };
  const auto own = [&](const std::string& text) {
    RangedBuilder builder(text);
    builder.push_default(prop::FontSize{13});
    return quick_.build(fonts_, builder, std::nullopt, Alignment::Start);
  };
  const auto as_bytes = [](const std::vector<std::uint8_t>& levels) { return std::string(levels.begin(), levels.end()); };

  // A text's own levels lay it out as its own resolution does.
  std::vector<std::string> texts(std::begin(kLabels), std::end(kLabels));
  texts.insert(texts.end(), {"semilla12 \u202B\u0645\u0631\u062D\u0628\u0627\u202C fin",
                             "\u200F\u2067\u05E9\u05DC\u05D5\u05DD\u2069 abc \u0628\u0627",
                             "\u0645\u0631\u062D\u0628\u0627 \u0645\u0631 12 (\u0661\u0662) ",
                             "\u05D0 \u202Dabc\u202C \u2067de [f]\u2069  "});
  for (const std::string& text : texts) {
    // Only one paragraph level can be given, while each hard break starts a paragraph that could
    // need another.
    if (text.find_first_of("\r\n") != std::string::npos) continue;  // one paragraph
    const plat::unicode::BidiLevels levels = plat::unicode::bidi_levels(text);
    expect_identical(with_levels(text, levels.paragraph, as_bytes(levels.levels)), own(text), text);
  }

  // A part of a longer line laid out with the line's levels shows the
  // line's glyphs in the line's order, though alone it resolves otherwise.
  const std::string line = "abc \u05D0\u05D1 (12) \u2067\u05D2 xy\u2069 def \u202B\u05D3 1.5\u202C gh";
  const plat::unicode::BidiLevels whole = plat::unicode::bidi_levels(line);
  const std::size_t from = line.find("(12)");
  const std::size_t to = line.find(" gh");
  const std::string part = line.substr(from, to - from);
  // find gives bytes but levels are indexed by character. Before "(12)" lie 9 bytes and 7
  // characters, as the two Hebrew letters take 2 bytes each, so the part's levels start at index
  // 7.
  const std::size_t first = plat::base::count_utf8_chars(line.substr(0, from));
  const std::string part_levels =
      as_bytes({whole.levels.begin() + static_cast<std::ptrdiff_t>(first),
                whole.levels.begin() + static_cast<std::ptrdiff_t>(first + plat::base::count_utf8_chars(part))});
  const auto in_line = visual(own(line), static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(to));
  EXPECT_EQ(visual(with_levels(part, whole.paragraph, part_levels)), in_line);
  // Shows that the given levels make the difference; if the part resolved alike by itself, the
  // match above would prove nothing about them. Glyph ids are compared as well as clusters, so a
  // mirrored bracket counts.
  EXPECT_NE(visual(own(part)), in_line) << "alone, the part resolves otherwise";

  // Other levels: each run at its level, reversed when it is odd; characters
  // without a level at the paragraph's.
  const auto clusters = [](const Layout& layout) {
    std::vector<std::uint32_t> out;
    for (const auto& [cluster, glyph] : visual(layout)) out.push_back(cluster);
    return out;
  };
  // Octal escapes: three characters at level 1 in a paragraph of level 0, which turns Latin
  // letters around.
  const Layout odd = with_levels("abc", 0, "\1\1\1");
  ASSERT_EQ(odd.runs.size(), 1U);
  EXPECT_EQ(odd.runs[0].bidi_level, 1);
  EXPECT_EQ(clusters(odd), (std::vector<std::uint32_t>{2, 1, 0}));
  // Levels for the first two characters only: these swap to 1, 0, while c and d fall to the
  // paragraph's level 0 and stay at 2, 3.
  EXPECT_EQ(clusters(with_levels("abcd", 0, "\1\1")), (std::vector<std::uint32_t>{1, 0, 2, 3}));
  EXPECT_FALSE(with_levels("abc", 1, "").lines.empty());
  // Latin letters alone would make a left-to-right paragraph, so the flag can only come from the
  // level given.
  EXPECT_TRUE(with_levels("abc", 1, "").lines[0].rtl) << "the paragraph's level is the given one";

  // Measured with them, a stretch has the advances of that layout.
  RangedBuilder builder(part);
  builder.push_default(prop::FontSize{13});
  builder.set_bidi_levels(whole.paragraph, part_levels);
  const Layout laid = quick_.build(fonts_, builder, std::nullopt, Alignment::Start);
  std::vector<plat::fonts::GlyphAdvance> expected;
  for (const auto& run : laid.runs) {
    for (const auto& g : run.glyphs) expected.push_back({g.cluster, g.advance});
  }
  auto measured = quick_.advances(fonts_, builder, {0, static_cast<std::uint32_t>(part.size())});
  const auto by_cluster = [](const auto& a, const auto& b) {
    return a.cluster != b.cluster ? a.cluster < b.cluster : a.advance < b.advance;
  };
  std::sort(expected.begin(), expected.end(), by_cluster);
  std::sort(measured.begin(), measured.end(), by_cluster);
  EXPECT_EQ(measured, expected);
}

}  // namespace
}  // namespace nivora_text
