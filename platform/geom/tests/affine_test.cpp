/*
 * Checks affine maps on small matrices whose results can be worked out by hand. Values are
 * compared exactly where the arithmetic has no rounding, and within a tolerance where sines,
 * cosines or divisions come in. The cases cover coefficient order, product order, inverses and
 * bounding boxes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "plat/geom/geom.hpp"

namespace {
using namespace plat::geom;

void expect_near(const Affine& x, const Affine& y, double eps = 1e-12) {
  const auto a = x.coeffs(), b = y.coeffs();
  for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(a[i], b[i], eps) << "coefficient " << i;
}

TEST(Affine, CoefficientsMapPointsAsDocumented) {
  // Six different primes, so a mix-up between coefficients shows in the sums below.
  const Affine m{2, 3, 5, 7, 11, 13};
  EXPECT_EQ(m * Point(1, 0), (Point{13, 16}));  // (a + e, b + f)
  EXPECT_EQ(m * Point(0, 1), (Point{16, 20}));  // (c + e, d + f)
  EXPECT_EQ(m.apply_linear({1, 1}), (Vec2{7, 10}));
  EXPECT_EQ(m.determinant(), 2.0 * 7 - 3.0 * 5);
}

TEST(Affine, ProductAppliesTheRightFactorFirst) {
  const Affine t = Affine::translate(10, 0);
  const Affine s = Affine::scale(2);
  EXPECT_EQ((t * s) * Point(1, 1), (Point{12, 2}));  // scale, then translate
  EXPECT_EQ((s * t) * Point(1, 1), (Point{22, 2}));  // translate, then scale
  const Affine r = Affine::rotate(std::numbers::pi / 2);
  const Point p = r * Point(1, 0);
  EXPECT_NEAR(p.x, 0.0, 1e-15);
  EXPECT_NEAR(p.y, 1.0, 1e-15);  // +x turns towards +y
  EXPECT_EQ(Affine::translate(1, 2).then_translate({3, 4}), Affine::translate(4, 6));
  EXPECT_EQ(Affine::skew(0.5, 0) * Point(0, 2), (Point{1, 2}));
}

TEST(Affine, InverseUndoesTheTransformAndRefusesSingularOnes) {
  const Affine samples[] = {
      Affine::identity(),
      {2, 3, 5, 7, 11, 13},
      Affine::rotate(0.7) * Affine::scale(3, 0.25) * Affine::translate(-4, 9),
      Affine::skew(0.3, -1.2),
  };
  for (const Affine& m : samples) {
    auto inv = m.inverse();
    ASSERT_TRUE(inv);
    // Both orders are checked, as matrix products do not commute in general.
    expect_near(m * *inv, Affine::identity(), 1e-12);
    expect_near(*inv * m, Affine::identity(), 1e-12);
  }
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Affine refused[] = {
      Affine::scale(0),
      {1, 2, 2, 4, 0, 0},  // rows dependent
      {1, 0, 0, 1, nan, 0},
      {inf, 0, 0, 1, 0, 0},
      Affine::scale(1e-200),  // 1 / det overflows
  };
  for (const Affine& m : refused) EXPECT_FALSE(m.inverse()) << m.a << " " << m.e;
  EXPECT_FALSE((Affine{1, 0, 0, 1, nan, 0}).is_finite());
}

TEST(Affine, RectBoundingBoxHoldsTheTurnedCorners) {
  const Rect r{0, 0, 10, 20};
  // A quarter turn maps (x, y) to (-y, x), so the 10 by 20 rectangle becomes 20 wide and 10 high,
  // reaching from -20 to 0 in x. The cosine of a rounded pi / 2 is not quite zero, hence the
  // tolerances.
  const Rect b = Affine::rotate(std::numbers::pi / 2).transform_rect_bbox(r);
  EXPECT_NEAR(b.x0, -20, 1e-12);
  EXPECT_NEAR(b.x1, 0, 1e-12);
  EXPECT_NEAR(b.y0, 0, 1e-12);
  EXPECT_NEAR(b.y1, 10, 1e-12);
}

}  // namespace
