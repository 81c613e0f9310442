// 2D affine transforms.
//
// An Affine holds six f64 coefficients (a, b, c, d, e, f) and maps (x, y) to
// (a·x + c·y + e, b·x + d·y + f). The product A * B applies B first, then A,
// so `parent * child` maps child coordinates to the parent's space.
// Nothing is checked on construction: inverse() is the place that refuses a
// singular or non-finite transform.
#pragma once

#include <array>
#include <optional>

#include "plat/geom/point.hpp"
#include "plat/geom/rect.hpp"

namespace plat::geom {

struct Affine {
  double a = 1.0;
  double b = 0.0;
  double c = 0.0;
  double d = 1.0;
  double e = 0.0;
  double f = 0.0;

  friend constexpr bool operator==(const Affine&, const Affine&) = default;

  [[nodiscard]] static constexpr Affine identity() { return {}; }
  [[nodiscard]] static constexpr Affine translate(Vec2 v) { return {1, 0, 0, 1, v.x, v.y}; }
  [[nodiscard]] static constexpr Affine translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
  [[nodiscard]] static constexpr Affine scale(double s) { return {s, 0, 0, s, 0, 0}; }
  [[nodiscard]] static constexpr Affine scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
  // Rotation by `radians`; positive angles turn +x towards +y (clockwise on a
  // y-down screen).
  [[nodiscard]] static Affine rotate(double radians);
  // Shear: x' = x + kx·y, y' = ky·x + y.
  [[nodiscard]] static constexpr Affine skew(double kx, double ky) { return {1, ky, kx, 1, 0, 0}; }
  [[nodiscard]] static constexpr Affine from_coeffs(const std::array<double, 6>& m) {
    return {m[0], m[1], m[2], m[3], m[4], m[5]};
  }

  [[nodiscard]] constexpr std::array<double, 6> coeffs() const { return {a, b, c, d, e, f}; }

  [[nodiscard]] constexpr Affine operator*(const Affine& o) const {
    return {a * o.a + c * o.b,     b * o.a + d * o.b,     a * o.c + c * o.d,
            b * o.c + d * o.d,     a * o.e + c * o.f + e, b * o.e + d * o.f + f};
  }
  [[nodiscard]] constexpr Point operator*(Point p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
  // A vector moves with the linear part only.
  [[nodiscard]] constexpr Vec2 apply_linear(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }

  // This transform followed by a translation: translate(v) * (*this).
  [[nodiscard]] constexpr Affine then_translate(Vec2 v) const { return {a, b, c, d, e + v.x, f + v.y}; }
  [[nodiscard]] constexpr Vec2 translation() const { return {e, f}; }

  [[nodiscard]] constexpr double determinant() const { return a * d - b * c; }
  [[nodiscard]] bool is_finite() const;
  // The inverse, absent when a coefficient is not finite or the determinant is
  // 0 (or too small for 1/det to be finite).
  [[nodiscard]] std::optional<Affine> inverse() const;

  // Bounding box of the image of `r` (the four transformed corners).
  [[nodiscard]] Rect transform_rect_bbox(const Rect& r) const;
};

}  // namespace plat::geom
