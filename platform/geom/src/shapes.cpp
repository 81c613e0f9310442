// Conversion of the simple shapes to Bézier paths.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "plat/base/numeric.hpp"
#include "plat/geom/bez_path.hpp"

namespace plat::geom {

void append_arc(BezPath& path, Point center, Vec2 radii, double x_rotation, double start, double sweep) {
  if (sweep == 0.0 || !std::isfinite(sweep)) return;
  // One cubic per quarter turn at most: the radial error stays below 3e-4 of
  // the radius. A sweep of many turns only retraces the ellipse, so the count
  // is capped: an absurd sweep costs a bounded path, not a hang.
  constexpr int kMaxCubics = 1024;
  const int n = std::clamp(
      plat::base::saturate_cast<int>(std::ceil(std::abs(sweep) / (std::numbers::pi / 2) - 1e-9)), 1, kMaxCubics);
  const double step = sweep / n;
  const double k = 4.0 / 3.0 * std::tan(step / 4.0);
  const double cr = std::cos(x_rotation), sr = std::sin(x_rotation);
  auto map = [&](double ux, double uy) {
    const double x = ux * radii.x, y = uy * radii.y;
    return Point{center.x + x * cr - y * sr, center.y + x * sr + y * cr};
  };
  double a0 = start;
  for (int i = 0; i < n; ++i) {
    const double a1 = start + step * (i + 1);
    const double c0 = std::cos(a0), s0 = std::sin(a0), c1 = std::cos(a1), s1 = std::sin(a1);
    path.cubic_to(map(c0 - k * s0, s0 + k * c0), map(c1 + k * s1, s1 - k * c1), map(c1, s1));
    a0 = a1;
  }
}

BezPath to_path(const BezPath& path) { return path; }

namespace {

// A rounded rectangle's corners as to_path draws them: NaN and negatives count
// as 0, and neighbouring corners must not overlap (every radius scaled by one
// factor).
struct Corners {
  double tl, tr, br, bl;
};

Corners corners_of(const RoundedRect& rr, const Rect& r) {
  auto clean = [](double v) { return v > 0.0 ? v : 0.0; };
  double tl = clean(rr.radii.top_left), tr = clean(rr.radii.top_right), br = clean(rr.radii.bottom_right),
         bl = clean(rr.radii.bottom_left);
  double factor = 1.0;
  auto limit = [&](double side, double sum) {
    if (sum > side && sum > 0.0) factor = std::min(factor, side / sum);
  };
  limit(r.width(), tl + tr);
  limit(r.width(), bl + br);
  limit(r.height(), tl + bl);
  limit(r.height(), tr + br);
  return {tl * factor, tr * factor, br * factor, bl * factor};
}

PathEl element(PathVerb verb, Point p = {}) { return {verb, {p}}; }

}  // namespace

std::span<const PathEl> square_path(const Rect& rect, std::array<PathEl, 6>& out) {
  out[0] = element(PathVerb::MoveTo, {rect.x0, rect.y0});
  out[1] = element(PathVerb::LineTo, {rect.x1, rect.y0});
  out[2] = element(PathVerb::LineTo, {rect.x1, rect.y1});
  out[3] = element(PathVerb::LineTo, {rect.x0, rect.y1});
  out[4] = element(PathVerb::Close);
  return std::span<const PathEl>(out).first(5);
}

std::span<const PathEl> square_path(const RoundedRect& rr, std::array<PathEl, 6>& out) {
  const Rect r = rr.rect.normalized();
  const RoundedRectRadii& given = rr.radii;
  // No radius above 0 (the usual box) leaves every corner at +0 whatever the
  // sides; otherwise the scaled radii decide.
  const bool square = !(given.top_left > 0) && !(given.top_right > 0) && !(given.bottom_right > 0) &&
                      !(given.bottom_left > 0);
  const auto [tl, tr, br, bl] = square ? Corners{0.0, 0.0, 0.0, 0.0} : corners_of(rr, r);
  if (tl > 0 || tr > 0 || br > 0 || bl > 0) return {};
  // The very sums to_path makes (x + 0 turns -0 into +0), without its arcs.
  out[0] = element(PathVerb::MoveTo, {r.x0 + tl, r.y0});
  out[1] = element(PathVerb::LineTo, {r.x1 - tr, r.y0});
  out[2] = element(PathVerb::LineTo, {r.x1, r.y1 - br});
  out[3] = element(PathVerb::LineTo, {r.x0 + bl, r.y1});
  out[4] = element(PathVerb::LineTo, {r.x0, r.y0 + tl});
  out[5] = element(PathVerb::Close);
  return out;
}

BezPath to_path(const Rect& rect) {
  std::array<PathEl, 6> elements;
  const std::span<const PathEl> path = square_path(rect, elements);
  return BezPath(std::vector<PathEl>(path.begin(), path.end()));
}

BezPath to_path(const RoundedRect& rr) {
  const Rect r = rr.rect.normalized();
  const auto [tl, tr, br, bl] = corners_of(rr, r);
  constexpr double kPi = std::numbers::pi;
  BezPath p;
  p.reserve(10);
  p.move_to({r.x0 + tl, r.y0});
  p.line_to({r.x1 - tr, r.y0});
  if (tr > 0) append_arc(p, {r.x1 - tr, r.y0 + tr}, {tr, tr}, 0, -kPi / 2, kPi / 2);
  p.line_to({r.x1, r.y1 - br});
  if (br > 0) append_arc(p, {r.x1 - br, r.y1 - br}, {br, br}, 0, 0, kPi / 2);
  p.line_to({r.x0 + bl, r.y1});
  if (bl > 0) append_arc(p, {r.x0 + bl, r.y1 - bl}, {bl, bl}, 0, kPi / 2, kPi / 2);
  p.line_to({r.x0, r.y0 + tl});
  if (tl > 0) append_arc(p, {r.x0 + tl, r.y0 + tl}, {tl, tl}, 0, kPi, kPi / 2);
  p.close_path();
  return p;
}

BezPath to_path(const Ellipse& e) {
  BezPath p;
  p.reserve(6);
  const double cr = std::cos(e.rotation), sr = std::sin(e.rotation);
  p.move_to({e.center.x + e.radii.x * cr, e.center.y + e.radii.x * sr});
  append_arc(p, e.center, e.radii, e.rotation, 0.0, 2.0 * std::numbers::pi);
  p.close_path();
  return p;
}

BezPath to_path(const Circle& c) { return to_path(Ellipse{c.center, {c.radius, c.radius}, 0.0}); }

BezPath to_path(const Line& line) {
  BezPath p;
  p.move_to(line.p0).line_to(line.p1);
  return p;
}

}  // namespace plat::geom
