// Badges laid out for real: pill widths and texts, the count's accessible
// label, the dot's size in a crowded row, the two painters, and a gallery of
// every kind rendered offscreen and compared with a PNG golden.
#include <gtest/gtest.h>

#include <cmath>

#include "nivora_text/measure.hpp"
#include "nivora_widget_badge/nivora_widget_badge.hpp"
#include "nivora_widget_testing/nivora_widget_testing.hpp"
#include "plat/testing/testing.hpp"

namespace {

// Text is measured and drawn with the embedded faces only.
const bool kNoSystemFonts = (plat::testing::use_no_system_fonts(), true);

using plat::testing::kNaN;
using namespace nivora_widget_badge;
using nivora_compositor::view::SemanticRole;
using nivora_widget_testing::drawn;
using nivora_widget_testing::Montaje;
using nivora_widget_testing::MountedNode;
namespace fg = plat::flexgrid;
using V = View<int>;


// The badge alone in a row at the top-left of a 200 × 40 window.
Montaje alone(V badge) { return Montaje(V{}.row().size(fg::px(200), fg::px(40)).child(std::move(badge)), 200, 40); }

TEST(BadgeKind, ColoursAreTheTableBytesOver255) {
  // Exact equality holds only if from_rgba8 divides each byte by 255 in float and sets alpha to 1.
  EXPECT_EQ(badge_colour(BadgeKind::Blue), (Color{60 / 255.0f, 130 / 255.0f, 220 / 255.0f, 1}));
  EXPECT_NEAR(badge_colour(BadgeKind::Blue).r, 0.235294f, 1e-6);
  EXPECT_EQ(badge_colour(BadgeKind::Green), Color::from_rgba8(70, 180, 110));
  EXPECT_EQ(badge_colour(BadgeKind::Amber), Color::from_rgba8(220, 160, 40));
  EXPECT_EQ(badge_colour(BadgeKind::Red), Color::from_rgba8(220, 80, 80));
  EXPECT_EQ(badge_colour(BadgeKind::Grey), Color::from_rgba8(120, 130, 150));
  // Pins the last enumerator's number, so inserting a kind before Grey fails here.
  EXPECT_EQ(static_cast<int>(BadgeKind::Grey), 4);
}

TEST(CountBadge, TextWidthAndLabel) {
  // One digit is 1 × 6.5 + 10 = 16.5: the formula wins over the 16 minimum,
  // which no count reaches.
  struct Case {
    std::uint32_t count;
    const char* text;
    float width;
    const char* label;
  };
  // The cases step over each change of form: one digit, two digits, then the cap at 100. From
  // there the text and width stop growing while the label keeps the full number, up to the largest
  // 32-bit value.
  const Case cases[] = {{0, "0", 16.5f, "0"},       {7, "7", 16.5f, "7"},       {99, "99", 23, "99"},
                        {100, "99+", 29.5f, "100"}, {4294967295u, "99+", 29.5f, "4294967295"}};
  for (const Case& c : cases) {
    EXPECT_EQ(count_text(c.count), c.text);
    Montaje m = alone(count_badge_view<int>(c.count, BadgeKind::Red));
    // Node 0 is the surrounding row, so the badge is node 1.
    const MountedNode& n = m.node(1);
    EXPECT_EQ(n.text->text, c.text);
    EXPECT_EQ(n.text->size, 10);
    EXPECT_EQ(n.text->colour, kBadgeText);
    // 16.5 is laid out as 17 and 29.5 as 30, since std::round takes halves away from zero.
    EXPECT_EQ(m.rect(1).w, std::round(c.width)) << c.count;  // the layout rounds to pixels
    EXPECT_EQ(m.rect(1).h, 16);
    // Exact comparison works because multiples of 6.5 and the added 10 have no rounding error in a
    // float.
    EXPECT_EQ(count_width(c.count), c.width);
    EXPECT_EQ(n.semantics->role, SemanticRole::Status);
    EXPECT_EQ(*n.semantics->label, c.label);
    EXPECT_EQ(n.radius, 8);
    EXPECT_EQ(n.background, badge_colour(BadgeKind::Red));
  }
}

TEST(TextBadge, WidthFollowsTheMeasuredText) {
  // With no text the 14 px allowance alone falls short of the minimum, so the pill is 18 wide.
  Montaje empty = alone(SelectBadge{SelectBadge::Text{"", BadgeKind::Green}}.view<int>());
  EXPECT_EQ(empty.rect(1).w, 18);
  EXPECT_EQ(text_pill_width(""), 18);
  const float want = nivora_text::text_width("Nuevo", 10) + 14;
  // Makes sure the sample word is past the minimum; otherwise the checks below would pass on the
  // 18 px floor without using the measured width.
  EXPECT_GT(want, 18);
  EXPECT_EQ(text_pill_width("Nuevo"), want);
  Montaje m = alone(SelectBadge{SelectBadge::Text{"Nuevo", BadgeKind::Green}}.view<int>());
  // Layout rounds to whole pixels, which can move the width by up to half a pixel.
  EXPECT_NEAR(m.rect(1).w, want, 0.5f);
  EXPECT_EQ(m.rect(1).h, 16);
  EXPECT_EQ(m.node(1).radius, 4);
  EXPECT_EQ(m.node(1).text->text, "Nuevo");
}

TEST(DotBadge, KeepsItsSizeInACrowdedRow) {
  // The sibling and the dot ask for 40 + 8 = 48 px in a 30 px row that is also only 6 px high. The
  // dot is node 2, after the row and the sibling, and its shrink(0) and minimum size must hold
  // both sides at 8.
  Montaje m(V{}.row().size(fg::px(30), fg::px(6)).children(V{}.size(fg::px(40), fg::px(6)),
                                                          SelectBadge{SelectBadge::Dot{BadgeKind::Amber}}.view<int>()),
            30, 6);
  EXPECT_EQ(m.rect(2).w, 8);
  EXPECT_EQ(m.rect(2).h, 8);
  EXPECT_EQ(m.node(2).radius, 4);
  EXPECT_EQ(m.node(2).background, badge_colour(BadgeKind::Amber));
}

TEST(BadgePainters, GlossAndHighlightShapes) {
  plat::scene::Scene scene;
  // The box spans x from 10 to 33 and y from 20 to 36. The gradient ends at half the height, 20 +
  // 8 = 28.
  paint_count_gloss(scene, 10, 20, 23, 16);
  paint_dot_highlight(scene, 50, 60, 8, 8);
  const auto d = drawn(scene);
  // Stops the test here on a wrong count, because the checks below index both shapes in the order
  // they were painted.
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].bounds, (plat::geom::Rect{10, 20, 33, 36}));
  // Must hold before the gradient is dereferenced on the next line.
  ASSERT_TRUE(d[0].gradient);
  const auto& g = std::get<plat::scene::LinearGradient>(d[0].gradient->kind);
  EXPECT_EQ(g.start, (plat::geom::Point{10, 20}));
  EXPECT_EQ(g.end, (plat::geom::Point{10, 28}));
  EXPECT_EQ(d[0].gradient->stops[0].color, (Color{1, 1, 1, 35 / 255.0f}));
  EXPECT_EQ(d[0].gradient->stops[1].color, (Color{1, 1, 1, 0}));
  // Circle of radius max(0.18 × 8, 1) = 1.44 around (54, 62.64).
  EXPECT_NEAR(d[1].bounds.x0, 54 - 1.44, 1e-4);
  EXPECT_NEAR(d[1].bounds.x1, 54 + 1.44, 1e-4);
  EXPECT_NEAR(d[1].bounds.y0, 62.64 - 1.44, 1e-4);
  EXPECT_EQ(*d[1].colour, (Color{1, 1, 1, 90 / 255.0f}));
  // A tiny dot still gets a 1 px highlight.
  plat::scene::Scene small;
  // 0.18 × 2 = 0.36 is below the minimum, so the radius becomes 1 and the circle is 2 px wide, as
  // wide as the dot itself.
  paint_dot_highlight(small, 0, 0, 2, 2);
  EXPECT_NEAR(drawn(small)[0].bounds.width(), 2, 1e-4);
}

TEST(BadgePainters, NothingForEmptyOrNonFiniteRectangles) {
  // Each rectangle breaks one condition of the guard: zero width, zero height, negative width, NaN
  // position, NaN height.
  const float rects[][4] = {{0, 0, 0, 16}, {0, 0, 16, 0}, {0, 0, -1, 16}, {kNaN, 0, 16, 16}, {0, 0, 16, kNaN}};
  for (const auto& r : rects) {
    // A new scene for each rectangle keeps a shape drawn for one case from failing the later ones.
    // Both painters share it, so neither may add anything.
    plat::scene::Scene scene;
    paint_count_gloss(scene, r[0], r[1], r[2], r[3]);
    paint_dot_highlight(scene, r[0], r[1], r[2], r[3]);
    EXPECT_TRUE(scene.is_empty()) << r[2] << " " << r[3];
  }
}

TEST(BadgeGallery, MatchesTheGolden) {
  // The three arrays are read with the same index, one entry per gallery row. Reordering any of
  // them changes the picture and needs a new golden.
  const BadgeKind kinds[] = {BadgeKind::Blue, BadgeKind::Green, BadgeKind::Amber, BadgeKind::Red, BadgeKind::Grey};
  std::vector<V> rows;
  const char* words[] = {"Nuevo", "Listo", "Beta", "Error", ""};
  // Covers one digit, two digits and the first count that is capped.
  const std::uint32_t counts[] = {0, 7, 42, 99, 100};
  for (int k = 0; k < 5; ++k) {
    // Each row is 22 px high, leaving 3 px above and below a 16 px pill. Centring also lines up
    // the 8 px dot with the pills.
    rows.push_back(V{}.row()
                       .size(fg::percent(100), fg::px(22))
                       .gap(8, 0)
                       .align_items(fg::AlignItems::Center)
                       .children(SelectBadge{SelectBadge::Text{words[k], kinds[k]}}.view<int>(),
                                 SelectBadge{SelectBadge::Count{counts[k], kinds[k]}}.view<int>(),
                                 SelectBadge{SelectBadge::Dot{kinds[k]}}.view<int>()));
  }
  // The window fits the rows exactly in height: 5 × 22 + 2 × 6 = 122. Adding a row means enlarging
  // it here and in the render call.
  Montaje m(V{}.column().size(fg::percent(100), fg::percent(100)).padding(6).children(std::move(rows)), 130, 122);
  // The opaque dark backdrop gives the antialiased edges a fixed colour to blend with, so it is
  // part of the golden.
  const auto image = m.render(130, 122, Color{0.12f, 0.13f, 0.16f, 1});
  EXPECT_EQ(nivora_widget_testing::check_png_golden(plat::testing::library_source_dir() / "tests" / "golden", "badges", image), "");
}

}  // namespace
