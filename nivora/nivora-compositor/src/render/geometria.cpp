/*
 * Turns layout rectangles and style values into double-precision shapes for painting and clipping.
 * clip_shape first settles a reference box and then builds the first shape present, in the order
 * SVG path, polygon, ellipse, plain rectangle. A chosen shape that cannot be built, or has a
 * non-finite coordinate, ends in nullopt and does not fall through to the next kind. Ellipse radii
 * go through ellipse_radius, which decodes the numeric keyword and works in coordinates relative
 * to that box.
 */
#include "nivora_compositor/render/geometria.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "plat/base/numeric.hpp"
#include "plat/geom/svg_path.hpp"

namespace nivora_compositor::render::geometria {

using plat::geom::BezPath;
using plat::geom::Ellipse;
using plat::geom::Point;
using plat::geom::Rect;
using plat::geom::RoundedRect;
using plat::scene::FillRule;

RoundedRect node_rrect(double x0, double y0, double x1, double y1, double radius,
                       const std::optional<std::array<double, 4>>& corners, double inset) {
  // An inset above half a side makes the edges cross, and normalizing puts them back in order: x
  // from 0 to 10 with inset 8 gives 8 and 2, hence 2 to 8.
  const Rect rect = Rect{x0 + inset, y0 + inset, x1 - inset, y1 - inset}.normalized();
  // No radius may exceed half the shorter side. A 100 by 40 box with inset 2 becomes 96 by 36, so
  // the limit is 18: radius 30 shrinks to 28 and is then cut to 18, while radius 1 becomes 0.
  const double limit = std::min(rect.width(), rect.height()) / 2;
  // fmax/fmin: a NaN radius reads as no rounding instead of reaching the scene.
  const auto corner = [&](double r) { return std::fmin(std::fmax(r - inset, 0.0), limit); };
  if (!corners) {
    const double r = corner(radius);  // one radius for the four corners: worked out once
    return {rect, {r, r, r, r}};
  }
  return {rect, {corner((*corners)[0]), corner((*corners)[1]), corner((*corners)[2]), corner((*corners)[3])}};
}

EllipseKeyword ellipse_keyword(float code) noexcept {
  // Numbers outside 0 to 3, such as -1 or 4, read as FarthestSideOwn.
  switch (plat::base::saturate_cast<std::int32_t>(code)) {
    case 0:
      return EllipseKeyword::Explicit;
    case 1:
      return EllipseKeyword::ClosestSide;
    case 2:
      return EllipseKeyword::FarthestSide;
    case 3:
      return EllipseKeyword::ClosestSideOwn;
    default:
      return EllipseKeyword::FarthestSideOwn;
  }
}

double ellipse_radius(const view::EllipseRadius& r, bool horizontal, double cx, double cy, double bw,
                      double bh) noexcept {
  // Distances from the centre to the two sides on the radius's own axis. In a box 100 wide with cx
  // = 30 they are 30 and 70. A centre outside the box makes the near one negative.
  const double own_near = horizontal ? std::min(cx, bw - cx) : std::min(cy, bh - cy);
  const double own_far = horizontal ? std::max(cx, bw - cx) : std::max(cy, bh - cy);
  switch (ellipse_keyword(r.keyword)) {
    case EllipseKeyword::Explicit: {
      // Dividing by the square root of 2 makes the diagonal of a square equal its side, so 50% of
      // a 100 by 100 box is 50.
      const double diagonal = std::sqrt(bw * bw + bh * bh) / std::sqrt(2.0);
      return r.px + r.percent_w / 100.0 * bw + r.percent_h / 100.0 * bh + r.percent_diagonal / 100.0 * diagonal;
    }
    case EllipseKeyword::ClosestSide:
      return std::min({cx, bw - cx, cy, bh - cy});
    case EllipseKeyword::FarthestSide:
      return std::max({cx, bw - cx, cy, bh - cy});
    case EllipseKeyword::ClosestSideOwn:
      return own_near;
    case EllipseKeyword::FarthestSideOwn:
      return own_far;
  }
  // Not reached, since ellipse_keyword returns only the five cases handled above.
  return 0;
}

// Tests the four stored values only. The sum r.x + r.w can still overflow a float, so code that
// adds them in f32 must allow for that.
bool is_finite(const nivora_layout::Rect& r) noexcept {
  return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.w) && std::isfinite(r.h);
}

namespace {

// Every byte other than 1 means NonZero.
FillRule fill_rule(std::uint8_t byte) { return byte == 1 ? FillRule::EvenOdd : FillRule::NonZero; }

bool finite(const Rect& r) {
  return std::isfinite(r.x0) && std::isfinite(r.y0) && std::isfinite(r.x1) && std::isfinite(r.y1);
}

}  // namespace

std::optional<ClipShape> clip_shape(const nivora_layout::Rect& rect, const std::optional<view::Insets>& box_inset,
                                    const std::optional<view::ClipSvgPath>& svg_path,
                                    const std::optional<view::ClipPolygon>& polygon,
                                    const std::optional<view::ClipEllipse>& ellipse,
                                    const std::optional<view::Insets>& clip_inset) {
  // Reference box, in f64 from the f32 layout values.
  double ox = rect.x, oy = rect.y, bw = rect.w, bh = rect.h;
  if (box_inset) {
    ox = rect.x + double{box_inset->left};
    oy = rect.y + double{box_inset->top};
    // Insets wider than the box leave a width of 0 instead of a negative one. With w = 100, left 5
    // and right 15 the box starts 5 further right and is 80 wide. A NaN passes through max as its
    // first argument and is caught by the check below.
    bw = std::max(double{rect.w} - box_inset->left - box_inset->right, 0.0);
    bh = std::max(double{rect.h} - box_inset->top - box_inset->bottom, 0.0);
  }
  if (!std::isfinite(ox) || !std::isfinite(oy) || !std::isfinite(bw) || !std::isfinite(bh)) return std::nullopt;

  if (svg_path) {
    auto parsed = plat::geom::parse_svg_path(svg_path->path);
    if (!parsed) return std::nullopt;
    // Path coordinates are relative to the reference box's corner. They are moved there but not
    // scaled to its size.
    parsed->apply_affine(plat::geom::Affine::translate(ox, oy));
    if (!parsed->is_finite()) return std::nullopt;
    return ClipShape{std::move(*parsed), fill_rule(svg_path->fill_rule)};
  }
  if (polygon) {
    BezPath path;
    path.reserve(polygon->points.size() + 1);
    bool first = true;
    for (const view::PolygonPoint& p : polygon->points) {
      // Percentages of x refer to the box's width and those of y to its height: 50% plus 10 px in
      // a box 80 wide lands 50 from its left edge.
      const Point q{ox + p.x_px + p.x_percent / 100.0 * bw, oy + p.y_px + p.y_percent / 100.0 * bh};
      if (first) path.move_to(q);
      else path.line_to(q);
      first = false;
    }
    path.close_path();
    if (!path.is_finite()) return std::nullopt;
    return ClipShape{std::move(path), fill_rule(polygon->fill_rule)};
  }
  if (ellipse) {
    const view::PolygonPoint& c = ellipse->centre;
    const double cx = c.x_px + c.x_percent / 100.0 * bw;
    const double cy = c.y_px + c.y_percent / 100.0 * bh;
    // A side keyword gives a negative radius when the centre lies outside the box, so the
    // magnitude is used.
    const double rx = std::abs(ellipse_radius(ellipse->rx, true, cx, cy, bw, bh));
    const double ry = std::abs(ellipse_radius(ellipse->ry, false, cx, cy, bw, bh));
    const Point centre{ox + cx, oy + cy};
    if (!centre.is_finite() || !std::isfinite(rx) || !std::isfinite(ry)) return std::nullopt;
    return ClipShape{Ellipse{centre, {rx, ry}, 0.0}, FillRule::NonZero};
  }
  Rect r{ox, oy, ox + bw, oy + bh};
  // This inset applies to the plain rectangle alone and comes on top of box_inset. The shapes
  // above ignore it.
  if (clip_inset) r = {ox + clip_inset->left, oy + clip_inset->top, ox + bw - clip_inset->right, oy + bh - clip_inset->bottom};
  if (!finite(r)) return std::nullopt;
  return ClipShape{r, FillRule::NonZero};
}

}  // namespace nivora_compositor::render::geometria
