// Ripples with injected instants: the radius and alpha table of a press,
// order, clipping, splashes whose node comes and goes, and bad sizes.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

#include "nivora_compositor/ripple/ripple.hpp"
#include "plat/scene/replay.hpp"
#include "support.hpp"

namespace {

using namespace std::chrono_literals;
using nivora_compositor::anim::ease_out_cubic;
using nivora_compositor::ripple::Instant;
using nivora_compositor::ripple::RippleRegistry;
using nivora_compositor::view::Color;
using nivora_compositor::view::RippleSpec;
using plat::scene::Scene;
using R = nivora_layout::Rect;

// Alpha is 0.8 and not 1, so the expected alphas below show that the fade multiplies the ink's own
// alpha and does not replace it.
constexpr Color kInk{0.2f, 0.4f, 0.6f, 0.8f};
constexpr Color kOther{1, 0, 0, 1};

// Instants count from a default-constructed Instant, so no clock is read and each frame time is
// exact.
Instant at(std::chrono::milliseconds ms) { return Instant{} + ms; }

// One drawn circle: centre, radius (from its bounding box) and colour.
struct Circle {
  double cx, cy, radius;
  Color colour;
};

// Replays the scene and keeps only its draw commands, so the clip layer around a splash adds no
// entry. Each draw must be a path with a plain colour, as std::get throws on anything else.
// Coordinates are those of the path itself; the draw's transform is not applied.
std::vector<Circle> circles(const Scene& scene) {
  std::vector<Circle> out;
  (void)plat::scene::replay(scene.encoding(), [&](const plat::scene::Command& c) {
    const auto* draw = std::get_if<plat::scene::DrawCommand>(&c);
    if (!draw) return;
    const auto box = std::get<plat::scene::PathRef>(draw->geometry).to_bez_path().bounding_box();
    // Half the box's width serves as the radius, which holds only while the path is a circle.
    out.push_back({(box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2, (box.x1 - box.x0) / 2, std::get<Color>(draw->paint)});
  });
  return out;
}

class Ripples : public ::testing::Test {
 protected:
  RippleRegistry registry;
  compositor_test::TreeBuilder tree;
  Scene scene;

  // A root with one 100 × 40 button at (10, 20) with ripple key 5.
  void button(R rect = R{10, 20, 100, 40}, double radius = 0) {
    tree.open(R{0, 0, 500, 500});
    // n points into the tree's node vector, so it is good only until another node is added;
    // close() adds none.
    auto& n = tree.leaf(rect);
    n.rare.make().ripple = RippleSpec{kInk, 5, 400ms};
    n.radius = radius;
    tree.close();
  }
  // Resets the scene first, so that circles() sees this frame alone, while the registry keeps its
  // splashes from call to call. The result tells whether a splash is still running, even when
  // nothing was drawn.
  bool paint(std::chrono::milliseconds ms) {
    scene.reset();
    return registry.paint(scene, tree.mounted, tree.layout, at(ms));
  }
};

TEST_F(Ripples, PressAtTheCentreTable) {
  button();
  // The press point is relative to the node: (50, 20) in a node at (10, 20) gives the centre (60,
  // 40) expected below.
  registry.trigger(5, 50, 20, kInk, 400ms, at(0ms));
  // Distance from the press to the farthest corner, here the same for all four because the press
  // is at the centre.
  const double reach = std::sqrt(50.0 * 50 + 20 * 20);  // 53.85
  struct Case {
    std::chrono::milliseconds ms;
    double radius;  // 0: nothing drawn
    float alpha;
    bool running;
  };
  // At 200 ms progress is 200 / 400 = 0.5, so the eased value is 1 - 0.5³ = 0.875 and the radius
  // 0.875 × 53.85 ≈ 47.12. Alpha falls linearly instead: 0.8 × 0.5 = 0.4.
  const std::vector<Case> table = {
      {0ms, 0, 0, true},  // radius 0 draws nothing
      {100ms, ease_out_cubic(0.25f) * reach, kInk.a * 0.75f, true},
      {200ms, 0.875 * reach, kInk.a * 0.5f, true},  // ≈ 47.1 px at half the alpha
      {399ms, ease_out_cubic(399 / 400.0f) * reach, kInk.a * (1 - 399 / 400.0f), true},
      {400ms, 0, 0, false},
  };
  // The rows share one splash and must run in time order: the 400 ms row removes it, which the
  // check of splashes() after the loop relies on.
  for (const Case& c : table) {
    EXPECT_EQ(paint(c.ms), c.running) << c.ms.count();
    const auto drawn = circles(scene);
    if (c.radius == 0) {
      EXPECT_TRUE(drawn.empty()) << c.ms.count();
      continue;
    }
    ASSERT_EQ(drawn.size(), 1u) << c.ms.count();
    EXPECT_NEAR(drawn[0].cx, 60, 1e-3);
    EXPECT_NEAR(drawn[0].cy, 40, 1e-3);
    EXPECT_NEAR(drawn[0].radius, c.radius, 1e-3) << c.ms.count();
    EXPECT_NEAR(drawn[0].colour.a, c.alpha, 1e-6) << c.ms.count();
    EXPECT_FLOAT_EQ(drawn[0].colour.b, kInk.b);
  }
  EXPECT_NEAR(0.875 * reach, 47.12, 0.01);
  EXPECT_TRUE(registry.splashes().empty());
}

TEST_F(Ripples, ClippedToTheNodesRoundedRectangle) {
  button(R{10, 20, 100, 40}, 8);
  registry.trigger(5, 0, 0, kInk, 400ms, at(0ms));
  paint(200ms);
  const std::string dump = compositor_test::dump(scene);
  // rfind with position 0 tests for a prefix. The clip path starts at M18,20 because the top edge
  // begins one corner radius in from the left: 10 + 8 = 18.
  ASSERT_EQ(dump.rfind("layer mix0/compose3 alpha=1 xf=id clip=M18,20 ", 0), 0u) << dump;
  // The two leading spaces show that the fill lies inside the layer. The fade is in the fill's
  // alpha, 0.8 halved to 0.4, while the layer stays at alpha=1.
  EXPECT_NE(dump.find("\n  fill xf=id rgba(0.2,0.4,0.6,0.4) "), std::string::npos) << dump;
  EXPECT_EQ(dump.substr(dump.size() - 4), "end\n");
}

TEST_F(Ripples, CornerPressReachesTheOppositeCorner) {
  button();
  // A press at the node's origin has its farthest corner at (100, 40), so the full radius is about
  // 107.7 and the one at half time about 94.24.
  registry.trigger(5, 0, 0, kInk, 400ms, at(0ms));
  paint(200ms);
  const auto drawn = circles(scene);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_NEAR(drawn[0].cx, 10, 1e-3);
  EXPECT_NEAR(drawn[0].radius, 0.875 * std::hypot(100.0, 40.0), 1e-3);
}

TEST_F(Ripples, TwoPressesDrawInTheOrderStarted) {
  button();
  registry.trigger(5, 10, 10, kInk, 400ms, at(0ms));
  // Starts 50 ms after the first, so it ends at 450 ms. That leaves 400 to 450 ms, where the frame
  // at 420 ms falls, with only this splash alive.
  registry.trigger(5, 90, 30, kOther, 400ms, at(50ms));
  EXPECT_TRUE(paint(100ms));
  const auto drawn = circles(scene);
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_FLOAT_EQ(drawn[0].colour.r, kInk.r);
  EXPECT_FLOAT_EQ(drawn[1].colour.r, kOther.r);
  // The first ends first; the second keeps running alone.
  EXPECT_TRUE(paint(420ms));
  EXPECT_EQ(registry.splashes().size(), 1u);
}

TEST_F(Ripples, SplashOutlivesItsNodeAndFindsItAgain) {
  // Triggered while the tree is still empty: a splash is tied to a key, and its node is looked up
  // again at each paint.
  registry.trigger(5, 50, 20, kInk, 400ms, at(0ms));
  EXPECT_TRUE(paint(100ms)) << "no node with key 5: invisible but running";
  EXPECT_TRUE(scene.is_empty());
  button(R{200, 200, 100, 40});
  EXPECT_TRUE(paint(200ms));
  const auto drawn = circles(scene);
  ASSERT_EQ(drawn.size(), 1u);
  // The centre follows the node's present rectangle: 200 + 50 = 250.
  EXPECT_NEAR(drawn[0].cx, 250, 1e-3);
  EXPECT_FALSE(paint(400ms));
  EXPECT_TRUE(scene.is_empty());
}

TEST_F(Ripples, BadSizesAndPointsDrawNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    R rect;
    float px, py;
  };
  // Empty and negative sizes, a NaN position, and NaN or infinite press points. Each must suppress
  // the drawing without ending the splash, which is why paint still returns true.
  for (const Case& c : {Case{R{10, 20, 0, 40}, 0, 0}, Case{R{10, 20, 100, 0}, 5, 5}, Case{R{10, 20, -5, 40}, 0, 0},
                        Case{R{nan, 20, 100, 40}, 0, 0}, Case{R{10, 20, 100, 40}, nan, 3},
                        Case{R{10, 20, 100, 40}, std::numeric_limits<float>::infinity(), 3}}) {
    // A registry and tree of its own for each case, so that no splash from an earlier case can
    // draw or keep this one running.
    RippleRegistry fresh;
    compositor_test::TreeBuilder t;
    t.leaf(c.rect).rare.make().ripple = RippleSpec{kInk, 5, 400ms};
    fresh.trigger(5, c.px, c.py, kInk, 400ms, at(0ms));
    Scene s;
    // 200 ms is half of the duration, when a press with good geometry would be visible, so an
    // empty scene can only come from the bad values.
    EXPECT_TRUE(fresh.paint(s, t.mounted, t.layout, at(200ms)));
    EXPECT_TRUE(s.is_empty()) << compositor_test::dump(s);
  }
}

TEST_F(Ripples, ZeroDurationAndNoSplash) {
  button();
  // With no splash at all the registry reports nothing running, so a button with a ripple key does
  // not by itself ask for frames.
  EXPECT_FALSE(paint(0ms));
  registry.trigger(5, 50, 20, kInk, 0ms, at(10ms));
  EXPECT_FALSE(paint(10ms)) << "done at once: removed before drawing";
  EXPECT_TRUE(scene.is_empty());
  // A press stamped after the frame's instant has not started growing.
  registry.trigger(5, 50, 20, kInk, 400ms, at(100ms));
  // The frame is 50 ms before the press. The splash counts as running at radius 0, so it is
  // neither drawn nor dropped.
  EXPECT_TRUE(paint(50ms));
  EXPECT_TRUE(scene.is_empty());
}

}  // namespace
