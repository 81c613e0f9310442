// verify_signature: the one Ed25519 signature check of the identity core.
//
// In this order: the public key must decode to a curve point (RFC 8032 5.1.3),
// else InvalidKey and the signature is not looked at; then the signature must
// verify over the message (RFC 8032 5.1.7), else InvalidSignature. The
// verification is libsodium's strict one: a non-canonical S (S >= L) and a
// small-order key or R are refused as InvalidSignature. Keys and signatures
// made by Keypair always verify. Pure and thread-safe.
//
// VerifyingKey is the same check split in two, for many signatures under one
// key (a log's entries): the key is decoded once, then each signature is
// verified without decoding it again. Its answers equal verify_signature's.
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

// True when the key can verify a signature at all: the canonical encoding of
// a point of the prime-order subgroup that is not of small order (libsodium's
// point validation). Keys made by Keypair always are; the all-zero bytes and
// the neutral point (small order), y = 3 (outside the subgroup) and bytes that
// decode to no point are not. For a record whose author signed nothing this
// is the only check its key gets.
[[nodiscard]] bool is_valid_public_key(std::span<const std::uint8_t, PUBLIC_KEY_BYTES> public_key) noexcept;

class VerifyingKey {
 public:
  // InvalidKey when the bytes do not decode to a curve point.
  [[nodiscard]] static std::expected<VerifyingKey, TembraError> decode(
      std::span<const std::uint8_t, PUBLIC_KEY_BYTES> public_key) noexcept;

  // Success or InvalidSignature, as verify_signature under this key.
  [[nodiscard]] std::expected<void, TembraError> verify(std::span<const std::uint8_t> message,
                                                        std::span<const std::uint8_t, SIGNATURE_BYTES> signature) const noexcept;

  [[nodiscard]] const PublicKey& public_key() const noexcept { return key_; }

 private:
  explicit VerifyingKey(const PublicKey& key) noexcept : key_(key) {}
  PublicKey key_;
};

}  // namespace tembra_core
