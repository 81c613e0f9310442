// Points, vectors and sizes of the 2D geometry layer.
//
// All coordinates are f64 in whatever space the caller works in (the toolkit
// uses the pixels of the window surface, y growing downwards). The types are
// plain values: no invariant is enforced, NaN and infinities pass through and
// the consumers (the scene recorder, the rasteriser) decide what they mean.
#pragma once

#include <cmath>

namespace plat::geom {

// A displacement.
struct Vec2 {
  double x = 0.0;
  double y = 0.0;

  friend constexpr bool operator==(const Vec2&, const Vec2&) = default;
  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator-() const { return {-x, -y}; }
  constexpr Vec2 operator*(double s) const { return {x * s, y * s}; }
  [[nodiscard]] constexpr double dot(Vec2 o) const { return x * o.x + y * o.y; }
  // z component of the 3D cross product: positive when `o` turns clockwise on a
  // y-down screen.
  [[nodiscard]] constexpr double cross(Vec2 o) const { return x * o.y - y * o.x; }
  [[nodiscard]] double length() const { return std::hypot(x, y); }
};

// A position.
struct Point {
  double x = 0.0;
  double y = 0.0;

  friend constexpr bool operator==(const Point&, const Point&) = default;
  constexpr Point operator+(Vec2 v) const { return {x + v.x, y + v.y}; }
  constexpr Point operator-(Vec2 v) const { return {x - v.x, y - v.y}; }
  constexpr Vec2 operator-(Point o) const { return {x - o.x, y - o.y}; }
  [[nodiscard]] constexpr Vec2 to_vec2() const { return {x, y}; }
  [[nodiscard]] constexpr Point lerp(Point o, double t) const { return {x + (o.x - x) * t, y + (o.y - y) * t}; }
  [[nodiscard]] double distance(Point o) const { return (*this - o).length(); }
  [[nodiscard]] bool is_finite() const { return std::isfinite(x) && std::isfinite(y); }
};

// A width and a height.
struct Size {
  double width = 0.0;
  double height = 0.0;

  friend constexpr bool operator==(const Size&, const Size&) = default;
};

}  // namespace plat::geom
