#include "edwards.hpp"

#include <array>

namespace tembra_core::detail {
namespace {

// An element of GF(2^255 − 19) in five limbs of 51 bits. Every operation below
// returns limbs below 2^52, which keeps the column sums of mul within 128 bits.
using Fe = std::array<std::uint64_t, 5>;
using u128 = unsigned __int128;

constexpr std::uint64_t MASK51 = (std::uint64_t{1} << 51) - 1;

std::uint64_t load64(const std::uint8_t* p) noexcept {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// The low 255 bits of a little-endian 32-byte string.
Fe from_bytes(std::span<const std::uint8_t, 32> s) noexcept {
  const std::uint64_t w0 = load64(&s[0]), w1 = load64(&s[8]), w2 = load64(&s[16]), w3 = load64(&s[24]);
  return {w0 & MASK51, ((w0 >> 51) | (w1 << 13)) & MASK51, ((w1 >> 38) | (w2 << 26)) & MASK51,
          ((w2 >> 25) | (w3 << 39)) & MASK51, (w3 >> 12) & MASK51};
}

Fe carry(Fe a) noexcept {
  for (int i = 0; i < 4; ++i) {
    a[i + 1] += a[i] >> 51;
    a[i] &= MASK51;
  }
  a[0] += 19 * (a[4] >> 51);
  a[4] &= MASK51;
  return a;
}

Fe add(const Fe& a, const Fe& b) noexcept {
  Fe r;
  for (int i = 0; i < 5; ++i) r[i] = a[i] + b[i];
  return carry(r);
}

// a − b computed as a + 2p − b, so that no limb goes negative.
Fe sub(const Fe& a, const Fe& b) noexcept {
  constexpr std::uint64_t TWO_P0 = 2 * (MASK51 - 18), TWO_P = 2 * MASK51;
  Fe r{a[0] + TWO_P0 - b[0], a[1] + TWO_P - b[1], a[2] + TWO_P - b[2], a[3] + TWO_P - b[3], a[4] + TWO_P - b[4]};
  return carry(r);
}

// Folds 128-bit column sums into limbs below 2^52 (only limb 1 may pass 2^51).
Fe reduce(u128 r0, u128 r1, u128 r2, u128 r3, u128 r4) noexcept {
  r1 += static_cast<std::uint64_t>(r0 >> 51);
  r2 += static_cast<std::uint64_t>(r1 >> 51);
  r3 += static_cast<std::uint64_t>(r2 >> 51);
  r4 += static_cast<std::uint64_t>(r3 >> 51);
  const u128 low0 = (r0 & MASK51) + (r4 >> 51) * 19;
  return {static_cast<std::uint64_t>(low0) & MASK51,
          (static_cast<std::uint64_t>(r1) & MASK51) + static_cast<std::uint64_t>(low0 >> 51),
          static_cast<std::uint64_t>(r2) & MASK51, static_cast<std::uint64_t>(r3) & MASK51,
          static_cast<std::uint64_t>(r4) & MASK51};
}

Fe mul(const Fe& a, const Fe& b) noexcept {
  const std::uint64_t b1 = 19 * b[1], b2 = 19 * b[2], b3 = 19 * b[3], b4 = 19 * b[4];
  return reduce((u128)a[0] * b[0] + (u128)a[1] * b4 + (u128)a[2] * b3 + (u128)a[3] * b2 + (u128)a[4] * b1,
                (u128)a[0] * b[1] + (u128)a[1] * b[0] + (u128)a[2] * b4 + (u128)a[3] * b3 + (u128)a[4] * b2,
                (u128)a[0] * b[2] + (u128)a[1] * b[1] + (u128)a[2] * b[0] + (u128)a[3] * b4 + (u128)a[4] * b3,
                (u128)a[0] * b[3] + (u128)a[1] * b[2] + (u128)a[2] * b[1] + (u128)a[3] * b[0] + (u128)a[4] * b4,
                (u128)a[0] * b[4] + (u128)a[1] * b[3] + (u128)a[2] * b[2] + (u128)a[3] * b[1] + (u128)a[4] * b[0]);
}

Fe square(const Fe& a) noexcept {
  const std::uint64_t d0 = 2 * a[0], d1 = 2 * a[1], d2 = 2 * a[2];
  const std::uint64_t a3_19 = 19 * a[3], a4_19 = 19 * a[4];
  return reduce((u128)a[0] * a[0] + (u128)d1 * a4_19 + (u128)d2 * a3_19,
                (u128)d0 * a[1] + (u128)d2 * a4_19 + (u128)a[3] * a3_19,
                (u128)d0 * a[2] + (u128)a[1] * a[1] + (u128)(2 * a[3]) * a4_19,
                (u128)d0 * a[3] + (u128)d1 * a[2] + (u128)a[4] * a4_19,
                (u128)d0 * a[4] + (u128)d1 * a[3] + (u128)a[2] * a[2]);
}

Fe square_times(Fe a, int times) noexcept {
  for (int i = 0; i < times; ++i) a = square(a);
  return a;
}

// The unique representative below p.
Fe canonical(Fe a) noexcept {
  a = carry(carry(a));
  // q = 1 exactly when a >= p, i.e. when a + 19 overflows 2^255.
  std::uint64_t q = (a[0] + 19) >> 51;
  for (int i = 1; i < 5; ++i) q = (a[i] + q) >> 51;
  a[0] += 19 * q;
  for (int i = 0; i < 4; ++i) {
    a[i + 1] += a[i] >> 51;
    a[i] &= MASK51;
  }
  a[4] &= MASK51;
  return a;
}

bool is_zero(const Fe& a) noexcept { return canonical(a) == Fe{}; }
bool is_one(const Fe& a) noexcept { return canonical(a) == Fe{1, 0, 0, 0, 0}; }

// Legendre symbol by Euler's criterion: z^((p − 1)/2) = z^(2^254 − 10), which
// is 0, 1 or p − 1. The chain is the usual one for z^(2^250 − 1).
Fe euler_power(const Fe& z) noexcept {
  const Fe z2 = square(z);
  const Fe z4 = square(z2);
  const Fe z9 = mul(z, square_times(z4, 1));
  const Fe z11 = mul(z9, z2);
  const Fe z_5 = mul(square_times(z11, 1), z9);  // z^(2^5 − 1)
  const Fe z_10 = mul(square_times(z_5, 5), z_5);
  const Fe z_20 = mul(square_times(z_10, 10), z_10);
  const Fe z_40 = mul(square_times(z_20, 20), z_20);
  const Fe z_50 = mul(square_times(z_40, 10), z_10);
  const Fe z_100 = mul(square_times(z_50, 50), z_50);
  const Fe z_200 = mul(square_times(z_100, 100), z_100);
  const Fe z_250 = mul(square_times(z_200, 50), z_50);
  return mul(square_times(z_250, 4), mul(z2, z4));  // z^(2^254 − 16) · z^6
}

// d = −121665/121666 mod p, little-endian.
constexpr std::array<std::uint8_t, 32> D_BYTES{0xa3, 0x78, 0x59, 0x13, 0xca, 0x4d, 0xeb, 0x75, 0xab, 0xd8, 0x41,
                                               0x41, 0x4d, 0x0a, 0x70, 0x00, 0x98, 0xe8, 0x79, 0x77, 0x79, 0x40,
                                               0xc7, 0x8c, 0x73, 0xfe, 0x6f, 0x2b, 0xee, 0x6c, 0x03, 0x52};

bool below_prime(std::span<const std::uint8_t, 32> s) noexcept {
  // p = 2^255 − 19 is 0xed, then 30 bytes 0xff, then 0x7f (little-endian);
  // with the sign bit masked off, y >= p only for 0x7fff…ffed to 0x7fff…ffff.
  if ((s[31] & 0x7F) != 0x7F) return true;
  for (int i = 30; i >= 1; --i)
    if (s[i] != 0xFF) return true;
  return s[0] < 0xED;
}

}  // namespace

bool decodes_to_curve_point(std::span<const std::uint8_t, 32> encoding) noexcept {
  if (!below_prime(encoding)) return false;
  const bool x_sign = (encoding[31] & 0x80) != 0;
  const Fe one{1, 0, 0, 0, 0};
  const Fe y = from_bytes(encoding);
  const Fe yy = square(y);
  const Fe u = sub(yy, one);
  const Fe v = add(mul(from_bytes(D_BYTES), yy), one);
  // v is never 0 on this curve (d is not a square), so u/v is a square exactly
  // when u·v is, and x = 0 exactly when u = 0.
  if (is_zero(u)) return !x_sign;
  return is_one(euler_power(mul(u, v)));
}

}  // namespace tembra_core::detail
