// Random trees with random, often invalid, styles: every computation ends,
// every box is finite and non-negative in size, and a relayout after text
// leaves change gives exactly what a layout from scratch gives.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>

#include "fixture.hpp"

namespace {
using namespace flexgrid_test;

struct Random {
  std::mt19937 rng;
  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
  float number() {
    switch (below(8)) {
      case 0: return std::numeric_limits<float>::quiet_NaN();
      case 1: return std::numeric_limits<float>::infinity();
      case 2: return -static_cast<float>(below(50));
      default: return static_cast<float>(below(200)) / 2.0f;
    }
  }
  Dimension length() {
    switch (below(4)) {
      case 0: return auto_length;
      case 1: return percent(number());
      default: return px(number());
    }
  }
  TrackSize track() {
    switch (below(6)) {
      case 0: return track_px(number());
      case 1: return track_percent(number());
      case 2: return track_fr(number());
      case 3: return track_min_content();
      case 4: return track_max_content();
      default: return minmax({TrackBreadth::Kind::Px, number()}, {TrackBreadth::Kind::Fr, 1});
    }
  }
  GridPlacement placement() {
    switch (below(4)) {
      case 0: return GridPlacement::line(static_cast<std::int16_t>(below(9) - 4));
      case 1: return GridPlacement::span(static_cast<std::int16_t>(below(4)));
      default: return {};
    }
  }
  Style style() {
    S s;
    if (below(4) == 0) s.grid().columns({track(), track()}).rows({track()}).auto_rows({track()});
    if (below(10) == 0) s.none();
    if (below(8) == 0) s.absolute().inset(length(), length(), length(), length());
    if (below(2) == 0) s.size(length(), length());
    if (below(4) == 0) s.min_w(length()).max_h(length());
    if (below(6) == 0) s.ratio(number());
    if (below(3) == 0) s.pad(number(), number(), number(), number());
    if (below(4) == 0) s.margin(length(), length(), length(), length());
    if (below(3) == 0) s.gap(length(), length());
    s.dir(static_cast<FlexDirection>(below(4))).wrap(static_cast<FlexWrap>(below(3)));
    if (below(2) == 0) s.grow(number()).shrink(number()).basis(length());
    if (below(2) == 0) s.items(static_cast<AlignItems>(below(7))).justify(static_cast<AlignContent>(below(9)));
    if (below(3) == 0) s.content(static_cast<AlignContent>(below(9))).self(static_cast<AlignItems>(below(7)));
    if (below(4) == 0) s.overflow(static_cast<Overflow>(below(4)), static_cast<Overflow>(below(4)));
    if (below(4) == 0) s.row(placement(), placement()).col(placement(), placement());
    return s;
  }
  // Lists as a user interface nests them: rows and columns, some of fixed
  // size (where a resized leaf stays inside its box), some sized by their
  // content (where it moves the boxes after it), some wrapping, some grids;
  // valid values only.
  Fx list_tree(int depth) {
    if (depth == 0 || below(4) == 0)
      return text(S{}, 1 + below(8), static_cast<float>(4 + below(40)), static_cast<float>(4 + below(20)));
    S s;
    s.dir(static_cast<FlexDirection>(below(4)));
    if (below(4) == 0) s.wrap();
    if (below(6) == 0) s.grid().columns({track_fr(1), track_max_content()}).auto_rows({track_min_content()});
    switch (below(3)) {
      case 0: s.size(px(static_cast<float>(20 + below(300))), px(static_cast<float>(10 + below(200)))); break;
      case 1: s.w(percent(100)); break;
      default: break;
    }
    if (below(3) == 0) s.gap(static_cast<float>(below(8)), static_cast<float>(below(8)));
    if (below(3) == 0) s.pad(2, 3, 4, 5);
    if (below(3) == 0) s.items(static_cast<AlignItems>(below(7))).justify(static_cast<AlignContent>(below(9)));
    if (below(4) == 0) s.grow(1).shrink(0);
    if (below(5) == 0) s.overflow(Overflow::Clip, Overflow::Clip);
    Fx fx = node(s);
    const int kids = 1 + below(6);
    for (int i = 0; i < kids; ++i) fx.children.push_back(list_tree(depth - 1));
    return fx;
  }
  Fx tree(int depth) {
    const int kids = depth > 0 ? below(5) : 0;
    if (kids == 0 && below(2) == 0) return text(style(), below(8), static_cast<float>(below(40)), static_cast<float>(below(20)));
    Fx fx = node(style());
    for (int i = 0; i < kids; ++i) fx.children.push_back(tree(depth - 1));
    return fx;
  }
};

TEST(FlexgridRandomTrees, EveryBoxIsFinite) {
  Random r{std::mt19937(20261214)};
  for (int round = 0; round < 300; ++round) {
    const Fx fx = r.tree(4);
    for (const bool rounded : {false, true}) {
      const auto boxes = run(fx, 640, 480, rounded);
      ASSERT_FALSE(boxes.empty()) << "round " << round;
      for (std::size_t i = 0; i < boxes.size(); ++i) {
        const Box& b = boxes[i];
        ASSERT_TRUE(std::isfinite(b.x) && std::isfinite(b.y) && std::isfinite(b.w) && std::isfinite(b.h))
            << "round " << round << " node " << i;
        ASSERT_GE(b.w, 0.0f) << "round " << round << " node " << i;
        ASSERT_GE(b.h, 0.0f) << "round " << round << " node " << i;
      }
    }
  }
}

void preorder(Fx& fx, std::vector<Fx*>& out) {
  out.push_back(&fx);
  for (Fx& c : fx.children) preorder(c, out);
}

// Relayouts after leaves change, each compared bit for bit with a layout from
// scratch: `single` changes one leaf a step (the relayout climbing only as far
// as sizes change), else one to three.
struct Edits {
  const char* name;
  std::uint32_t seed;
  Fx (Random::*tree)(int);
  int depth;
  bool single;
};

class FlexgridRelayout : public ::testing::TestWithParam<Edits> {};

TEST_P(FlexgridRelayout, AfterTextChangesMatchesAFreshLayout) {
  const Edits& edits = GetParam();
  Random r{std::mt19937(edits.seed)};
  int held = 0, changed = 0;
  for (int round = 0; round < 200; ++round) {
    Fx fx = (r.*edits.tree)(edits.depth);
    std::vector<Fx*> nodes;
    preorder(fx, nodes);
    std::vector<std::size_t> texts;
    for (std::size_t i = 0; i < nodes.size(); ++i)
      if (nodes[i]->chunks) texts.push_back(i);
    if (texts.empty()) continue;
    const bool rounded = round % 2 == 0;
    Built b;
    build_into(b, fx);
    b.tree.set_rounding(rounded);
    const Size<AvailableSpace> frame{AvailableSpace::definite(640), AvailableSpace::definite(480)};
    auto measure = chunk_measure(b);
    ASSERT_TRUE(b.tree.compute_layout(b.ids[0], frame, measure));
    for (int step = 0; step < 6; ++step) {
      // Some leaves change to content of the same measure, some to content
      // of another.
      const int count = edits.single ? 1 : 1 + r.below(3);
      for (int k = 0; k < count; ++k) {
        const std::size_t i = texts[static_cast<std::size_t>(r.below(static_cast<int>(texts.size())))];
        Chunks& c = *nodes[i]->chunks;
        if (r.below(2) == 0) {
          c = {r.below(8), static_cast<float>(r.below(40)), static_cast<float>(r.below(20))};
        }
        b.chunks[i] = c;
        ASSERT_TRUE(b.tree.mark_dirty(b.ids[i]));
      }
      const std::uint64_t revision = b.tree.layout_revision();
      const std::vector<Box> before = boxes_of(b);
      ASSERT_TRUE(b.tree.compute_layout(b.ids[0], frame, measure));
      const std::vector<Box> got = boxes_of(b);
      const std::vector<Box> want = run(fx, 640, 480, rounded);
      ASSERT_EQ(got.size(), want.size());
      for (std::size_t i = 0; i < got.size(); ++i)
        ASSERT_TRUE(same_bits(got[i], want[i])) << "round " << round << " step " << step << " node " << i;
      bool moved = false;
      for (std::size_t i = 0; i < got.size(); ++i) moved = moved || !same_bits(got[i], before[i]);
      if (!moved) {
        // Equal revisions promise equal layouts; the converse is not promised.
        ++held;
      } else {
        EXPECT_NE(b.tree.layout_revision(), revision) << "round " << round << " step " << step;
        ++changed;
      }
    }
  }
  // Both kinds of change were exercised.
  EXPECT_GT(held, 50);
  EXPECT_GT(changed, 50);
}

INSTANTIATE_TEST_SUITE_P(FlexgridRandomTrees, FlexgridRelayout,
                         ::testing::Values(Edits{"AnyStyles", 20261215, &Random::tree, 4, false},
                                           Edits{"AnyStylesOneLeaf", 20261216, &Random::tree, 4, true},
                                           Edits{"Lists", 20261217, &Random::list_tree, 5, false},
                                           Edits{"ListsOneLeaf", 20261218, &Random::list_tree, 5, true}),
                         [](const ::testing::TestParamInfo<Edits>& info) { return std::string(info.param.name); });

}  // namespace
