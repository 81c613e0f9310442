/*
 * Provides the clock arithmetic behind the animations and the seeds for hashing their keys.
 * Elapsed time becomes a linear fraction of the duration, which eased_progress then passes through
 * the easing function, while span_done decides completion from the integer durations alone.
 */
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>
#include <random>

#include "nivora_compositor/anim/timing.hpp"

namespace nivora_compositor::anim {

float ease_out_cubic(float t) noexcept {
  // The negated test also sends NaN to 0. For t = 0.5 the code below gives 1 - 0.125 = 0.875.
  if (!(t > 0.0f)) return 0.0f;
  if (t >= 1.0f) return 1.0f;
  const float u = 1.0f - t;
  return 1.0f - u * u * u;
}

// A start in the future yields zero, so progress never becomes negative.
Duration elapsed_since(Instant start, Instant now) noexcept {
  const auto a = start.time_since_epoch().count();
  const auto b = now.time_since_epoch().count();
  if (b <= a) return Duration::zero();
  // The difference of two i64 counts fits in a u64; saturate into the span.
  const std::uint64_t diff = static_cast<std::uint64_t>(b) - static_cast<std::uint64_t>(a);
  // Unsigned subtraction stays correct across the sign: a = -5 and b = 3 give 8.
  constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<Duration::rep>::max());
  return Duration(static_cast<Duration::rep>(std::min(diff, max)));
}

float seconds_f32(Duration d) noexcept {
  const auto count = d.count();
  const auto whole = count / 1'000'000'000;
  const auto nanos = count % 1'000'000'000;
  return static_cast<float>(whole) + static_cast<float>(nanos) / 1e9f;
}

float linear_progress(Instant start, Duration duration, Instant now) noexcept {
  // Guards the division below against a zero duration.
  if (duration <= Duration::zero()) return 1.0f;
  return std::min(1.0f, seconds_f32(elapsed_since(start, now)) / seconds_f32(duration));
}

float eased_progress(Instant start, Duration duration, Easing easing, Instant now) noexcept {
  if (duration <= Duration::zero()) return 1.0f;
  const float t = linear_progress(start, duration, now);
  // A null easing means linear progress.
  return easing ? easing(t) : t;
}

bool span_done(Instant start, Duration duration, Instant now) noexcept {
  // The end is inclusive, and a zero duration is done immediately.
  return elapsed_since(start, now) >= duration;
}

namespace {

std::uint64_t initial_seed() noexcept {
  std::uint64_t seed = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  // The function is noexcept, so an exception from random_device must be caught here or the
  // program would terminate.
  try {
    std::random_device device;
    seed ^= (static_cast<std::uint64_t>(device()) << 32) | device();
  } catch (...) {
    // No entropy source: the clock alone still varies between runs.
  }
  return seed;
}

// splitmix64 over a process-wide counter: every map gets its own seed.
std::uint64_t next_seed() noexcept {
  static std::atomic<std::uint64_t> state{initial_seed()};
  // fetch_add returns the old value, so the step is added again to get this caller's own state.
  // Relaxed order suffices because only the uniqueness of each value matters.
  std::uint64_t z = state.fetch_add(0x9e3779b97f4a7c15ULL, std::memory_order_relaxed) + 0x9e3779b97f4a7c15ULL;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

}  // namespace

// Each default-constructed hasher draws a new seed, so code must not depend on the iteration order
// of a map using it.
SeededKeyHash::SeededKeyHash() : seed_(next_seed()) {}

}  // namespace nivora_compositor::anim
