// Simple shapes: circles, ellipses and line segments. Each converts to a
// Bézier path with to_path() (declared in bez_path.hpp).
#pragma once

#include "plat/geom/point.hpp"

namespace plat::geom {

struct Circle {
  Point center;
  double radius = 0.0;

  friend constexpr bool operator==(const Circle&, const Circle&) = default;
};

// An ellipse with radii along its own axes, turned by `rotation` radians
// (positive turns +x towards +y).
struct Ellipse {
  Point center;
  Vec2 radii;
  double rotation = 0.0;

  friend constexpr bool operator==(const Ellipse&, const Ellipse&) = default;
};

struct Line {
  Point p0;
  Point p1;

  friend constexpr bool operator==(const Line&, const Line&) = default;
};

}  // namespace plat::geom
