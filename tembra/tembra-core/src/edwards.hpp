// Decoding of compressed Edwards points (RFC 8032 5.1.3), as a yes/no answer.
//
// libsodium offers no check with exactly this meaning: its point validation
// also refuses valid points outside the prime-order subgroup. The verification
// needs the plain decoding rule to tell a key that is not a point (InvalidKey)
// from one that libsodium's stricter verification refuses (InvalidSignature).
// Public keys are public, so the arithmetic here is variable-time.
#pragma once

#include <cstdint>
#include <span>

namespace tembra_core::detail {

// True when y < p, (y² − 1)/(d·y² + 1) has a square root mod p, and the sign
// bit is not set on x = 0.
[[nodiscard]] bool decodes_to_curve_point(std::span<const std::uint8_t, 32> encoding) noexcept;

}  // namespace tembra_core::detail
