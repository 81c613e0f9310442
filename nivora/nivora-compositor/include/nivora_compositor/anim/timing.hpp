// Time arithmetic shared by every animation registry: instants of the
// monotonic clock, progress of a span started at some instant, the standard
// easing curve, and the hash map the registries keep their per-key state in.
//
// No clock is read here: every function takes the frame's instant, so a frame
// sees one time throughout and tests inject it. A start after `now` counts as
// no time elapsed; a zero (or negative) duration is complete at once; a null
// easing function is taken as linear.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "nivora_compositor/view/types.hpp"

namespace nivora_compositor::anim {

using Instant = std::chrono::steady_clock::time_point;
using view::Duration;
using view::Easing;

// 1 − (1 − c)³ with c = t clamped to [0, 1]; NaN counts as 0.
[[nodiscard]] float ease_out_cubic(float t) noexcept;

// now − start, or zero when start lies after now (saturating, never negative).
[[nodiscard]] Duration elapsed_since(Instant start, Instant now) noexcept;

// Whole seconds plus nanoseconds / 1e9, in f32.
[[nodiscard]] float seconds_f32(Duration d) noexcept;

// min(1, elapsed / duration) in f32; 1 for a zero or negative duration.
[[nodiscard]] float linear_progress(Instant start, Duration duration, Instant now) noexcept;

// `easing`(linear progress); 1 without calling the easing for a zero or
// negative duration.
[[nodiscard]] float eased_progress(Instant start, Duration duration, Easing easing, Instant now) noexcept;

// elapsed ≥ duration, compared as spans.
[[nodiscard]] bool span_done(Instant start, Duration duration, Instant now) noexcept;

// A fast 64-bit mixer seeded per map, so keys chosen by the application
// cannot be lined up against a fixed hash.
class SeededKeyHash {
 public:
  SeededKeyHash();
  [[nodiscard]] std::size_t operator()(std::uint64_t key) const noexcept {
    std::uint64_t k = key ^ seed_;
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdULL;
    k ^= k >> 33;
    k *= 0xc4ceb9fe1a85ec53ULL;
    k ^= k >> 33;
    return static_cast<std::size_t>(k);
  }

 private:
  std::uint64_t seed_;
};

// Per-key state of a registry.
template <class V>
using KeyMap = std::unordered_map<std::uint64_t, V, SeededKeyHash>;

}  // namespace nivora_compositor::anim
