/*
 * Clamps a pop-up's position and opening progress to finite values.
 */
#include "nivora_widget_panel/popup.hpp"

#include <cmath>

namespace nivora_widget_panel {

float keep_inside_window(float wished, float limit) noexcept {
  // The margin is applied last and wins in a small window: limit -10 gives 4.
  const float out = std::fmax(std::fmin(wished, std::fmax(limit, kPopupMargin)), kPopupMargin);
  return std::isfinite(out) ? out : kPopupMargin;
}

float clamp_progress(float progress) noexcept {
  return std::isnan(progress) ? 1.0f : std::fmin(std::fmax(progress, 0.0f), 1.0f);
}

}  // namespace nivora_widget_panel
