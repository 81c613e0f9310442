// Values CSS would reject never crash and act as CSS's initial values.
#include <gtest/gtest.h>

#include <limits>

#include "fixture.hpp"

namespace {
using namespace flexgrid_test;

// A NaN compares unequal even to itself, so one that leaks into a box fails the equality checks
// below, even when both layouts hold it in the same place.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// The two styles differ only in how the value under test is written. Valid properties they share,
// such as a width or a grow factor, stay in both, so a difference in the boxes comes from the bad
// value alone.
struct BadCase {
  const char* name;
  Style bad;   // a child with an invalid value
  Style same;  // the child as CSS would use it
};

// Compares exactly, without a tolerance, since both lists come from the same engine. The size
// check must come first: it leaves this helper on a mismatch, before the loop could index past the
// end of the shorter list. The caller still goes on to its next case.
void expect_same_boxes(const std::vector<Box>& got, const std::vector<Box>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].x, want[i].x) << "node " << i;
    EXPECT_EQ(got[i].y, want[i].y) << "node " << i;
    EXPECT_EQ(got[i].w, want[i].w) << "node " << i;
    EXPECT_EQ(got[i].h, want[i].h) << "node " << i;
  }
}

TEST(FlexgridBadValues, InvalidStyleValuesActAsInitialValues) {
  // The width of 400 in the shrink cases is there to overflow the 300 px container. Without an
  // overflow the shrink factor would have no effect, and a NaN taken as 0 would look the same as
  // one taken as 1.
  const std::vector<BadCase> cases{
      {"NaN width is auto", S().w(px(nan)).grow(1), S().grow(1)},
      {"infinite width is auto", S().w(px(inf)), S()},
      {"negative width is auto", S().w(px(-10)).h(px(5)), S().h(px(5))},
      {"NaN percent height is auto", S().h(percent(nan)), S()},
      {"negative min width is auto", S().w(px(20)).min_w(px(-5)), S().w(px(20))},
      {"NaN max width is none", S().grow(1).max_w(px(nan)), S().grow(1)},
      {"NaN padding is 0", S().w(px(20)).pad(nan, 3, 0, 0), S().w(px(20)).pad(0, 3, 0, 0)},
      {"negative border is 0", S().w(px(20)).border(-4, 0, 0, 0), S().w(px(20))},
      {"infinite margin is 0", S().w(px(20)).margin(px(inf), px(0), px(0), px(0)), S().w(px(20))},
      {"NaN grow is 0", S().w(px(20)).grow(nan), S().w(px(20))},
      {"negative grow is 0", S().w(px(20)).grow(-1), S().w(px(20))},
      {"NaN shrink is 1", S().w(px(400)).shrink(nan), S().w(px(400))},
      {"negative shrink is 1", S().w(px(400)).shrink(-2), S().w(px(400))},
      {"NaN basis is auto", S().w(px(30)).basis(px(nan)), S().w(px(30))},
      {"zero aspect ratio is none", S().w(px(30)).ratio(0), S().w(px(30))},
      {"NaN aspect ratio is none", S().w(px(30)).ratio(nan), S().w(px(30))},
      {"NaN gap is 0", S().w(px(30)).gap(px(nan), px(nan)), S().w(px(30))},
      {"NaN inset is auto", S().w(px(30)).absolute().inset(px(nan), auto_length, px(inf), auto_length),
       S().w(px(30)).absolute()},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The 50 px sibling shares the container with the child under test, so a wrong size or margin
    // can show in the sibling's box as well as in the child's own.
    auto tree_of = [](Style child) {
      return node(S().size(px(300), px(100)).pad(5, 5, 5, 5), {node(child), node(S().w(px(50)))});
    };
    expect_same_boxes(run(tree_of(c.bad), 300, 100), run(tree_of(c.same), 300, 100));
  }
}

TEST(FlexgridBadValues, InvalidGridTracksActAsAuto) {
  auto grid_of = [](std::vector<TrackSize> columns) {
    return node(S().grid().size(px(300), px(100)).columns(std::move(columns)), {text(S(), 2, 30, 10), node(S())});
  };
  const auto got = run(grid_of({track_px(nan), track_fr(-1)}), 300, 100);
  const auto want = run(grid_of({track_auto(), track_auto()}), 300, 100);
  ASSERT_EQ(got.size(), want.size());
  // Only the columns vary between the two grids, so only the horizontal position and size are
  // compared.
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].w, want[i].w) << "node " << i;
    EXPECT_EQ(got[i].x, want[i].x) << "node " << i;
  }
}

TEST(FlexgridBadValues, InvalidGridPlacementsActAsAuto) {
  const GridPlacement no_line{};
  const auto line = [](std::int16_t n) { return GridPlacement::line(n); };
  const auto span = [](std::int16_t n) { return GridPlacement::span(n); };
  struct PlacementCase {
    const char* name;
    GridLine bad, same;
  };
  const std::vector<PlacementCase> cases{
      {"line 0", {line(0), line(3)}, {no_line, line(3)}},
      {"a span of no tracks beside a span", {span(0), span(2)}, {no_line, span(2)}},
      {"a negative span beside a line", {line(2), span(-3)}, {line(2), no_line}},
      {"a span of no lines of a name", {GridPlacement::named_span("x", 0), span(2)}, {no_line, span(2)}},
      {"an empty name", {GridPlacement::named(""), line(3)}, {no_line, line(3)}},
      {"a span of an empty name", {line(1), GridPlacement::named_span("", 2)}, {line(1), no_line}},
  };
  for (const PlacementCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto grid_of = [](GridLine placement) {
      Style item = S().h(px(10));
      item.grid.make().grid_column = std::move(placement);
      return node(S().grid().w(px(300)).columns({track_px(50), track_px(60), track_px(70)}).column_names({{"x"}, {"x"}}),
                  {node(S().h(px(10))), node(item), node(S().h(px(10)))});
    };
    expect_same_boxes(run(grid_of(c.bad), 300, 100), run(grid_of(c.same), 300, 100));
  }
}

// Items auto-placed one after another, each over tens of thousands of
// tracks, would make a grid without bound: an axis holds a million tracks at
// most, and what is placed past them is held to the last.
TEST(FlexgridBadValues, AGridAxisHoldsAMillionTracksAtMost) {
  // 40 items of 32767 tracks would need 1,310,680 tracks, more than the limit. 32767 is also the
  // largest span a 16-bit signed count can hold.
  constexpr int items = 40, span_of_each = 32767, limit = 1'000'000;
  const auto span = GridPlacement::span(span_of_each);
  struct LimitCase {
    const char* name;
    GridAutoFlow flow;
    Style item;
    bool rows;  // the axis the items fill
  };
  // The first case needs column flow: with row flow the items would wrap onto new rows and the
  // column count would stay at one span.
  const std::vector<LimitCase> cases{
      {"placed in both axes by the cursor", GridAutoFlow::Column, S().col(span), false},
      {"on a set row, searching along it", GridAutoFlow::Row, S().row(GridPlacement::line(1)).col(span), false},
      {"in a set column, searching down it", GridAutoFlow::Row, S().col(GridPlacement::line(1)).row(span), true},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Fx> children(items, node(c.item));
    // Tracks of 1 px make a track index and a pixel offset the same number, so the checks below
    // can compare boxes with track counts directly.
    const auto boxes = run(node(S().grid().flow(c.flow).auto_columns({track_px(1)}).auto_rows({track_px(1)}), children), 400, 300);
    // Item i (from 0) is node i + 1.
    const auto start = [&](int i) { const Box& b = boxes[static_cast<std::size_t>(i + 1)]; return c.rows ? b.y : b.x; };
    const auto size = [&](int i) { const Box& b = boxes[static_cast<std::size_t>(i + 1)]; return c.rows ? b.h : b.w; };
    EXPECT_EQ(c.rows ? boxes[0].h : boxes[0].w, limit) << "the grid";
    // 1,000,000 / 32767 gives 30. Items 0 to 29 keep their whole span, and item 30 starts at
    // 983,010 with only 16,990 tracks left.
    const int cut = limit / span_of_each;  // the item the limit cuts
    EXPECT_EQ(start(0), 0);
    EXPECT_EQ(start(cut - 1), (cut - 1) * span_of_each);
    EXPECT_EQ(size(cut - 1), span_of_each);
    EXPECT_EQ(start(cut), cut * span_of_each);
    EXPECT_EQ(size(cut), limit - cut * span_of_each);
    // Items 31 to 39 would start past the limit, so they all overlap on the last track, at offset
    // 999,999 with size 1.
    for (int i = cut + 1; i < items; ++i) {
      EXPECT_EQ(start(i), limit - 1) << "item " << i;
      EXPECT_EQ(size(i), 1) << "item " << i;
    }
  }
}

TEST(FlexgridBadValues, BadMeasurementsAndFrameSizesCountAsNothing) {
  for (const float bad : {nan, inf, -inf, -25.0f}) {
    SCOPED_TRACE(bad);
    Tree tree;
    const NodeId leaf = tree.new_leaf(S().pad(2, 2, 1, 1));
    // FlexStart keeps the leaf from being stretched to the height of the container, which would
    // hide the height that comes from its measurement.
    const NodeId root = *tree.new_with_children(S().items(AlignItems::FlexStart), std::vector{leaf});
    auto measure = [bad](Size<std::optional<float>>, Size<AvailableSpace>, NodeId) { return Size<float>{bad, bad}; };
    ASSERT_TRUE(tree.compute_layout(root, {AvailableSpace::definite(100), AvailableSpace::definite(100)}, measure));
    // The bad content size counts as 0, which leaves 2 + 2 across and 1 + 1 down.
    EXPECT_EQ(tree.layout(leaf)->size, (Size<float>{4, 2})) << "padding only";
    // The frame size itself may be unusable too.
    ASSERT_TRUE(tree.compute_layout(root, {AvailableSpace::definite(bad), AvailableSpace::definite(bad)}, measure));
    const Layout l = *tree.layout(root);
    // The finite check is needed beside the one for the sign, because infinity would pass a test
    // for at least 0.
    EXPECT_TRUE(std::isfinite(l.size.width) && std::isfinite(l.size.height));
    EXPECT_GE(l.size.width, 0.0f);
  }
}

// Lengths compare by their stored bits, so 0 and -0 differ and the same NaN matches itself. Plain
// numbers such as grow, shrink and the aspect ratio compare as floats, where both results are the
// other way round.
TEST(FlexgridStyle, EqualityFollowsTheStoredForm) {
  const float nan_value = nan;
  struct Pair {
    const char* name;
    Style a, b;
    bool equal;
  };
  const std::vector<Pair> pairs{
      {"defaults", S(), S(), true},
      {"0 and -0 lengths differ", S().w(px(0.0f)), S().w(px(-0.0f)), false},
      {"the same NaN length is equal", S().w(px(nan_value)), S().w(px(nan_value)), true},
      {"px and percent differ", S().w(px(10)), S().w(percent(10)), false},
      {"NaN grow never equal", S().grow(nan_value), S().grow(nan_value), false},
      {"NaN shrink never equal", S().shrink(nan_value), S().shrink(nan_value), false},
      {"NaN aspect ratio never equal", S().ratio(nan_value), S().ratio(nan_value), false},
      {"0 and -0 grow are equal", S().grow(0.0f), S().grow(-0.0f), true},
      {"absent and present alignment differ", S(), S().items(AlignItems::Stretch), false},
      {"track lists element by element", S().columns({track_px(1), track_fr(1)}), S().columns({track_px(1), track_fr(1)}), true},
      {"track lists of other lengths", S().columns({track_px(1)}), S().columns({track_px(1), track_px(1)}), false},
      {"placements", S().row(GridPlacement::line(2)), S().row(GridPlacement::span(2)), false},
      {"named placements", S().col(GridPlacement::named("a")), S().col(GridPlacement::named("a")), true},
      {"a grid box holding the defaults equals none", S().columns({}), S(), true},
  };
  for (const Pair& p : pairs) {
    // Both orders are checked because equality must be symmetric.
    EXPECT_EQ(p.a == p.b, p.equal) << p.name;
    EXPECT_EQ(p.b == p.a, p.equal) << p.name;
  }
  // Bytes that belong to no field do not count: the padding of a length, the
  // storage of an absent optional.
  Style scribbled = S().w(px(3));
  // The index relies on how a length is laid out in memory. If byte 1 came to belong to a field,
  // this write would change the value and the equality below would rightly fail, so a change to
  // that layout must revisit it.
  reinterpret_cast<unsigned char*>(&scribbled.size.width)[1] = 0x5a;
  // Setting and then resetting can leave old bytes behind in an optional that is empty again,
  // which a comparison of raw memory would notice.
  scribbled.align_self = AlignItems::Stretch;
  scribbled.align_self.reset();
  scribbled.aspect_ratio = 3.0f;
  scribbled.aspect_ratio.reset();
  EXPECT_TRUE(scribbled == Style(S().w(px(3))));
  // A real change must still be seen, or a comparison that ignored too much would pass the check
  // above.
  scribbled.size.height = px(1);
  EXPECT_FALSE(scribbled == Style(S().w(px(3))));
  Style areas = S();
  areas.grid.make().grid_template_areas = {{"cabeza", 1, 2, 1, 3}};
  Style other = areas;
  EXPECT_TRUE(areas == other);
  // This also shows that a copied style has a grid of its own: if the write reached the grid of
  // the first style too, the two would still be equal.
  other.grid.make().grid_template_areas[0].column_end = 4;
  EXPECT_FALSE(areas == other);
  // Copying again undoes the changed area, so the row names are the only difference left for the
  // last check.
  other = areas;
  other.grid.make().grid_template_row_names = {{"arriba"}};
  EXPECT_FALSE(areas == other);
}

}  // namespace
