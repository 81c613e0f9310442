// Hero flights frame by frame with injected instants: the worked transform,
// landing, tags that move between nodes or vanish, and degenerate rectangles.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "nivora_compositor/anim/timing.hpp"
#include "nivora_compositor/hero/hero.hpp"
#include "support.hpp"

namespace {

using namespace std::chrono_literals;
using nivora_compositor::anim::ease_out_cubic;
using nivora_compositor::hero::back_transform;
using nivora_compositor::hero::HeroRegistry;
using nivora_compositor::hero::Instant;
using nivora_compositor::render::montaje::MountedNode;
using nivora_compositor::view::HeroSpec;
using plat::geom::Affine;
using R = nivora_layout::Rect;

// Each test plays a short story through frame(), which builds a fresh tree, hands it with its
// layout to one registry and returns it, so the transforms reconcile left on the nodes can be read
// back. The registry lives as long as the test and carries rectangles and flights from one call to
// the next; the order of the calls and their instants therefore matter. Instants are counted from
// the default Instant, with no clock involved.
Instant at(std::chrono::milliseconds ms) { return Instant{} + ms; }

// One leaf of a frame. An empty rect makes a node without a rectangle, and own_transform is what
// the node asks for itself before the registry is run.
struct Hero {
  std::uint64_t tag;
  std::optional<R> rect;
  std::optional<Affine> own_transform = std::nullopt;
  std::chrono::milliseconds duration = 300ms;
};

// A root with one leaf per hero, each with its own rectangle.
struct Frame {
  compositor_test::TreeBuilder tree;
  explicit Frame(const std::vector<Hero>& heroes) {
    tree.open(R{0, 0, 1000, 1000});
    for (const Hero& h : heroes) {
      MountedNode& n = tree.leaf(h.rect);
      n.rare.make().hero = HeroSpec{h.tag, ease_out_cubic, h.duration};
      n.rare.make().transform = h.own_transform;
    }
    tree.close();
  }
  // Hero k is node k + 1, because the root is opened first and the leaves have no children of
  // their own.
  std::optional<Affine> transform(std::size_t k) { return tree.node(k + 1).rare->transform; }
};

void expect_affine(const std::optional<Affine>& m, const Affine& expected) {
  // ASSERT_TRUE leaves only this helper when it fails, so it guards the dereference below but the
  // calling test goes on.
  ASSERT_TRUE(m.has_value());
  const auto got = m->coeffs();
  const auto want = expected.coeffs();
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(got[i], want[i], 1e-9) << "coefficient " << i;
}

class Heroes : public ::testing::Test {
 protected:
  HeroRegistry registry;
  bool flying = false;

  Frame frame(const std::vector<Hero>& heroes, std::chrono::milliseconds ms) {
    Frame f(heroes);
    // Overwritten by each call: a test that looks at flying sees the answer for its latest frame.
    flying = registry.reconcile(f.tree.mounted, f.tree.layout, at(ms));
    return f;
  }
};

TEST(BackTransform, MapsTheNewRectangleOntoTheOld) {
  const R from{0, 0, 100, 100};
  const R to{200, 0, 50, 50};
  const Affine b = back_transform(to, from);
  // The scale is old size over new, 100 / 50 = 2, and the move is old centre minus new centre,
  // (50, 50) - (225, 25) = (-175, 25).
  EXPECT_EQ(b, (Affine{2, 0, 0, 2, -175, 25}));
  // About the new centre (225, 25), the new corners land on the old ones.
  const Affine about = Affine::translate(225, 25) * b * Affine::translate(-225, -25);
  EXPECT_EQ((about * plat::geom::Point{200, 0}), (plat::geom::Point{0, 0}));
  EXPECT_EQ((about * plat::geom::Point{250, 50}), (plat::geom::Point{100, 100}));
}

TEST_F(Heroes, WorkedFlightTable) {
  frame({{7, R{0, 0, 100, 100}}}, 0ms);
  EXPECT_FALSE(flying) << "a tag seen for the first time does not fly";
  struct Case {
    std::chrono::milliseconds ms;
    std::optional<Affine> transform;
    bool flying;
  };
  // Ease-out at half time is 1 - (1 - 0.5)^3 = 0.875, so k is 0.125: the scale is down to 1.125
  // and the offset to (-21.875, 3.125).
  const double k = 1 - 0.875;  // what remains of the way at 150 ms
  const std::vector<Case> table = {
      {10ms, Affine{2, 0, 0, 2, -175, 25}, true},
      {160ms, Affine{1 + k, 0, 0, 1 + k, -175 * k, 25 * k}, true},
      {310ms, std::nullopt, false},
      {400ms, std::nullopt, false},
  };
  // The rows share the registry and must run in order. The row at 10 ms starts the flight, so 160
  // ms is its middle and 310 ms its end.
  for (const Case& c : table) {
    Frame f = frame({{7, R{200, 0, 50, 50}}}, c.ms);
    if (c.transform) expect_affine(f.transform(0), *c.transform);
    else EXPECT_FALSE(f.transform(0).has_value()) << c.ms.count();
    EXPECT_EQ(flying, c.flying) << c.ms.count();
  }
  EXPECT_EQ(registry.flight_count(), 0u);
}

TEST_F(Heroes, LandingKeepsTheNodesOwnTransform) {
  const Affine own = Affine::scale(0.5);
  frame({{1, R{0, 0, 10, 10}, own}}, 0ms);
  Frame during = frame({{1, R{50, 0, 10, 10}, own}}, 0ms);
  // The flight's transform stands in for the node's own: the 0.5 scale is absent while it flies.
  expect_affine(during.transform(0), Affine{1, 0, 0, 1, -50, 0});
  // An elapsed time equal to the duration already counts as landed.
  Frame landed = frame({{1, R{50, 0, 10, 10}, own}}, 300ms);
  EXPECT_FALSE(flying);
  EXPECT_EQ(landed.transform(0), own);
}

TEST_F(Heroes, TagMovesToAnotherNodeInTheSameFrame) {
  frame({{3, R{0, 0, 40, 40}}, {9, R{500, 500, 10, 10}}}, 0ms);
  // The old node is gone; a different node elsewhere now carries tag 3.
  Frame f = frame({{9, R{500, 500, 10, 10}}, {3, R{100, 0, 40, 40}}}, 0ms);
  EXPECT_TRUE(flying);
  expect_affine(f.transform(1), Affine{1, 0, 0, 1, -100, 0});
  // Tag 9 changed nodes too but kept its rectangle, so there is nothing to fly.
  EXPECT_FALSE(f.transform(0).has_value());
}

TEST_F(Heroes, TagMissingForOneFrameDoesNotFly) {
  frame({{3, R{0, 0, 40, 40}}}, 0ms);
  // A frame without heroes must still be reconciled, since that is how the registry learns that
  // the tag is gone.
  frame({}, 10ms);
  EXPECT_EQ(registry.tag_count(), 0u);
  Frame f = frame({{3, R{100, 0, 40, 40}}}, 20ms);
  EXPECT_FALSE(flying);
  EXPECT_FALSE(f.transform(0).has_value());
}

TEST_F(Heroes, NodeWithoutRectangleIsNotSeen) {
  frame({{3, R{0, 0, 40, 40}}}, 0ms);
  frame({{3, std::nullopt}}, 10ms);
  EXPECT_EQ(registry.tag_count(), 0u);
  frame({{3, R{100, 0, 40, 40}}}, 20ms);
  EXPECT_FALSE(flying);
}

TEST_F(Heroes, ChangeDuringFlightKeepsItsOriginAndEndsInTheLatestRectangle) {
  frame({{1, R{0, 0, 10, 10}}}, 0ms);
  frame({{1, R{100, 0, 10, 10}}}, 0ms);
  // Moved again mid-flight: the flight still starts from (0, 0).
  Frame f = frame({{1, R{200, 0, 10, 10}}}, 150ms);
  EXPECT_EQ(registry.flight(1)->from, (R{0, 0, 10, 10}));
  // The second move changes the target but not the clock: at 150 of 300 ms the offset is -200 *
  // 0.125 = -25, and the flight still ends at 300 ms.
  expect_affine(f.transform(0), Affine{1, 0, 0, 1, -200 * (1 - 0.875), 0});
  Frame landed = frame({{1, R{200, 0, 10, 10}}}, 300ms);
  EXPECT_FALSE(landed.transform(0).has_value());
  EXPECT_EQ(registry.rectangle(1), (R{200, 0, 10, 10}));
}

TEST_F(Heroes, ZeroSizedRectangleAndZeroDuration) {
  frame({{1, R{0, 0, 100, 100}, {}, 0ms}}, 0ms);
  Frame f = frame({{1, R{50, 50, 0, 0}, {}, 0ms}}, 0ms);
  // Shown over the old rectangle for the frame the flight starts in.
  EXPECT_TRUE(flying);
  ASSERT_TRUE(f.transform(0).has_value());
  EXPECT_TRUE(f.transform(0)->is_finite());
  // The zero width is replaced by 1e-6 as divisor, which gives a large but finite scale of 1e8.
  EXPECT_DOUBLE_EQ(f.transform(0)->a, 100 / 1e-6);
  frame({{1, R{50, 50, 0, 0}, {}, 0ms}}, 1ms);
  EXPECT_FALSE(flying);
  EXPECT_EQ(registry.flight_count(), 0u);
}

TEST_F(Heroes, StartAfterNowShowsTheOldRectangle) {
  frame({{1, R{0, 0, 10, 10}}}, 100ms);
  frame({{1, R{100, 0, 10, 10}}}, 100ms);
  Frame f = frame({{1, R{100, 0, 10, 10}}}, 50ms);
  // An instant before the start counts as no progress, so the whole offset of -100 remains instead
  // of growing beyond it.
  expect_affine(f.transform(0), Affine{1, 0, 0, 1, -100, 0});
}

TEST_F(Heroes, DuplicateTagsDoNotKeepAVanishedTagAlive) {
  // Leaves two known tags, 1 and 2. The next frame also sees two nodes, so comparing the number of
  // nodes with the number of tags would miss that tag 2 has vanished.
  frame({{1, R{0, 0, 10, 10}}, {1, R{0, 0, 10, 10}}, {2, R{0, 0, 10, 10}}}, 0ms);
  // Two nodes, both tag 1: two seen, one distinct; tag 2 is gone.
  frame({{1, R{0, 0, 10, 10}}, {1, R{0, 0, 10, 10}}}, 10ms);
  EXPECT_FALSE(registry.rectangle(2).has_value());
  Frame f = frame({{1, R{0, 0, 10, 10}}, {1, R{0, 0, 10, 10}}, {2, R{300, 0, 10, 10}}}, 20ms);
  EXPECT_FALSE(flying) << "tag 2 was missing for a frame: nothing flies";
  EXPECT_FALSE(f.transform(2).has_value());
}

}  // namespace
