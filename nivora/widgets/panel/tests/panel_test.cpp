// The panel surface: gradient ends, the painter's shapes on edge rectangles
// and styles, and a gallery rendered offscreen through the compositor's
// painter and the rasteriser, compared with a PNG golden.
#include <gtest/gtest.h>

#include <cmath>

#include "nivora_compositor/view/view.hpp"
#include "nivora_widget_panel/nivora_widget_panel.hpp"
#include "nivora_widget_testing/nivora_widget_testing.hpp"
#include "plat/testing/testing.hpp"
#include "plat/geom/bez_path.hpp"
#include "plat/scene/recording.hpp"

namespace {

// Text is measured and drawn with the embedded faces only.
const bool kNoSystemFonts = (plat::testing::use_no_system_fonts(), true);

using plat::testing::kInf;
using plat::testing::kNaN;
using namespace nivora_widget_panel;
using nivora_widget_testing::drawn;
using nivora_widget_testing::Drawn;


// Strength 0 means this style draws the body alone; tests copy it and change single fields. The
// highlight's alpha of 0.5 lets a test tell a multiplied alpha from a replaced one.
const PanelStyle kGame{.base = Color{0.10f, 0.12f, 0.16f, 1}, .highlight = Color{0.9f, 0.8f, 0.3f, 0.5f},
                       .radius = 10, .highlight_strength = 0, .lift = 0.03f};

// Each call records into a fresh scene, so the result holds this panel's draws alone: index 0 is
// the body, index 1 the highlight line if there is one.
std::vector<Drawn> paint(const PanelStyle& style, float x, float y, float w, float h) {
  plat::scene::Scene scene;
  paint_panel(scene, style, x, y, w, h);
  return drawn(scene);
}

// Red, green and blue come from float sums and get a small tolerance; alpha is copied unchanged by
// the style and must match exactly.
void expect_colour_near(const Color& got, const Color& want) {
  EXPECT_NEAR(got.r, want.r, 1e-6);
  EXPECT_NEAR(got.g, want.g, 1e-6);
  EXPECT_NEAR(got.b, want.b, 1e-6);
  EXPECT_EQ(got.a, want.a);
}

// The path a rounded rectangle of this radius has, in the scene's f32 precision.
bool same_shape(const plat::geom::BezPath& got, const plat::geom::Rect& rect, double radius) {
  const plat::geom::BezPath want = plat::geom::to_path(plat::geom::RoundedRect::uniform(rect, radius));
  // The counts must agree before the loop indexes `want` by positions taken from `got`.
  if (got.size() != want.size()) return false;
  for (std::size_t i = 0; i < got.size(); ++i)
    for (int k = 0; k < plat::geom::point_count(got.elements()[i].verb); ++k) {
      const auto a = got.elements()[i].points[k], b = want.elements()[i].points[k];
      // Near 272 neighbouring f32 values lie about 0.00003 apart, so 0.001 absorbs rounding but
      // still catches a wrong radius.
      if (std::fabs(a.x - b.x) > 1e-3 || std::fabs(a.y - b.y) > 1e-3) return false;
    }
  return true;
}

TEST(PanelStyle, GradientEndsAreTheBaseLiftedAndLowered) {
  expect_colour_near(kGame.bg_top(), Color{0.13f, 0.15f, 0.19f, 1});
  expect_colour_near(kGame.bg_bot(), Color{0.07f, 0.09f, 0.13f, 1});
  // Clamped to 0..1; alpha untouched.
  const PanelStyle bright{.base = Color{1, 1, 0.01f, 0.5f}, .lift = 0.2f};
  // 1 + 0.2 is cut to 1, while 0.01 + 0.2 stays at 0.21.
  expect_colour_near(bright.bg_top(), Color{1, 1, 0.21f, 0.5f});
  // 1 - 0.2 gives 0.8, and 0.01 - 0.2 is cut to 0.
  expect_colour_near(bright.bg_bot(), Color{0.8f, 0.8f, 0, 0.5f});
  // No lift, or a lift that is not finite: flat base colour.
  for (float lift : {0.0f, kNaN, kInf, -kInf}) {
    const PanelStyle flat{.base = kGame.base, .lift = lift};
    // Exact equality holds because these lifts all count as 0, and adding 0 leaves the channels as
    // they are.
    EXPECT_EQ(flat.bg_top(), kGame.base) << lift;
    EXPECT_EQ(flat.bg_bot(), kGame.base) << lift;
  }
}

TEST(PanelPainter, FillsARoundedBodyWithAVerticalGradient) {
  const auto d = paint(kGame, 20, 30, 252, 100);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_FALSE(d[0].stroke);
  // Rect takes edges, not sizes: 20 + 252 = 272 and 30 + 100 = 130.
  EXPECT_TRUE(same_shape(d[0].path, {20, 30, 272, 130}, 10));
  ASSERT_TRUE(d[0].gradient);
  const auto& linear = std::get<plat::scene::LinearGradient>(d[0].gradient->kind);
  EXPECT_EQ(linear.start, (plat::geom::Point{20, 30}));
  EXPECT_EQ(linear.end, (plat::geom::Point{20, 130}));
  ASSERT_EQ(d[0].gradient->stops.size(), 2u);
  EXPECT_EQ(d[0].gradient->stops[0].offset, 0.0f);
  EXPECT_EQ(d[0].gradient->stops[0].color, kGame.bg_top());
  EXPECT_EQ(d[0].gradient->stops[1].offset, 1.0f);
  EXPECT_EQ(d[0].gradient->stops[1].color, kGame.bg_bot());
}

TEST(PanelPainter, RadiusIsCappedAtHalfTheShorterSide) {
  struct Case {
    double radius;
    double want;
  };
  // On a 200 x 40 panel the cap is 20. A negative radius counts by its absolute value, so -8 gives
  // 8, and NaN falls back to the cap.
  const Case cases[] = {{10, 10}, {500, 20}, {-8, 8}, {std::nan(""), 20}, {0, 0}};
  for (const Case& c : cases) {
    PanelStyle s = kGame;
    s.radius = c.radius;
    const auto d = paint(s, 0, 0, 200, 40);
    ASSERT_EQ(d.size(), 1u) << c.radius;
    EXPECT_TRUE(same_shape(d[0].path, {0, 0, 200, 40}, c.want)) << c.radius;
  }
}

TEST(PanelPainter, EmptyOrNonFiniteRectanglesDrawNothing) {
  const float rects[][4] = {{0, 0, 0, 50}, {0, 0, 50, 0}, {0, 0, -5, 50}, {0, 0, 50, -1}, {kNaN, 0, 50, 50},
                            {0, kInf, 50, 50}, {0, 0, kNaN, 50}, {0, 0, 50, kInf}};
  PanelStyle lit = kGame;
  // With the line switched on, an empty result shows that the early return holds back both the
  // body and the highlight.
  lit.highlight_strength = 1;
  for (const auto& r : rects) EXPECT_TRUE(paint(lit, r[0], r[1], r[2], r[3]).empty()) << r[0] << " " << r[2];
}

TEST(PanelPainter, HighlightLineOnlyWithStrengthAndRoom) {
  PanelStyle s = kGame;
  s.highlight_strength = 0.5f;
  const auto d = paint(s, 10, 20, 100, 60);
  ASSERT_EQ(d.size(), 2u);
  // The line leaves out the corners: from 10 + 10 = 20 to 10 + 100 - 10 = 100, one pixel high from
  // the top edge at 20.
  EXPECT_EQ(d[1].bounds, (plat::geom::Rect{20, 20, 100, 21}));
  ASSERT_TRUE(d[1].colour);
  // 0.25 is the highlight's own alpha 0.5 times the strength 0.5.
  EXPECT_EQ(*d[1].colour, s.highlight.with_alpha(0.25f));
  // No line: strength 0 (the game's), negative or NaN; or a panel no wider than 2 × radius + 4.
  for (float strength : {0.0f, -1.0f, kNaN}) {
    s.highlight_strength = strength;
    EXPECT_EQ(paint(s, 10, 20, 100, 60).size(), 1u) << strength;
  }
  s.highlight_strength = 1;
  // The limit is 2 x 10 + 4 = 24 and the comparison is strict, so 24 draws no line and 24.5 does.
  EXPECT_EQ(paint(s, 10, 20, 24, 60).size(), 1u);
  EXPECT_EQ(paint(s, 10, 20, 24.5f, 60).size(), 2u);
  // A NaN radius drops the line but keeps the body, whose radius becomes half the shorter side,
  // here 30.
  s.radius = std::nan("");
  EXPECT_EQ(paint(s, 10, 20, 100, 60).size(), 1u);
  // A huge strength saturates the alpha.
  s.radius = 10;
  s.highlight_strength = 1e30f;
  EXPECT_EQ(paint(s, 10, 20, 100, 60)[1].colour->a, 1.0f);
}

TEST(PanelPainter, ThePainterDrawsIntoTheNodesRectangle) {
  namespace fg = plat::flexgrid;
  using V = nivora_compositor::view::View<int>;
  // Node 1 is the absolutely placed child inside a root that fills the 300 x 200 window.
  nivora_widget_testing::Montaje m(
      V{}.size(fg::percent(100), fg::percent(100))
          .child(V{}.absolute(30, 40).size(fg::px(120), fg::px(80)).paint_with(panel_signature_painter(kGame))),
      300, 200);
  plat::scene::Scene scene;
  // The painter is called by hand with the rectangle expected for the node; the last check
  // confirms that layout really gives the node that rectangle, so both halves are needed.
  m.node(1).painter(scene, nivora_widget_testing::typesetter(), 30, 40, 120, 80);
  const auto d = drawn(scene);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].bounds, (plat::geom::Rect{30, 40, 150, 120}));
  EXPECT_EQ(m.rect(1), (nivora_layout::Rect{30, 40, 120, 80}));
}

// Five styles side by side: plain, strong lift, highlight line, pill and white. A change to the
// painted result of one of them alters the shared image.
TEST(PanelGallery, MatchesTheGolden) {
  namespace fg = plat::flexgrid;
  using V = nivora_compositor::view::View<int>;
  PanelStyle lifted = kGame;
  lifted.lift = 0.15f;
  PanelStyle lit = kGame;
  lit.highlight_strength = 1;
  lit.highlight = Color{1, 0.85f, 0.4f, 1};
  PanelStyle pill = kGame;
  // Far above half of the 70 px height, so the radius is capped at 35 and the ends become half
  // circles.
  pill.radius = 400;
  pill.base = Color{0.2f, 0.3f, 0.5f, 1};
  pill.lift = 0.1f;
  PanelStyle white = kGame;
  white.base = Color{1, 1, 1, 1};
  // The top is already at 1 and stays there, so the lift shows only as a darker bottom of 0.8.
  white.lift = 0.2f;
  std::vector<V> panels;
  for (const PanelStyle& s : {kGame, lifted, lit, pill, white})
    panels.push_back(V{}.size(fg::px(100), fg::px(70)).paint_with(panel_signature_painter(s)));
  // Padding and panel height fill the 90 px exactly (10 + 70 + 10). Across, five panels, four gaps
  // and the padding take 500 + 40 + 20 = 560 of the 570 px. Changing a size here changes the
  // image, so the golden has to follow.
  nivora_widget_testing::Montaje m(
      V{}.row().size(fg::percent(100), fg::percent(100)).padding(10).gap(10, 0).children(std::move(panels)), 570, 90);
  // The mid-grey backdrop keeps the edges of both the dark and the white panels visible in the
  // image.
  const auto image = m.render(570, 90, Color{0.5f, 0.5f, 0.52f, 1});
  EXPECT_EQ(nivora_widget_testing::check_png_golden(plat::testing::library_source_dir() / "tests" / "golden", "panels", image), "");
}

}  // namespace
