/*
 * Paints a panel as one or two fills recorded into a scene: first the rounded body with its
 * gradient, then the highlight line on top of it. The gradient ends come from the style's base
 * colour and lift, and the view painter forwards the node's rectangle to the same paint function.
 */
#include "nivora_widget_panel/panel.hpp"

#include <cmath>
#include <utility>

#include "plat/geom/rect.hpp"
#include "plat/scene/recording.hpp"

namespace nivora_widget_panel {

namespace {

// fmax drops a NaN operand, so a NaN channel comes out as 0.
float channel(float c, float delta) noexcept { return std::fmin(std::fmax(c + delta, 0.0f), 1.0f); }

Color lifted(const Color& base, float lift) noexcept {
  // A lift that is not a number would turn the whole panel white or black.
  const float d = std::isfinite(lift) ? lift : 0.0f;
  return {channel(base.r, d), channel(base.g, d), channel(base.b, d), base.a};
}

// Infinities have to be ruled out by isfinite, since they would pass the > 0 tests.
bool usable(float x, float y, float w, float h) noexcept {
  return std::isfinite(x) && std::isfinite(y) && std::isfinite(w) && std::isfinite(h) && w > 0 && h > 0;
}

}  // namespace

Color PanelStyle::bg_top() const noexcept { return lifted(base, lift); }
Color PanelStyle::bg_bot() const noexcept { return lifted(base, std::isfinite(lift) ? -lift : 0.0f); }

void paint_panel(plat::scene::Scene& scene, const PanelStyle& style, float x, float y, float w, float h) {
  if (!usable(x, y, w, h)) return;
  const plat::geom::Rect rect = plat::geom::Rect{x, y, double{x} + w, double{y} + h}.normalized();
  // fmin: a NaN radius yields the half side, a NaN half side the radius.
  const double body_radius = std::fmin(std::fabs(style.radius), 0.5 * std::fmin(rect.width(), rect.height()));
  // Both ends share x, which makes the gradient vertical, and it spans exactly the height of the
  // body.
  const plat::scene::Gradient gradient{
      plat::scene::LinearGradient{{x, y}, {x, double{y} + h}},
      plat::scene::Extend::Pad,
      {{0.0f, style.bg_top(), plat::scene::ColorSpace::Srgb}, {1.0f, style.bg_bot(), plat::scene::ColorSpace::Srgb}}};
  scene.fill(plat::scene::FillRule::NonZero, plat::geom::Affine::identity(), gradient, std::nullopt,
             plat::geom::RoundedRect::uniform(rect, body_radius));

  // Comparisons with NaN are false, so a NaN strength or radius skips the line. With radius 10 the
  // panel must be wider than 24 px, which leaves more than 4 px of straight edge between the
  // corners.
  if (style.highlight_strength > 0 && w > 2 * style.radius + 4) {
    // Strength 0.5 on a highlight alpha of 0.5 gives 0.25; larger products stop at 1.
    const float alpha = std::fmin(style.highlight.a * style.highlight_strength, 1.0f);
    const plat::geom::Rect line{x + style.radius, y, x + w - style.radius, double{y} + 1};
    scene.fill(plat::scene::FillRule::NonZero, plat::geom::Affine::identity(), style.highlight.with_alpha(alpha),
               std::nullopt, line);
  }
}

nivora_compositor::view::PainterFn panel_signature_painter(PanelStyle style) {
  return nivora_compositor::view::PainterFn(
      [style](plat::scene::Scene& scene, nivora_text::Typesetter&, float x, float y, float w, float h) {
        paint_panel(scene, style, x, y, w, h);
      });
}

}  // namespace nivora_widget_panel
