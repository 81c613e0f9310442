#include "nivora_widget_scroll/fisica.hpp"

#include <cmath>

namespace nivora_widget_scroll {

namespace {

// clamp(v, lo, hi) where a NaN value yields lo.
float clamp_nan_low(float v, float lo, float hi) noexcept { return std::fmin(std::fmax(v, lo), hi); }

}  // namespace

FlingStep fling_step(float velocity, float dt, float friction) noexcept {
  const double f = clamp_nan_low(friction, 1e-6f, 1.0f);
  // A negative or unknown step travels nothing, whatever the friction.
  const double t = std::fmax(dt, 0.0f);
  const double c = std::pow(f, t);
  const double v = velocity;
  const double distance = std::fabs(f - 1.0) < 1e-6 ? v * t : v * (c - 1.0) / std::log(f);
  return {static_cast<float>(v * c), static_cast<float>(distance)};
}

float clamp_offset(float offset, float content, float viewport) noexcept {
  return std::fmin(std::fmax(content - viewport, 0.0f), std::fmax(offset, 0.0f));
}

float pull_progress(float pull, float threshold) noexcept {
  if (!(threshold > 0)) return 0;
  return clamp_nan_low(pull / threshold, 0.0f, 1.0f);
}

ThumbGeometry thumb_geometry(float offset, float content, float viewport) noexcept {
  const float range = std::fmax(content - viewport, 0.0f);
  if (!(content > 0) || range == 0) return {viewport, 0, 0};
  const float visible = clamp_nan_low(viewport / content, 0.0f, 1.0f);
  const float length = std::fmin(viewport, std::fmax(std::fmin(viewport, 28.0f), viewport * visible));
  const float travel = std::fmax(viewport - length, 0.0f);
  const float position = clamp_nan_low(offset / range, 0.0f, 1.0f) * travel;
  return {length, position, travel > 0 ? range / travel : 0.0f};
}

float collapsed_height(float offset, float expanded, float minimum) noexcept {
  if (expanded < minimum) return minimum;
  return std::fmax(std::fmin(expanded - std::fmax(offset, 0.0f), expanded), minimum);
}

float collapse_fraction(float offset, float expanded, float minimum) noexcept {
  const float range = std::fmax(expanded - minimum, 0.0f);
  if (range <= 0) return 1;
  return std::fmin(std::fmax(offset, 0.0f) / range, 1.0f);
}

float thumb_autohide_alpha(float seconds) noexcept {
  if (seconds <= 1.2f) return 1;
  return clamp_nan_low(1.0f - (seconds - 1.2f) / 0.4f, 0.0f, 1.0f);
}

float approach(float current, float target, float rate) noexcept {
  const float next = current + (target - current) * clamp_nan_low(rate, 0.0f, 1.0f);
  return std::fabs(target - next) < 0.5f ? target : next;
}

}  // namespace nivora_widget_scroll
