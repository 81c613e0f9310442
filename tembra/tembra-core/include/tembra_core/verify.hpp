// verify_signature: the one Ed25519 signature check of the identity core.
//
// In this order: the public key must decode to a curve point (RFC 8032 5.1.3),
// else InvalidKey and the signature is not looked at; then the signature must
// verify over the message (RFC 8032 5.1.7), else InvalidSignature. The
// verification is libsodium's strict one: a non-canonical S (S >= L) and a
// small-order key or R are refused as InvalidSignature. Keys and signatures
// made by Keypair always verify. Pure and thread-safe.
#pragma once

#include <cstdint>
#include <expected>
#include <span>

#include "tembra_core/bytes.hpp"
#include "tembra_core/error.hpp"

namespace tembra_core {

[[nodiscard]] std::expected<void, TembraError> verify_signature(std::span<const std::uint8_t, PUBLIC_KEY_BYTES> public_key,
                                                                std::span<const std::uint8_t> message,
                                                                std::span<const std::uint8_t, SIGNATURE_BYTES> signature) noexcept;

}  // namespace tembra_core
