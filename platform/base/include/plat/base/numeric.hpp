// Numeric helpers shared by every library.
//
// A float-to-integer cast whose value is out of range is undefined behaviour in
// C++; every such conversion goes through saturate_cast, which clamps to the
// target's range and maps NaN to zero.
#pragma once

#include <bit>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>

namespace plat::base {

template <std::integral To, std::floating_point From>
[[nodiscard]] constexpr To saturate_cast(From value) noexcept {
  if (std::isnan(value)) return To{0};
  constexpr From lo = static_cast<From>(std::numeric_limits<To>::min());
  // max() may round up when converted (2^63 - 1 becomes 2^63), so compare with >=.
  constexpr From hi = static_cast<From>(std::numeric_limits<To>::max());
  if (value <= lo) return std::numeric_limits<To>::min();
  if (value >= hi) return std::numeric_limits<To>::max();
  return static_cast<To>(value);
}

// Unsigned arithmetic that stops at the ends of the range instead of wrapping,
// for indices that may come from outside (an index of SIZE_MAX plus one
// stays SIZE_MAX; zero minus one stays zero).
template <std::unsigned_integral T>
[[nodiscard]] constexpr T saturating_add(T a, T b) noexcept {
  return a > std::numeric_limits<T>::max() - b ? std::numeric_limits<T>::max() : a + b;
}
template <std::unsigned_integral T>
[[nodiscard]] constexpr T saturating_sub(T a, T b) noexcept {
  return a < b ? T{0} : a - b;
}

// Bits of a float, for hashing and bitwise equality (so NaN equals itself and
// 0.0 differs from -0.0).
[[nodiscard]] constexpr std::uint32_t float_bits(float value) noexcept { return std::bit_cast<std::uint32_t>(value); }
[[nodiscard]] constexpr std::uint64_t float_bits(double value) noexcept { return std::bit_cast<std::uint64_t>(value); }

[[nodiscard]] constexpr bool same_bits(float a, float b) noexcept { return float_bits(a) == float_bits(b); }
[[nodiscard]] constexpr bool same_bits(double a, double b) noexcept { return float_bits(a) == float_bits(b); }

}  // namespace plat::base
