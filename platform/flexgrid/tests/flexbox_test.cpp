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
}  // namespace
