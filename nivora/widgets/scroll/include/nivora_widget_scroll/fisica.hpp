// The arithmetic of scrolling that a scroll view builds on: inertial fling,
// offset clamping, scroll-bar thumb geometry, auto-hiding of the thumb,
// collapsing headers, pull progress and smoothing toward a target.
//
// Pure functions on f32 logical pixels and seconds; nothing is kept. No input
// is refused and no result is NaN unless an input the result is made of
// (a velocity, an offset, a target) is: lengths, rates, times and
// frictions that are not numbers fall back to the nearest harmless value
// (NaN counts as the other operand of every min and max, as std::fmin does).
#pragma once

namespace nivora_widget_scroll {

// One step of an exponentially decaying fling.
struct FlingStep {
  float velocity = 0;  // px/s after the step
  float distance = 0;  // px travelled during the step
};

// The velocity decays by `friction` (clamped to 1e-6..1) per second; over
// `dt` seconds (negative or NaN counts as 0) it travels the integral of the
// decaying velocity, v × dt without friction.
[[nodiscard]] FlingStep fling_step(float velocity, float dt, float friction) noexcept;

// The offset kept within 0..max(content − viewport, 0).
[[nodiscard]] float clamp_offset(float offset, float content, float viewport) noexcept;

// pull / threshold clamped to 0..1; 0 when the threshold is 0 or less.
[[nodiscard]] float pull_progress(float pull, float threshold) noexcept;

// Scroll-bar thumb along one axis.
struct ThumbGeometry {
  float length = 0;    // px, at least 28 unless the viewport is shorter
  float position = 0;  // px from the start of the track
  float ratio = 0;     // content px moved per px of thumb drag; 0 when it cannot move
};
// A full-length, immovable thumb when nothing scrolls (content ≤ 0 or no
// range).
[[nodiscard]] ThumbGeometry thumb_geometry(float offset, float content, float viewport) noexcept;

// Height of a collapsing header: expanded − max(offset, 0), kept within
// minimum..expanded. An expanded height below the minimum yields the minimum.
[[nodiscard]] float collapsed_height(float offset, float expanded, float minimum) noexcept;

// How far the header has collapsed, 0..1; 1 when there is nothing to collapse.
[[nodiscard]] float collapse_fraction(float offset, float expanded, float minimum) noexcept;

// Alpha of an auto-hiding thumb: 1 up to 1.2 s after the last scroll, then a
// fade to 0 over 0.4 s. Unknown (NaN) times give 0.
[[nodiscard]] float thumb_autohide_alpha(float seconds) noexcept;

// current + (target − current) × clamp(rate, 0, 1), snapping to the target
// once closer than 0.5 px.
[[nodiscard]] float approach(float current, float target, float rate) noexcept;

}  // namespace nivora_widget_scroll
