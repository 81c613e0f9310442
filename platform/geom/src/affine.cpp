/*
 * Computes rotations, inverses and rectangle bounds for a 2D affine map, with a failed inversion
 * reported as nullopt instead of non-finite coefficients.
 */
#include "plat/geom/affine.hpp"

#include <algorithm>
#include <cmath>

namespace plat::geom {

Affine Affine::rotate(double radians) {
  const double s = std::sin(radians);
  const double co = std::cos(radians);
  return {co, s, -s, co, 0, 0};
}

bool Affine::is_finite() const {
  return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d) && std::isfinite(e) &&
         std::isfinite(f);
}

std::optional<Affine> Affine::inverse() const {
  if (!is_finite()) return std::nullopt;
  const double det = determinant();
  if (det == 0.0 || !std::isfinite(det)) return std::nullopt;
  const double inv = 1.0 / det;
  // A determinant can be non-zero yet too small to invert: 1e-310 passes the test above, but its
  // reciprocal overflows to infinity.
  if (!std::isfinite(inv)) return std::nullopt;
  Affine r{d * inv, -b * inv, -c * inv, a * inv, (c * f - d * e) * inv, (b * e - a * f) * inv};
  if (!r.is_finite()) return std::nullopt;
  return r;
}

Rect Affine::transform_rect_bbox(const Rect& r) const {
  const Point p0 = *this * Point{r.x0, r.y0};
  // Seeding from a mapped corner keeps the origin out of the box.
  Rect out{p0.x, p0.y, p0.x, p0.y};
  out = out.united(*this * Point{r.x1, r.y0});
  out = out.united(*this * Point{r.x1, r.y1});
  out = out.united(*this * Point{r.x0, r.y1});
  return out;
}

}  // namespace plat::geom
