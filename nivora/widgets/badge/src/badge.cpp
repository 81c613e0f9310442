/*
 * Supplies the colours, sizes and painters that the view templates in the header assemble into
 * badges. The widths come from the text a pill will show, so count_width measures the output of
 * count_text and not the number itself. Both painters check their rectangle first, then add one
 * translucent white shape to the scene. The only state kept is one painter object per kind of
 * decoration, built on first use.
 */
#include "nivora_widget_badge/badge.hpp"

#include <cmath>
#include <utility>

#include "nivora_text/measure.hpp"
#include "plat/geom/bez_path.hpp"
#include "plat/geom/rect.hpp"
#include "plat/geom/shapes.hpp"
#include "plat/scene/recording.hpp"

namespace nivora_widget_badge {

namespace {

// An infinite width would pass the > 0 tests, so finiteness is checked separately.
bool usable(float x, float y, float w, float h) noexcept {
  return std::isfinite(x) && std::isfinite(y) && std::isfinite(w) && std::isfinite(h) && w > 0 && h > 0;
}

const Color kWhite{1, 1, 1, 1};

}  // namespace

Color badge_colour(BadgeKind kind) noexcept {
  switch (kind) {
    case BadgeKind::Blue: return Color::from_rgba8(60, 130, 220);
    case BadgeKind::Green: return Color::from_rgba8(70, 180, 110);
    case BadgeKind::Amber: return Color::from_rgba8(220, 160, 40);
    case BadgeKind::Red: return Color::from_rgba8(220, 80, 80);
    case BadgeKind::Grey: return Color::from_rgba8(120, 130, 150);
  }
  // Reached only by a value outside the enumerators, such as one made by a cast; it draws as Grey.
  return Color::from_rgba8(120, 130, 150);
}

std::string count_text(std::uint32_t count) { return count < 100 ? std::to_string(count) : "99+"; }

float count_width(std::uint32_t count) {
  // 100 shows three characters, so 3 × 6.5 + 10 = 29.5.
  return std::fmax(static_cast<float>(count_text(count).size()) * 6.5f + 10.0f, 16.0f);
}

float text_pill_width(std::string_view text) { return std::fmax(nivora_text::text_width(text, 10) + 14.0f, 18.0f); }

void paint_count_gloss(plat::scene::Scene& scene, float x, float y, float w, float h) {
  if (!usable(x, y, w, h)) return;
  // Half the shorter side caps the radius: a 10 × 6 box gets 3, not 8.
  const double radius = std::fmin(8.0, 0.5 * std::fmin(w, h));
  // Pad carries the last stop onward, so the lower half stays fully transparent.
  const plat::scene::Gradient gloss{plat::scene::LinearGradient{{x, y}, {x, y + 0.5 * h}},
                                    plat::scene::Extend::Pad,
                                    {{0.0f, kWhite.with_alpha(35.0f / 255.0f), plat::scene::ColorSpace::Srgb},
                                     {1.0f, kWhite.with_alpha(0.0f), plat::scene::ColorSpace::Srgb}}};
  scene.fill(plat::scene::FillRule::NonZero, plat::geom::Affine::identity(), gloss, std::nullopt,
             plat::geom::RoundedRect::uniform({x, y, double{x} + w, double{y} + h}, radius));
}

void paint_dot_highlight(plat::scene::Scene& scene, float x, float y, float w, float h) {
  if (!usable(x, y, w, h)) return;
  const plat::geom::Circle circle{{x + 0.5 * w, y + 0.33 * h}, std::fmax(0.18 * w, 1.0)};
  scene.fill(plat::scene::FillRule::NonZero, plat::geom::Affine::identity(), kWhite.with_alpha(90.0f / 255.0f),
             std::nullopt, circle);
}

namespace detail {

nivora_compositor::view::PainterFn count_gloss_painter() {
  // The lambda captures nothing, so one instance serves all count pills and each call returns a
  // copy.
  static const nivora_compositor::view::PainterFn painter(
      [](plat::scene::Scene& scene, nivora_text::Typesetter&, float x, float y, float w, float h) {
        paint_count_gloss(scene, x, y, w, h);
      });
  return painter;
}

nivora_compositor::view::PainterFn dot_highlight_painter() {
  static const nivora_compositor::view::PainterFn painter(
      [](plat::scene::Scene& scene, nivora_text::Typesetter&, float x, float y, float w, float h) {
        paint_dot_highlight(scene, x, y, w, h);
      });
  return painter;
}

}  // namespace detail

}  // namespace nivora_widget_badge
