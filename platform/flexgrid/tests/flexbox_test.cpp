#include <gtest/gtest.h>

#include "fixture.hpp"

namespace {
using namespace flexgrid_test;

TEST(FlexgridSmoke, BasisZeroGrow) {
  const Fx fx = node(S().size(px(300), px(100)),
                     {node(S().w(px(50))), node(S().basis(percent(0)).grow(1)), node(S().basis(percent(0)).grow(2))});
  const auto r = run(fx, 300, 100);
  ASSERT_EQ(r.size(), 4u);
  EXPECT_FLOAT_EQ(r[1].w, 50);
  EXPECT_NEAR(r[2].w, 250.0f / 3, 1e-3);
  EXPECT_NEAR(r[3].w, 500.0f / 3, 1e-3);
  EXPECT_NEAR(r[3].x, 50 + 250.0f / 3, 1e-3);
  EXPECT_FLOAT_EQ(r[1].h, 100);
}

// A 50% height in a row inside an auto-height column that is a grid item: the
// column's height is definite only when the grid stretches it over its area
// (numbers as a browser lays them out).
TEST(FlexgridSmoke, PercentHeightNeedsADefiniteHeightAbove) {
  struct Case {
    AlignItems align;
    float column_height, percent_height;
  };
  for (const Case c : {Case{AlignItems::Start, 40, 0}, Case{AlignItems::Stretch, 200, 20}}) {
    SCOPED_TRACE(static_cast<int>(c.align));
    const Fx fx =
        node(S().grid().size(px(300), px(200)).columns({track_fr(1)}).items(c.align),
             {node(S().column(), {node(S(), {node(S().size(px(50), px(40))), node(S().w(px(50)).h(percent(50)))})})});
    const auto r = run(fx, 300, 200);
    ASSERT_EQ(r.size(), 5u);
    EXPECT_FLOAT_EQ(r[1].h, c.column_height);
    EXPECT_FLOAT_EQ(r[2].h, 40) << "the row";
    EXPECT_FLOAT_EQ(r[4].h, c.percent_height);
  }
}
}  // namespace
