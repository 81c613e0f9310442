/*
 * Records the dock rail's shapes into a caller's scene and works out the order of ids after a
 * drop. Each painter first rejects an unusable rectangle, then fills one or two shapes at absolute
 * coordinates under the identity transform. No function keeps state between calls, so the glint's
 * position follows from the time argument alone. Reordering works on its own copy of the ids.
 */
#include "nivora_widget_dock_rail/paint.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "plat/base/numeric.hpp"
#include "plat/geom/bez_path.hpp"
#include "plat/geom/rect.hpp"
#include "plat/scene/recording.hpp"

namespace nivora_widget_dock_rail {

namespace {

using plat::geom::Affine;
using plat::scene::Color;
using plat::scene::FillRule;

bool usable(float x, float y, float w, float h) noexcept {
  return std::isfinite(x) && std::isfinite(y) && std::isfinite(w) && std::isfinite(h) && w > 0 && h > 0;
}

// A pill of the rectangle: radius min(|w/2|, half the shorter side).
plat::geom::RoundedRect pill(double x, double y, double w, double h) {
  // A 3 × 40 bar gets radius 1.5, and a 3 × 2 fill gets 1.
  const double r = std::fmin(std::fabs(w / 2), 0.5 * std::fmin(w, h));
  return plat::geom::RoundedRect::uniform({x, y, x + w, y + h}, r);
}

}  // namespace

void paint_brillo(plat::scene::Scene& scene, float x, float y, float w, float h, double time, const Radii& radii) {
  if (!usable(x, y, w, h) || !std::isfinite(time)) return;
  // fmod keeps the sign of the time, so a negative result is shifted up one period: -5.55 becomes
  // 0.45.
  double t = std::fmod(time, 6.0);
  if (t < 0) t += 6.0;
  const double phase = t / 0.9;
  if (phase >= 1) return;
  const double strength = std::clamp(std::sin(std::numbers::pi * phase), 0.0, 1.0);
  const std::uint32_t a = plat::base::saturate_cast<std::uint32_t>(std::floor(std::fmin(255.0, 70.0 * strength)));
  // Near both ends of the sweep 70 × sine floors to 0, and an invisible fill is not worth
  // recording.
  if (a == 0) return;

  // The band's centre travels from l before the top-left corner to l past the bottom-right one.
  // For a 26 × 42 tile l is 37.4, the path 100.8 × 116.8, and phase 0.5 lands on (13, 21).
  const double l = 0.55 * (double{w} + h);
  const double mx = w + 2 * l, my = h + 2 * l;
  const double ox = x - l + phase * mx, oy = y - l + phase * my;
  // Scales the path to half of l, so the gradient is l long, centred on (ox, oy).
  const double scale = 0.5 * l / std::fmax(std::hypot(mx, my), 1.0);
  const double dx = scale * mx, dy = scale * my;
  const Color clear{1, 1, 1, 0};
  const plat::scene::Gradient band{plat::scene::LinearGradient{{ox - dx, oy - dy}, {ox + dx, oy + dy}},
                                   plat::scene::Extend::Pad,
                                   {{0.0f, clear, plat::scene::ColorSpace::Srgb},
                                    {0.5f, Color{1, 1, 1, static_cast<float>(a) / 255.0f}, plat::scene::ColorSpace::Srgb},
                                    {1.0f, clear, plat::scene::ColorSpace::Srgb}}};
  const double cap = 0.5 * std::fmin(w, h);
  const auto corner = [cap](double r) { return std::fmin(std::fabs(r), cap); };
  const plat::geom::RoundedRect tile{{x, y, double{x} + w, double{y} + h},
                                     {corner(radii[0]), corner(radii[1]), corner(radii[2]), corner(radii[3])}};
  scene.fill(FillRule::NonZero, Affine::identity(), band, std::nullopt, tile);
}

void paint_chevron(plat::scene::Scene& scene, float x, float y, float w, float h, bool down, Color colour) {
  if (!usable(x, y, w, h)) return;
  const double cx = x + 0.5 * w, cy = y + 0.5 * h;
  plat::geom::BezPath path;
  if (down) {
    // The offsets are fixed, so the triangle does not scale with the rectangle.
    path.move_to({cx - 3.4, cy - 1.87}).line_to({cx + 3.4, cy - 1.87}).line_to({cx, cy + 2.89});
  } else {
    path.move_to({cx - 1.87, cy - 3.4}).line_to({cx + 2.89, cy}).line_to({cx - 1.87, cy + 3.4});
  }
  path.close_path();
  scene.fill(FillRule::NonZero, Affine::identity(), colour, std::nullopt, path);
}

void paint_level(plat::scene::Scene& scene, float x, float y, float w, float h, float level, Color colour) {
  if (!usable(x, y, w, h)) return;
  scene.fill(FillRule::NonZero, Affine::identity(), colour.multiply_alpha(0.16f), std::nullopt, pill(x, y, w, h));
  // fmax/fmin: a NaN level counts as 0.
  const double clamped = std::fmin(std::fmax(level, 0.0f), 1.0f);
  // With h = 40, level 0.5 fills 20 and level 0.01 still fills 2.
  const double fill = std::fmin(double{h}, std::fmax(clamped * h, 2.0));
  scene.fill(FillRule::NonZero, Affine::identity(), colour, std::nullopt, pill(x, y + h - fill, w, fill));
}

std::vector<std::uint64_t> mover_grupo(std::span<const std::uint64_t> order, std::uint64_t moved, std::uint64_t target) {
  std::vector<std::uint64_t> out(order.begin(), order.end());
  if (moved == target) return out;
  const auto i = std::find(out.begin(), out.end(), moved);
  const auto j = std::find(out.begin(), out.end(), target);
  if (i == out.end() || j == out.end()) return out;
  // Indices are taken first because erase invalidates the iterators.
  const auto from = static_cast<std::size_t>(i - out.begin());
  const auto to = static_cast<std::size_t>(j - out.begin());
  out.erase(out.begin() + static_cast<std::ptrdiff_t>(from));
  // `to` predates the removal: moving 1 onto 3 in {1, 2, 3, 4} gives {2, 3, 1, 4}, after the
  // target, while moving 4 onto 1 lands before it.
  out.insert(out.begin() + static_cast<std::ptrdiff_t>(std::min(to, out.size())), moved);
  return out;
}

}  // namespace nivora_widget_dock_rail
