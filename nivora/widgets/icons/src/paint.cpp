#include "nivora_icons/paint.hpp"

#include <cmath>

#include "plat/geom/affine.hpp"
#include "plat/scene/style.hpp"

namespace nivora_icons {

namespace {

// Offset that centres a square of `side` on an axis of `length`; an axis of
// unknown (NaN) length starts the square at its edge.
double centring_offset(float length, double side) { return std::isnan(length) ? 0.0 : (length - side) * 0.5; }

}  // namespace

void paint_icon(plat::scene::Scene& scene, const nivora_layout::Rect& rect, Icon icon, plat::scene::Color colour,
                float stroke_width) {
  // std::fmin takes the other side where exactly one is NaN.
  const double side = std::fmin(rect.w, rect.h);
  if (!std::isfinite(side) || side <= 0) return;
  const double tx = rect.x + centring_offset(rect.w, side);
  const double ty = rect.y + centring_offset(rect.h, side);
  // An infinite length or position would put the icon nowhere.
  if (!std::isfinite(tx) || !std::isfinite(ty)) return;

  const double scale = side / 24.0;
  const auto transform = plat::geom::Affine::translate(tx, ty) * plat::geom::Affine::scale(scale);
  const plat::scene::Stroke style{
      .width = static_cast<double>(stroke_width),
      .join = plat::scene::Join::Round,
      .miter_limit = 4.0,
      .start_cap = plat::scene::Cap::Round,
      .end_cap = plat::scene::Cap::Round,
      .dash_pattern = {},
      .dash_offset = 0.0,
  };
  const plat::geom::BezPath path = icon.path();
  scene.stroke(style, transform, colour, std::nullopt, path);
}

}  // namespace nivora_icons
