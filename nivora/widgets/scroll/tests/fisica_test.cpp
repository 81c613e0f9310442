// Scroll physics against its closed forms and worked examples, with the
// inputs a scroll view can produce by accident (NaN, negative spans, inverted
// ranges).
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "nivora_widget_scroll/nivora_widget_scroll.hpp"
#include "plat/testing/constants.hpp"

namespace {

using namespace nivora_widget_scroll;
using plat::testing::kInf;
using plat::testing::kNaN;


TEST(Fling, MatchesTheIntegralOfTheDecayingVelocity) {
  struct Case {
    float v, dt, friction;
    float velocity, distance;
  };
  const Case cases[] = {
      {100, 0.5f, 1, 100, 50},                                   // no friction: v × dt
      {100, 1, 0.5f, 50, static_cast<float>(100 * -0.5 / std::log(0.5))},  // ≈ 72.13
      {-300, 2, 0.25f, -300 * 0.0625f, static_cast<float>(-300 * (0.0625 - 1) / std::log(0.25))},
      {100, 0, 0.5f, 100, 0},
      {100, -1, 0.5f, 100, 0},    // negative step: nothing moves
      {100, -1, 1, 100, 0},       // also without friction
      {100, kNaN, 0.5f, 100, 0},  // unknown step
      {100, 1, 2, 100, 100},      // friction above 1 is 1
  };
  for (const Case& c : cases) {
    const FlingStep s = fling_step(c.v, c.dt, c.friction);
    EXPECT_NEAR(s.velocity, c.velocity, 1e-3) << c.v << " " << c.dt << " " << c.friction;
    EXPECT_NEAR(s.distance, c.distance, 1e-3) << c.v << " " << c.dt << " " << c.friction;
  }
  EXPECT_NEAR(fling_step(1, 1, 0.5f).distance, 0.7213f, 1e-4);
  // Friction 0 or NaN is the strongest friction, 1e-6: finite results.
  for (float f : {0.0f, -3.0f, kNaN}) {
    const FlingStep s = fling_step(100, 1, f);
    EXPECT_NEAR(s.velocity, 1e-4, 1e-6);
    EXPECT_TRUE(std::isfinite(s.distance));
    EXPECT_NEAR(s.distance, 100 * (1e-6 - 1) / std::log(1e-6), 1e-3);
  }
}

TEST(Fling, StepsComposeLikeOneLongStep) {
  FlingStep a = fling_step(240, 0.25f, 0.1f);
  FlingStep b = fling_step(a.velocity, 0.25f, 0.1f);
  FlingStep whole = fling_step(240, 0.5f, 0.1f);
  EXPECT_NEAR(b.velocity, whole.velocity, 1e-3);
  EXPECT_NEAR(a.distance + b.distance, whole.distance, 1e-3);
}

TEST(ClampOffset, StaysInTheScrollRange) {
  struct Case {
    float offset, content, viewport, want;
  };
  const Case cases[] = {{-5, 1000, 100, 0},  {450, 1000, 100, 450}, {950, 1000, 100, 900},
                        {50, 80, 100, 0},     {kNaN, 1000, 100, 0},  {kInf, 1000, 100, 900},
                        {50, kNaN, 100, 0}};
  for (const Case& c : cases) EXPECT_EQ(clamp_offset(c.offset, c.content, c.viewport), c.want) << c.offset;
}

TEST(PullProgress, IsAClampedRatio) {
  EXPECT_EQ(pull_progress(30, 60), 0.5f);
  EXPECT_EQ(pull_progress(90, 60), 1.0f);
  EXPECT_EQ(pull_progress(-10, 60), 0.0f);
  EXPECT_EQ(pull_progress(30, 0), 0.0f);
  EXPECT_EQ(pull_progress(30, -5), 0.0f);
  EXPECT_EQ(pull_progress(30, kNaN), 0.0f);
  EXPECT_EQ(pull_progress(kNaN, 60), 0.0f);
}

TEST(ThumbGeometry, WorkedExamples) {
  struct Case {
    float offset, content, viewport;
    ThumbGeometry want;
  };
  const Case cases[] = {
      {450, 1000, 100, {28, 36, 12.5f}},   // 10 px would be below the minimum
      {0, 1000, 100, {28, 0, 12.5f}},
      {5000, 1000, 100, {28, 72, 12.5f}},  // past the end: at the end of the travel
      {-20, 1000, 100, {28, 0, 12.5f}},
      {100, 400, 200, {100, 50, 2}},       // half visible: half-length thumb
      {0, 0, 100, {100, 0, 0}},             // nothing to scroll
      {0, 80, 100, {100, 0, 0}},
      {0, 1000, 20, {20, 0, 0}},            // viewport shorter than the minimum: no travel
      {kNaN, 1000, 100, {28, 0, 12.5f}},
  };
  for (const Case& c : cases) {
    const ThumbGeometry g = thumb_geometry(c.offset, c.content, c.viewport);
    EXPECT_FLOAT_EQ(g.length, c.want.length) << c.offset << " " << c.content << " " << c.viewport;
    EXPECT_FLOAT_EQ(g.position, c.want.position) << c.offset << " " << c.content << " " << c.viewport;
    EXPECT_FLOAT_EQ(g.ratio, c.want.ratio) << c.offset << " " << c.content << " " << c.viewport;
  }
}

TEST(ThumbGeometry, DraggingByTheRatioScrollsTheContentAlong) {
  // Invariant: for any offset in range, position × ratio = offset.
  for (float offset : {0.0f, 10.0f, 333.0f, 900.0f}) {
    const ThumbGeometry g = thumb_geometry(offset, 1000, 100);
    EXPECT_NEAR(g.position * g.ratio, offset, 1e-3);
  }
}

TEST(CollapsingHeader, HeightAndFraction) {
  struct Case {
    float offset, expanded, minimum, height, fraction;
  };
  const Case cases[] = {
      {0, 200, 60, 200, 0},     {70, 200, 60, 130, 0.5f}, {140, 200, 60, 60, 1},
      {500, 200, 60, 60, 1},    {-30, 200, 60, 200, 0},   {kNaN, 200, 60, 200, 0},
      {10, 60, 60, 60, 1},      // nothing to collapse
      {10, 40, 60, 60, 1},      // expanded below the minimum: the minimum, no fault
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(collapsed_height(c.offset, c.expanded, c.minimum), c.height) << c.offset << " " << c.expanded;
    EXPECT_FLOAT_EQ(collapse_fraction(c.offset, c.expanded, c.minimum), c.fraction) << c.offset << " " << c.expanded;
  }
}

TEST(AutohideAlpha, HoldsThenFadesOverFourTenths) {
  struct Case {
    float seconds, alpha;
  };
  const Case cases[] = {{0, 1}, {-3, 1}, {1.2f, 1}, {1.4f, 0.5f}, {1.6f, 0}, {10, 0}, {kNaN, 0}, {kInf, 0}};
  for (const Case& c : cases) EXPECT_NEAR(thumb_autohide_alpha(c.seconds), c.alpha, 1e-5) << c.seconds;
}

TEST(Approach, MovesByTheRateAndSnapsWithinHalfAPixel) {
  EXPECT_EQ(approach(0, 10, 0.96f), 10);
  EXPECT_EQ(approach(0, 10, 0.5f), 5);
  EXPECT_EQ(approach(0, 10, 3), 10);      // rate above 1 is 1
  EXPECT_EQ(approach(0, 10, -1), 0);      // below 0 is 0
  EXPECT_EQ(approach(0, 10, kNaN), 0);    // unknown rate: no move
  EXPECT_EQ(approach(9.7f, 10, 0), 10);   // already within half a pixel
  EXPECT_EQ(approach(10, -10, 0.25f), 5);
}

TEST(VisibleCells, CopiesShareOneNonNegativeValue) {
  AltoVisible alto;
  EXPECT_EQ(alto.px(), 0);
  AltoVisible copia = alto;
  copia.escribir(240);
  EXPECT_EQ(alto.px(), 240);
  for (float bad : {-3.0f, kNaN}) {
    copia.escribir(bad);
    EXPECT_EQ(alto.px(), 0) << bad;
  }
  TamanoVisible tam;
  EXPECT_EQ(tam.px(), (std::pair{0.0f, 0.0f}));
  TamanoVisible otro = tam;
  std::thread([otro] { otro.escribir(300, kNaN); }).join();
  EXPECT_EQ(tam.px(), (std::pair{300.0f, 0.0f}));
}

TEST(ScrollPalette, Defaults) {
  const ScrollPalette p = ScrollPalette::by_default();
  EXPECT_EQ(p.track, plat::scene::Color::from_rgba8(18, 22, 30));
  EXPECT_EQ(p.thumb, plat::scene::Color::from_rgba8(46, 54, 70));
  EXPECT_EQ(p.thumb_active, plat::scene::Color::from_rgba8(110, 140, 220));
  EXPECT_EQ(p.thumb_active.b, 220 / 255.0f);
  EXPECT_EQ(p.bar_width, 10.0f);
  EXPECT_EQ(p.min_thumb, 48.0f);
  EXPECT_EQ(p.idle_alpha, 0.55f);
}

}  // namespace
