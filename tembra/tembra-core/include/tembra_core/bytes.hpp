// Fixed-size byte strings of Ed25519 (RFC 8032) as the identity core passes
// them around: public keys and signatures are plain values, copied freely.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tembra_core {

inline constexpr std::size_t PUBLIC_KEY_BYTES = 32;
inline constexpr std::size_t SIGNATURE_BYTES = 64;
inline constexpr std::size_t SEED_BYTES = 32;

// A compressed Edwards point: the y coordinate little-endian, the sign of x in
// the top bit.
using PublicKey = std::array<std::uint8_t, PUBLIC_KEY_BYTES>;

// R (32 bytes) followed by S (32 bytes, little-endian scalar).
using Signature = std::array<std::uint8_t, SIGNATURE_BYTES>;

}  // namespace tembra_core
