// Node geometry shared by the painter and the hit test: the rounded rectangle
// of a node and the clip shape a clipping node applies to its descendants.
//
// Inputs are the node's layout rectangle and attributes as the application set
// them; nothing here fails. A clip shape whose geometry is not finite (NaN or
// infinite insets, percentages or radii) is reported as absent, exactly like
// an SVG path that does not parse: the scene never receives a non-finite clip.
#pragma once

#include <array>
#include <optional>
#include <variant>

#include "nivora_compositor/view/types.hpp"
#include "nivora_layout/computed_layout.hpp"
#include "plat/geom/bez_path.hpp"
#include "plat/geom/rect.hpp"
#include "plat/geom/shapes.hpp"
#include "plat/scene/style.hpp"

namespace nivora_compositor::render::geometria {

// The rounded rectangle of a node: the rectangle (x0, y0, x1, y1) shrunk by
// `inset` on every side and normalised, with the corner radii (per corner when
// given, in the order top-left, top-right, bottom-right, bottom-left, else
// `radius` for all four) reduced by the inset, never below 0 and never above
// half of the rectangle's smaller side. A NaN radius counts as 0.
[[nodiscard]] plat::geom::RoundedRect node_rrect(double x0, double y0, double x1, double y1, double radius,
                                                 const std::optional<std::array<double, 4>>& corners, double inset);

// A clip shape with its fill rule.
struct ClipShape {
  std::variant<plat::geom::Rect, plat::geom::Ellipse, plat::geom::BezPath> shape;
  plat::scene::FillRule rule = plat::scene::FillRule::NonZero;
};

// The ellipse keyword codes, read from their f32 form (toward zero, NaN = 0,
// saturating beyond the i32 range).
enum class EllipseKeyword : std::uint8_t {
  Explicit = 0,
  ClosestSide = 1,       // both axes
  FarthestSide = 2,      // both axes
  ClosestSideOwn = 3,    // along the radius's own axis
  FarthestSideOwn = 4,   // every other code
};
[[nodiscard]] EllipseKeyword ellipse_keyword(float code) noexcept;

// One ellipse radius inside a reference box of bw × bh with the centre at
// (cx, cy) relative to the box; `horizontal` says whether it is radius x.
// Signed: the clip uses its absolute value.
[[nodiscard]] double ellipse_radius(const view::EllipseRadius& radius, bool horizontal, double cx, double cy,
                                    double bw, double bh) noexcept;

// The clip shape of a clipping node: the SVG path, else the polygon, else the
// ellipse, else the (inset) rectangle, all placed in the reference box (the
// layout rectangle shrunk by `box_inset`). Absent when the SVG path does not
// parse or the shape is not finite. Corners are never rounded.
[[nodiscard]] std::optional<ClipShape> clip_shape(const nivora_layout::Rect& rect,
                                                  const std::optional<view::Insets>& box_inset,
                                                  const std::optional<view::ClipSvgPath>& svg_path,
                                                  const std::optional<view::ClipPolygon>& polygon,
                                                  const std::optional<view::ClipEllipse>& ellipse,
                                                  const std::optional<view::Insets>& clip_inset);

// Whether every coordinate of the rectangle is finite.
[[nodiscard]] bool is_finite(const nivora_layout::Rect& rect) noexcept;

}  // namespace nivora_compositor::render::geometria
