// Node geometry: rounded rectangles, ellipse keywords and clip shapes, with
// the worked numbers of their definitions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "nivora_compositor/render/geometria.hpp"

namespace {

using namespace nivora_compositor::render::geometria;
using nivora_compositor::view::ClipEllipse;
using nivora_compositor::view::ClipPolygon;
using nivora_compositor::view::ClipSvgPath;
using nivora_compositor::view::EllipseRadius;
using nivora_compositor::view::Insets;
using nivora_compositor::view::PolygonPoint;
using plat::geom::BezPath;
using plat::geom::Ellipse;
using plat::geom::Rect;
using plat::geom::RoundedRectRadii;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// When corners are given they replace the single radius; the case with radius 99 shows that it is
// then ignored.
struct RrectCase {
  const char* name;
  Rect in;
  double radius;
  std::optional<std::array<double, 4>> corners;
  double inset;
  Rect rect;
  RoundedRectRadii radii;
};

TEST(NodeRrect, WorkedNumbers) {
  // The inset moves the sides in and is taken off each radius, which then stays between 0 and half
  // the shorter side. With inset 5, corners 4, 8, 0, 12 become 0, 3, 0, 7. An inset of 8 on a 10 ×
  // 10 box makes the sides cross, and the rectangle is put back in order as 2 to 8.
  const RrectCase cases[] = {
      {"radius clamped to half the height", {0, 0, 100, 20}, 30, {}, 0, {0, 0, 100, 20}, RoundedRectRadii::uniform(10)},
      {"inset shrinks rect and clamp", {0, 0, 100, 20}, 30, {}, 2, {2, 2, 98, 18}, RoundedRectRadii::uniform(8)},
      {"corner radii minus inset, never negative", {0, 0, 400, 400}, 99, std::array<double, 4>{4, 8, 0, 12}, 5,
       {5, 5, 395, 395}, {0, 3, 0, 7}},
      {"border inset of a 2 px border", {0, 0, 100, 40}, 8, {}, 1, {1, 1, 99, 39}, RoundedRectRadii::uniform(7)},
      {"inset beyond the size normalises", {0, 0, 10, 10}, 4, {}, 8, {2, 2, 8, 8}, RoundedRectRadii::uniform(0)},
      {"NaN radius is no rounding", {0, 0, 10, 10}, kNaN, {}, 0, {0, 0, 10, 10}, RoundedRectRadii::uniform(0)},
      {"infinite corner is half the side", {0, 0, 10, 20}, 0, std::array<double, 4>{kInf, kNaN, 1, 2}, 0,
       {0, 0, 10, 20}, {5, 0, 1, 2}},
  };
  for (const RrectCase& c : cases) {
    const auto rr = node_rrect(c.in.x0, c.in.y0, c.in.x1, c.in.y1, c.radius, c.corners, c.inset);
    EXPECT_EQ(rr.rect, c.rect) << c.name;
    EXPECT_EQ(rr.radii, c.radii) << c.name;
  }
}

// The fraction is cut off first, so 0.9 and −0.5 both read as 0, as does NaN. Whatever then lies
// outside 0 to 3, on either side, is FarthestSideOwn. Values such as 1e30 must be caught before a
// conversion to an integer, which C++ leaves undefined when out of range.
TEST(EllipseKeyword, CodesReadTowardZeroAndSaturate) {
  const std::pair<float, EllipseKeyword> cases[] = {
      {0.0f, EllipseKeyword::Explicit},          {0.9f, EllipseKeyword::Explicit},
      {kNaN, EllipseKeyword::Explicit},          {1.0f, EllipseKeyword::ClosestSide},
      {2.9f, EllipseKeyword::FarthestSide},      {3.0f, EllipseKeyword::ClosestSideOwn},
      {-0.5f, EllipseKeyword::Explicit},         {-1.0f, EllipseKeyword::FarthestSideOwn},
      {4.0f, EllipseKeyword::FarthestSideOwn},   {1e30f, EllipseKeyword::FarthestSideOwn},
      {-kInf, EllipseKeyword::FarthestSideOwn},  {kInf, EllipseKeyword::FarthestSideOwn},
  };
  for (const auto& [code, want] : cases) EXPECT_EQ(ellipse_keyword(code), want) << code;
}

ClipEllipse circle(float keyword, float percent_diagonal = 0) {
  ClipEllipse e;
  // Pixel and percent pairs for x and y: the centre is the middle of the box.
  e.centre = {0, 50, 0, 50};
  e.rx = e.ry = EllipseRadius{0, 0, 0, percent_diagonal, keyword};
  return e;
}

// The shape must be present and hold an ellipse. The reference points into the argument, so with a
// temporary it is good only until the end of the statement.
const Ellipse& ellipse_of(const std::optional<ClipShape>& shape) { return std::get<Ellipse>(shape->shape); }

TEST(ClipShape, CircleKeywordsOnA200By100Box) {
  const nivora_layout::Rect box{10, 20, 200, 100};
  const auto closest = clip_shape(box, {}, {}, {}, circle(1), {});
  ASSERT_TRUE(closest);
  EXPECT_EQ(ellipse_of(closest).center, (plat::geom::Point{110, 70}));
  EXPECT_EQ(ellipse_of(closest).radii, (plat::geom::Vec2{50, 50}));
  // From the centre the sides are 100 away across and 50 away up and down, so closest gives 50 and
  // farthest 100 on both axes.
  EXPECT_EQ(ellipse_of(clip_shape(box, {}, {}, {}, circle(2), {})).radii, (plat::geom::Vec2{100, 100}));
  // Own axis: x looks at the width, y at the height.
  EXPECT_EQ(ellipse_of(clip_shape(box, {}, {}, {}, circle(3), {})).radii, (plat::geom::Vec2{100, 50}));
  // Code 7 is past the known ones and reads as farthest side per axis, which for a centred ellipse
  // equals the closest side.
  EXPECT_EQ(ellipse_of(clip_shape(box, {}, {}, {}, circle(7), {})).radii, (plat::geom::Vec2{100, 50}));
  const auto diagonal = ellipse_of(clip_shape(box, {}, {}, {}, circle(0, 50), {})).radii;
  // The percentage refers to the diagonal divided by √2: √(200² + 100²) / √2 = 158.114, and half
  // of it is 79.057.
  EXPECT_NEAR(diagonal.x, 79.0569, 1e-3);
  EXPECT_NEAR(diagonal.y, 79.0569, 1e-3);
}

TEST(ClipShape, NegativeExplicitRadiusIsTakenAsItsSize) {
  ClipEllipse e = circle(0);
  e.rx.px = -30;
  e.ry.px = 20;
  // The sign is dropped, so −30 gives a radius of 30 instead of an empty or mirrored ellipse.
  EXPECT_EQ(ellipse_of(clip_shape({0, 0, 200, 100}, {}, {}, {}, e, {})).radii, (plat::geom::Vec2{30, 20}));
}

TEST(ClipShape, PolygonPointsMixPixelsAndPercent) {
  const ClipPolygon polygon{1, {{0, 50, 0, 100}, {10, 0, 5, 0}, {0, 100, 0, 0}}};
  const auto shape = clip_shape({20, 30, 200, 100}, {}, {}, polygon, {}, {});
  ASSERT_TRUE(shape);
  EXPECT_EQ(shape->rule, plat::scene::FillRule::EvenOdd);
  const BezPath& path = std::get<BezPath>(shape->shape);
  // Each coordinate is box origin + pixels + percent of the side. The first point is 20 + 50 % of
  // 200 = 120 and 30 + 100 % of 100 = 130; the second, in pure pixels, is (30, 35).
  EXPECT_EQ(path.to_svg(), "M 120,130 L 30,35 L 220,30 Z");
}

// A polygon without points is still a clip, unlike the broken shapes below that give none.
TEST(ClipShape, EmptyPolygonOnlyCloses) {
  const auto shape = clip_shape({0, 0, 50, 50}, {}, {}, ClipPolygon{0, {}}, {}, {});
  ASSERT_TRUE(shape);
  const BezPath& path = std::get<BezPath>(shape->shape);
  ASSERT_EQ(path.size(), 1u);
  EXPECT_EQ(path.elements()[0].verb, plat::geom::PathVerb::Close);
}

TEST(ClipShape, SvgPathIsPlacedAtTheBoxOriginUnscaled) {
  const auto shape = clip_shape({10, 10, 100, 100}, Insets{5, 0, 0, 5}, ClipSvgPath{0, "M0 0 L50 0 L0 50 Z"}, {}, {}, {});
  ASSERT_TRUE(shape);
  // The insets run top, right, bottom, left, so the origin is (10 + 5, 10 + 5). The 50-unit sides
  // keep their length although the box is larger.
  EXPECT_EQ(std::get<BezPath>(shape->shape).to_svg(), "M 15,15 L 65,15 L 15,65 Z");
}

// A shape that cannot be read or worked out leaves the node unclipped instead of hiding it. One
// bad number is enough, in the shape itself or in the reference box.
TEST(ClipShape, UnparsableOrNonFiniteShapesGiveNoClip) {
  const nivora_layout::Rect box{0, 0, 100, 100};
  EXPECT_FALSE(clip_shape(box, {}, ClipSvgPath{0, "L 10 10"}, {}, {}, {}));
  EXPECT_FALSE(clip_shape(box, {}, ClipSvgPath{0, "M 0 0 L x"}, {}, {}, {}));
  EXPECT_FALSE(clip_shape(box, {}, {}, ClipPolygon{0, {{kNaN, 0, 0, 0}}}, {}, {}));
  ClipEllipse huge = circle(0);
  huge.rx.px = kInf;
  EXPECT_FALSE(clip_shape(box, {}, {}, {}, huge, {}));
  EXPECT_FALSE(clip_shape(box, {}, {}, {}, {}, Insets{kNaN, 0, 0, 0}));
  EXPECT_FALSE(clip_shape(box, Insets{0, 0, 0, kInf}, {}, {}, {}, {}));
  // The SVG path wins over the other shapes, so a bad path is no clip at all.
  EXPECT_FALSE(clip_shape(box, {}, ClipSvgPath{0, "Q"}, ClipPolygon{0, {{0, 0, 0, 0}}}, {}, {}));
}

TEST(ClipShape, InsetRectangleWithAndWithoutReferenceBox) {
  const nivora_layout::Rect node{7, 3, 100, 100};
  const auto inset = clip_shape(node, {}, {}, {}, {}, Insets{10, 20, 30, 40});
  // Top 10, right 20, bottom 30, left 40: x runs from 7 + 40 = 47 to 107 − 20 = 87 and y from 3 +
  // 10 = 13 to 103 − 30 = 73.
  EXPECT_EQ(std::get<Rect>(inset->shape), (Rect{47, 13, 87, 73}));
  const auto plain = clip_shape(node, {}, {}, {}, {}, {});
  EXPECT_EQ(std::get<Rect>(plain->shape), (Rect{7, 3, 107, 103}));
  // The reference box shrinks first and never below zero size.
  const auto boxed = clip_shape(node, Insets{60, 0, 60, 10}, {}, {}, {}, {});
  // Top and bottom take 120 from a height of 100, so the height stops at 0 and both y values are 3
  // + 60 = 63.
  EXPECT_EQ(std::get<Rect>(boxed->shape), (Rect{17, 63, 107, 63}));
}

}  // namespace
