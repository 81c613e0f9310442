// Random trees with random, often invalid, styles: every computation ends,
// every box is finite and non-negative in size, and a relayout after text
// leaves change gives exactly what a layout from scratch gives.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdlib>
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
  float fraction(float low, float high) { return std::uniform_real_distribution<float>(low, high)(rng); }
  // Grow and shrink factors of any size and percentage widths, for an item;
  // half the percentages are under 1 %, so that a text given such a width
  // wraps into many lines and sizes its ancestors by that.
  S item(S s) {
    if (below(3) == 0) s.grow(fraction(0, 2));
    if (below(3) == 0) s.shrink(fraction(0, 2));
    if (below(4) == 0) s.w(percent(below(2) == 0 ? fraction(0, 1) : fraction(0, 100)));
    return s;
  }
  TrackSize column_track() {
    switch (below(6)) {
      case 0: return track_px(fraction(10, 120));
      case 1: return track_percent(fraction(5, 60));
      case 2: return track_min_content();
      case 3: return track_max_content();
      case 4: return minmax({TrackBreadth::Kind::Px, fraction(0, 60)}, {TrackBreadth::Kind::Fr, 1});
      default: return track_fr(fraction(0.5f, 2));
    }
  }
  WrappingText prose() { return {fraction(5, 300), fraction(10, 24)}; }
  // Rows and columns as an interface nests texts: some wrap, some are grids,
  // with gaps, padding, grow and shrink factors and percentage widths, all
  // in fractions of a pixel, over texts that wrap to the width they get.
  Fx text_tree(int depth) {
    S s = item(S{});
    if (depth == 0) {
      const WrappingText t = prose();
      return wrapping_text(s, t.width, t.line);
    }
    s.dir(below(2) == 0 ? FlexDirection::Row : FlexDirection::Column);
    if (below(4) == 0) s.wrap();
    if (below(8) == 0) {
      std::vector<TrackSize> columns(static_cast<std::size_t>(1 + below(3)));
      for (TrackSize& t : columns) t = column_track();
      s.grid().columns(std::move(columns));
    }
    if (below(3) == 0) s.gap(fraction(0, 12), fraction(0, 12));
    if (below(3) == 0) {
      const float across = fraction(0, 12), down = fraction(0, 12);
      s.pad(across, across, down, down);
    }
    Fx fx = node(s);
    const int kids = 1 + below(3);
    for (int i = 0; i < kids; ++i) fx.children.push_back(text_tree(below(3) == 0 ? 0 : depth - 1));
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

// Relayouts after leaves change, each compared bit for bit, rounded and
// unrounded, with a layout from scratch: `single` changes one leaf a step
// (the relayout climbing only as far as sizes change), else one to three.
// Between them, a node other than the root is now and then laid out alone,
// before or after the leaves change, in a frame of its own or the tree's: it
// gives what a fresh tree of its subtree gives, and the relayout of the whole
// tree after it still gives what a fresh tree gives.
struct Edits {
  const char* name;
  std::uint32_t seed;
  Fx (Random::*tree)(int);
  int depth;
  bool single;
  int rounds;      // relayouts, six on each tree
  bool any_frame;  // each tree in a frame of its own size, else in 640 × 480
};

// FLEXGRID_RELAYOUT_ROUNDS=n makes it n relayouts of each kind of tree: a
// long run, for one kind picked with --gtest_filter.
int relayout_rounds(int usual) {
  const char* text = std::getenv("FLEXGRID_RELAYOUT_ROUNDS");
  if (text == nullptr) return usual;
  int n = 0;
  const auto [end, error] = std::from_chars(text, text + std::strlen(text), n);
  return error == std::errc{} && *end == '\0' && n > 0 ? n : usual;
}

// Some leaves change to content of the same measure, some to content of
// another.
void change(Random& r, Fx& leaf) {
  if (r.below(2) != 0) return;
  if (leaf.chunks) *leaf.chunks = {r.below(8), static_cast<float>(r.below(40)), static_cast<float>(r.below(20))};
  if (leaf.wrapping) leaf.wrapping->width = r.prose().width;
}

class FlexgridRelayout : public ::testing::TestWithParam<Edits> {};

TEST_P(FlexgridRelayout, AfterTextChangesMatchesAFreshLayout) {
  const Edits& edits = GetParam();
  const int rounds = relayout_rounds(edits.rounds);
  Random r{std::mt19937(edits.seed)};
  // The inner layouts draw from a generator of their own, so that the trees
  // and edits stay those each seed always drew.
  Random side{std::mt19937(edits.seed ^ 0x5a5a5a5au)};
  int held = 0, changed = 0, differing = 0, alone = 0;
  for (int tree = 0; held + changed + differing < rounds; ++tree) {
    Fx fx = (r.*edits.tree)(edits.depth);
    std::vector<Fx*> nodes;
    preorder(fx, nodes);
    std::vector<std::size_t> texts;
    for (std::size_t i = 0; i < nodes.size(); ++i)
      if (nodes[i]->chunks || nodes[i]->wrapping) texts.push_back(i);
    if (texts.empty()) continue;
    const bool rounded = tree % 2 == 0;
    Built b;
    build_into(b, fx);
    b.tree.set_rounding(rounded);
    float width = 640, height = 480;
    if (edits.any_frame) {
      width = r.fraction(200, 1000);
      height = r.fraction(200, 800);
    }
    const Size<AvailableSpace> frame{AvailableSpace::definite(width), AvailableSpace::definite(height)};
    auto measure = chunk_measure(b);
    ASSERT_TRUE(b.tree.compute_layout(b.ids[0], frame, measure));
    // Lays out a random node other than the root alone; false when it differs
    // from a fresh tree of its subtree.
    auto lay_out_one_alone = [&](int step) {
      const std::size_t i = 1 + static_cast<std::size_t>(side.below(static_cast<int>(nodes.size()) - 1));
      float w = width, h = height;
      if (side.below(2) == 0) {
        w = side.fraction(0, 1000);
        h = side.fraction(0, 800);
      }
      ++alone;
      EXPECT_TRUE(b.tree.compute_layout(b.ids[i], {AvailableSpace::definite(w), AvailableSpace::definite(h)}, measure));
      const std::optional<std::size_t> differs = first_difference(layouts_of(b, i), fresh_layouts(*nodes[i], w, h, rounded));
      if (differs && ++differing <= 5)
        ADD_FAILURE() << "tree " << tree << " step " << step << ": node " << i << " alone, its node " << *differs;
      return !differs;
    };
    for (int step = 0; step < 6; ++step) {
      const int alone_when = nodes.size() > 1 ? side.below(3) : 0;  // never, before or after the leaves change
      const std::uint64_t revision = b.tree.layout_revision();
      const std::vector<Box> before = boxes_of(b);
      if (alone_when == 1 && !lay_out_one_alone(step)) break;
      const int count = edits.single ? 1 : 1 + r.below(3);
      for (int k = 0; k < count; ++k) {
        const std::size_t i = texts[static_cast<std::size_t>(r.below(static_cast<int>(texts.size())))];
        change(r, *nodes[i]);
        b.chunks[i] = nodes[i]->chunks;
        b.wrapping[i] = nodes[i]->wrapping;
        ASSERT_TRUE(b.tree.mark_dirty(b.ids[i]));
      }
      if (alone_when == 2 && !lay_out_one_alone(step)) break;
      ASSERT_TRUE(b.tree.compute_layout(b.ids[0], frame, measure));
      const Layouts got = layouts_of(b);
      const Layouts want = fresh_layouts(fx, width, height, rounded);
      if (const std::optional<std::size_t> differs = first_difference(got, want)) {
        // Counted, and the next tree drawn: a long run tells how many differ.
        if (++differing <= 5) ADD_FAILURE() << "tree " << tree << " step " << step << " node " << *differs;
        break;
      }
      bool moved = false;
      for (std::size_t i = 0; i < got.rounded.size(); ++i) moved = moved || !same_bits(got.rounded[i], before[i]);
      if (!moved) {
        // Equal revisions promise equal layouts; the converse is not promised.
        ++held;
      } else {
        EXPECT_NE(b.tree.layout_revision(), revision) << "tree " << tree << " step " << step;
        ++changed;
      }
    }
  }
  RecordProperty("inner_layouts", alone);
  EXPECT_EQ(differing, 0) << "of " << rounds << " relayouts and " << alone << " inner layouts";
  // Both kinds of change were exercised.
  EXPECT_GT(held, 50);
  EXPECT_GT(changed, 50);
}

INSTANTIATE_TEST_SUITE_P(FlexgridRandomTrees, FlexgridRelayout,
                         ::testing::Values(Edits{"AnyStyles", 20261215, &Random::tree, 4, false, 1200, false},
                                           Edits{"AnyStylesOneLeaf", 20261216, &Random::tree, 4, true, 1200, false},
                                           Edits{"Lists", 20261217, &Random::list_tree, 5, false, 1200, false},
                                           Edits{"ListsOneLeaf", 20261218, &Random::list_tree, 5, true, 1200, false},
                                           // The seed meets, within these rounds, a size a cache
                                           // entry once gave for an input it was not found for.
                                           Edits{"WrappingTexts", 8, &Random::text_tree, 4, false, 3000, true}),
                         [](const ::testing::TestParamInfo<Edits>& info) { return std::string(info.param.name); });

}  // namespace
