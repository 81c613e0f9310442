#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "plat/geom/geom.hpp"

namespace {
using namespace plat::geom;

Point cubic_at(Point p0, Point p1, Point p2, Point p3, double t) {
  const double m = 1 - t;
  return {m * m * m * p0.x + 3 * m * m * t * p1.x + 3 * m * t * t * p2.x + t * t * t * p3.x,
          m * m * m * p0.y + 3 * m * m * t * p1.y + 3 * m * t * t * p2.y + t * t * t * p3.y};
}

double distance_to_segment(Point p, Point a, Point b) {
  const Vec2 ab = b - a;
  const double len2 = ab.dot(ab);
  const double t = len2 > 0 ? std::clamp((p - a).dot(ab) / len2, 0.0, 1.0) : 0.0;
  return p.distance(a + ab * t);
}

// Every point of the true curve lies within the tolerance of the polyline, for
// gentle and sharp curves and several tolerances.
TEST(BezPathFlatten, StaysWithinTheTolerance) {
  struct Curve {
    Point p0, p1, p2, p3;
  };
  const Curve curves[] = {
      {{0, 0}, {30, 0}, {70, 100}, {100, 100}},
      {{0, 0}, {200, 300}, {-100, 300}, {100, 0}},  // a loop
      {{0, 0}, {0, 0}, {1000, 0}, {1000, 0}},
      {{5, 5}, {5.1, 5}, {5.1, 5.1}, {5, 5.1}},     // tiny
  };
  for (double tolerance : {1.0, 0.25, 0.01}) {
    for (const Curve& c : curves) {
      BezPath path;
      path.move_to(c.p0).cubic_to(c.p1, c.p2, c.p3);
      std::vector<Point> poly;
      path.flatten(tolerance, [&](const PathEl& el) {
        ASSERT_TRUE(el.verb == PathVerb::MoveTo || el.verb == PathVerb::LineTo);
        poly.push_back(el.points[0]);
      });
      ASSERT_GE(poly.size(), 2u);
      EXPECT_EQ(poly.front(), c.p0);
      EXPECT_EQ(poly.back(), c.p3);
      for (int k = 0; k <= 2000; ++k) {
        const Point q = cubic_at(c.p0, c.p1, c.p2, c.p3, k / 2000.0);
        double best = 1e300;
        for (std::size_t i = 1; i < poly.size(); ++i) best = std::min(best, distance_to_segment(q, poly[i - 1], poly[i]));
        ASSERT_LE(best, tolerance * 1.0001) << "tolerance " << tolerance;
      }
    }
  }
  // A coarser tolerance never needs more segments.
  BezPath circle = to_path(Circle{{0, 0}, 100});
  EXPECT_LT(circle.flattened(1.0).size(), circle.flattened(0.1).size());
  // Quadratics too.
  BezPath quad;
  quad.move_to({0, 0}).quad_to({50, 100}, {100, 0});
  const BezPath flat = quad.flattened(0.05);
  for (const PathEl& el : flat.elements()) {
    const Point p = el.points[0];
    // The curve is y = 2x - x²/50 for x in [0, 100]; a chord point lies below it
    // by at most the tolerance.
    const double on_curve = 2 * p.x - p.x * p.x / 50;
    EXPECT_LE(on_curve - p.y, 0.05 + 1e-9);
    EXPECT_GE(on_curve - p.y, -1e-9);
  }
}

TEST(BezPathMeasure, AreaAndWindingOfShapes) {
  const double pi = std::numbers::pi;
  struct Sample {
    BezPath path;
    double area;
    double area_eps;
  };
  BezPath triangle;
  triangle.move_to({0, 0}).line_to({4, 0}).line_to({4, 3});  // left open: closed for the area
  BezPath reversed;
  reversed.move_to({0, 0}).line_to({0, 10}).line_to({10, 10}).line_to({10, 0}).close_path();
  BezPath quad;  // the parabola segment has 2/3 of its bounding triangle's... area 2/3·base·height
  quad.move_to({0, 0}).quad_to({1, 2}, {2, 0}).close_path();
  const Sample samples[] = {
      {to_path(Rect{1, 2, 4, 6}), 12.0, 1e-12},
      {triangle, 6.0, 1e-12},
      {reversed, -100.0, 1e-12},
      {quad, -4.0 / 3.0, 1e-12},
      {to_path(Circle{{3, 3}, 2}), pi * 4, 4 * 1e-3},
      {to_path(Ellipse{{0, 0}, {3, 1}, 0.4}), pi * 3, 3 * 1e-3},
      {to_path(RoundedRect::uniform({0, 0, 10, 10}, 2)), 100 - (4 - pi) * 4, 1e-2},
  };
  for (const Sample& s : samples) {
    EXPECT_NEAR(s.path.area(), s.area, s.area_eps) << s.path.to_svg();
    // The flattened outline encloses the same area, within the flattening error.
    EXPECT_NEAR(s.path.flattened(1e-4).area(), s.area, s.area_eps + 1e-2);
  }
  // Winding: +1 inside a positively oriented shape, -1 in a reversed one, 0
  // outside, 2 where two subpaths overlap.
  EXPECT_EQ(to_path(Rect{0, 0, 10, 10}).winding({5, 5}), 1);
  EXPECT_EQ(reversed.winding({5, 5}), -1);
  EXPECT_EQ(reversed.winding({15, 5}), 0);
  BezPath doubled = to_path(Circle{{0, 0}, 5});
  const BezPath second = to_path(Circle{{1, 0}, 5});
  for (const PathEl& el : second.elements()) doubled.push(el);
  EXPECT_EQ(doubled.winding({0.5, 0}), 2);
  EXPECT_EQ(doubled.winding({5.5, 0}), 1);
  EXPECT_EQ(doubled.winding({0, 5.5}), 0);
}

TEST(BezPathMeasure, BoundingBoxIsTightOnCurves) {
  BezPath p;
  p.move_to({0, 0}).cubic_to({0, 100}, {100, 100}, {100, 0});
  const Rect box = p.bounding_box();
  EXPECT_NEAR(box.y1, 75.0, 1e-9);  // the curve peaks at 3/4 of its control height
  EXPECT_EQ(p.control_box().y1, 100.0);
  const Rect circle = to_path(Circle{{10, 20}, 5}).bounding_box();
  EXPECT_NEAR(circle.x0, 5, 1e-9);
  EXPECT_NEAR(circle.y1, 25, 1e-9);
  EXPECT_EQ(BezPath{}.bounding_box(), (Rect{}));
}

TEST(BezPathShapes, RoundedRectRadiiShrinkTogetherAndTransformsApply) {
  // Radii summing past a side are scaled by one factor: the left side of height
  // 20 holds 30 + 0, so every radius is scaled by 2/3 and the top-left becomes 20.
  const BezPath p = to_path(RoundedRect{{0, 0, 100, 20}, {30, 10, 0, 0}});
  const Rect box = p.bounding_box();
  EXPECT_NEAR(box.x0, 0, 1e-9);
  EXPECT_NEAR(box.y1, 20, 1e-9);
  EXPECT_NEAR(p.elements()[0].points[0].x, 20.0, 1e-12);
  // Reversed corners are normalised; negative and NaN radii count as 0.
  const BezPath q = to_path(RoundedRect{{10, 10, 0, 0}, {-3, std::nan(""), 0, 0}});
  EXPECT_NEAR(q.area(), 100, 1e-9);
  const BezPath moved = to_path(Rect{0, 0, 1, 1}).transformed(Affine::translate(5, 6) * Affine::scale(2));
  EXPECT_EQ(moved.bounding_box(), (Rect{5, 6, 7, 8}));
  EXPECT_FALSE(to_path(Line{{0, 0}, {std::nan(""), 1}}).is_finite());
  EXPECT_TRUE(to_path(Line{{0, 0}, {1, 1}}).is_finite());
}

// A huge sweep once cast its segment count unchecked (undefined behaviour
// the float-cast-overflow sanitizer stops on) and would have looped for ever.
TEST(BezPathShapes, ArcSweepsOfAnySizeGiveABoundedPath) {
  for (const double sweep : {1e12, -1e300, 3 * std::numbers::pi}) {
    SCOPED_TRACE(sweep);
    BezPath p;
    p.move_to({1, 0});
    append_arc(p, {0, 0}, {1, 1}, 0, 0, sweep);
    EXPECT_GE(p.size(), 2u);
    EXPECT_LE(p.size(), 1025u);
  }
  BezPath none;
  append_arc(none, {0, 0}, {1, 1}, 0, 0, std::numeric_limits<double>::infinity());
  EXPECT_EQ(none.size(), 0u);
}

TEST(BezPathSvg, WrittenDataParsesBackToTheSamePath) {
  BezPath p = to_path(RoundedRect{{0.5, 1.25, 40, 30}, {3, 4, 5, 6}});
  p.move_to({1e-7, -3}).quad_to({2, 2}, {3, 0.1});
  auto back = parse_svg_path(p.to_svg());
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, p);
}

}  // namespace
