/*
 * Tells whether a blinking caret shows at a given time, and moves a drawn caret one step toward
 * its target. Neither function stores anything, so the caller keeps the times and the shown
 * position between calls.
 */
#include <algorithm>
#include <cmath>

#include "nivora_widget_text_input/rico.hpp"

namespace nivora_widget_text_input::rico {

bool CaretEstilo::visible_en(std::uint64_t now_ms, std::uint64_t actividad_ms) const noexcept {
  if (!blink) return true;
  // The difference is unsigned, so a clock reading before the last activity would wrap to a huge
  // value; it counts as 0 instead.
  const std::uint64_t e = now_ms > actividad_ms ? now_ms - actividad_ms : 0;
  if (e < delay_ms) return true;
  // Phase 0 after the delay is the first hidden one.
  const std::uint64_t fase = (e - delay_ms) / std::max<std::uint64_t>(period_ms, 1);
  // With a delay and a period of 500, the caret is hidden from 500 to 999 and visible from 1000 to
  // 1499.
  return fase % 2 == 1;
}

Persecucion perseguir(double target_x, double target_y, double shown_x, double shown_y, bool force, float dt,
                      const CaretEstilo& estilo, bool jump) noexcept {
  const double dx = target_x - shown_x;
  const double dy = target_y - shown_y;
  const bool sigue = (force || std::fabs(dx) >= 0.5) && !jump && std::fabs(dy) <= 0.5 && estilo.smooth;
  if (!sigue) return {target_x, target_y, false};

  const double r = std::fmin(1.0, std::fabs(dx) / std::fmax(static_cast<double>(estilo.far_distance), 1.0));
  // The time constant blends from tau_near to tau_far as the distance grows, reaching tau_far at
  // far_distance. With tau = 40 and dt = 16 the step covers about 33% of the way.
  const double tau = estilo.tau_near + (static_cast<double>(estilo.tau_far) - estilo.tau_near) * r;
  // At most half of the remaining way per step; never backwards.
  const double k = std::fmax(std::fmin(1.0 - std::exp(-static_cast<double>(dt) / std::fmax(tau, 1.0)), 0.5), 0.0);
  const double x = shown_x + dx * k;
  const double y = shown_y + dy * k;
  if (std::fabs(target_x - x) < 0.5 && std::fabs(target_y - y) < 0.5) return {target_x, target_y, false};
  return {x, y, true};
}

}  // namespace nivora_widget_text_input::rico
