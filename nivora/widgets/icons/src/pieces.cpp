#include "pieces.hpp"

#include <cmath>
#include <numbers>

namespace nivora_icons::pieces {

void line(BezPath& path, Point a, Point b) { path.move_to(a).line_to(b); }

void polyline(BezPath& path, std::initializer_list<Point> points) {
  bool first = true;
  for (Point p : points) {
    if (first) path.move_to(p); else path.line_to(p);
    first = false;
  }
}

void closed(BezPath& path, std::initializer_list<Point> points) {
  polyline(path, points);
  path.close_path();
}

void rectangle(BezPath& path, Point a, Point b) { closed(path, {a, {b.x, a.y}, b, {a.x, b.y}}); }

void arc(BezPath& path, Point centre, double radius, double start, double sweep, unsigned n) {
  for (unsigned k = 0; k <= n; ++k) {
    // k = 0 is the start itself, so that n = 0 gives one point, not 0 / 0.
    const double angle = k == 0 ? start : start + static_cast<double>(k) * sweep / static_cast<double>(n);
    const Point p{centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)};
    if (k == 0) path.move_to(p); else path.line_to(p);
  }
}

void ring(BezPath& path, Point centre, double radius, unsigned n) {
  // Sampled in place: the elements path_circle would return, without a
  // path of its own to copy from.
  arc(path, centre, radius, 0.0, 2.0 * std::numbers::pi, n);
}

}  // namespace nivora_icons::pieces
