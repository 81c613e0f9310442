// Axis-aligned rectangles, insets and rounded rectangles.
//
// A Rect is stored by its two corners (x0, y0) and (x1, y1); the constructors
// keep whatever order they are given, and normalized() puts the smaller
// coordinates first. Width and height of an unnormalised rectangle are negative.
#pragma once

#include <algorithm>
#include <array>

#include "plat/geom/point.hpp"

namespace plat::geom {

struct Rect {
  double x0 = 0.0;
  double y0 = 0.0;
  double x1 = 0.0;
  double y1 = 0.0;

  friend constexpr bool operator==(const Rect&, const Rect&) = default;

  [[nodiscard]] static constexpr Rect from_points(Point a, Point b) { return {a.x, a.y, b.x, b.y}; }
  [[nodiscard]] static constexpr Rect from_origin_size(Point origin, Size size) {
    return {origin.x, origin.y, origin.x + size.width, origin.y + size.height};
  }

  [[nodiscard]] constexpr double width() const { return x1 - x0; }
  [[nodiscard]] constexpr double height() const { return y1 - y0; }
  [[nodiscard]] constexpr Size size() const { return {width(), height()}; }
  [[nodiscard]] constexpr Point origin() const { return {x0, y0}; }
  [[nodiscard]] constexpr Point center() const { return {(x0 + x1) * 0.5, (y0 + y1) * 0.5}; }
  [[nodiscard]] constexpr double area() const { return width() * height(); }
  [[nodiscard]] constexpr bool is_empty() const { return !(x1 > x0 && y1 > y0); }

  [[nodiscard]] constexpr Rect normalized() const {
    return {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
  }
  // Half-open containment: the left and top edges are inside, the right and
  // bottom edges are not.
  [[nodiscard]] constexpr bool contains(Point p) const { return p.x >= x0 && p.x < x1 && p.y >= y0 && p.y < y1; }
  // Smallest rectangle holding both (both assumed normalised).
  [[nodiscard]] constexpr Rect united(const Rect& o) const {
    return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
  }
  [[nodiscard]] constexpr Rect united(Point p) const {
    return {std::min(x0, p.x), std::min(y0, p.y), std::max(x1, p.x), std::max(y1, p.y)};
  }
  // Overlap of both; empty (is_empty) when they do not meet.
  [[nodiscard]] constexpr Rect intersected(const Rect& o) const {
    return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
  }
  // Grown by `d` on every side (shrunk when negative).
  [[nodiscard]] constexpr Rect inflated(double dx, double dy) const { return {x0 - dx, y0 - dy, x1 + dx, y1 + dy}; }
  [[nodiscard]] constexpr Rect translated(Vec2 v) const { return {x0 + v.x, y0 + v.y, x1 + v.x, y1 + v.y}; }
};

// Distances from the four edges of a box, in pixels (f32, as the layout keeps
// them): top, right, bottom, left.
struct Insets {
  float top = 0.0f;
  float right = 0.0f;
  float bottom = 0.0f;
  float left = 0.0f;

  friend constexpr bool operator==(const Insets&, const Insets&) = default;
};

// Corner radii in the order top-left, top-right, bottom-right, bottom-left.
struct RoundedRectRadii {
  double top_left = 0.0;
  double top_right = 0.0;
  double bottom_right = 0.0;
  double bottom_left = 0.0;

  friend constexpr bool operator==(const RoundedRectRadii&, const RoundedRectRadii&) = default;
  [[nodiscard]] static constexpr RoundedRectRadii uniform(double r) { return {r, r, r, r}; }
  [[nodiscard]] constexpr std::array<double, 4> as_array() const { return {top_left, top_right, bottom_right, bottom_left}; }
};

// A rectangle with per-corner radii. to_path() normalises the rectangle and
// scales the radii down (all by one factor, as CSS does) when two neighbouring
// corners would overlap; negative radii count as 0.
struct RoundedRect {
  Rect rect;
  RoundedRectRadii radii;

  friend constexpr bool operator==(const RoundedRect&, const RoundedRect&) = default;
  [[nodiscard]] static constexpr RoundedRect uniform(Rect r, double radius) {
    return {r, RoundedRectRadii::uniform(radius)};
  }
};

}  // namespace plat::geom
