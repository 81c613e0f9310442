// Signed statements of one identity: a claim and its attestation, and the
// retraction of an earlier statement.
//
// Canonical bytes of a claim (72 + L + D bytes; integers little-endian):
//   0      15  tag etiquetas::CLAIM
//   15      1  format version 1
//   16     32  subject
//   48      8  number
//   56      8  length L of label
//   64      L  label
//   64+L    8  length D of data
//   72+L    D  data
//
// Canonical bytes of a retraction (59 bytes):
//   0  18  tag etiquetas::RETRACTACION
//   18  1  format version 1
//   19 32  target
//   51  8  number
//
// A check answers AttesterMismatch, without verifying any signature, when the
// declared signer is not the digest of the carried key; otherwise the answer
// of verify_signature. Pure.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "tembra_core/bytes.hpp"
#include "tembra_core/error.hpp"
#include "tembra_core/identity_id.hpp"
#include "tembra_core/keypair.hpp"

namespace tembra_core {

struct Claim {
  std::array<std::uint8_t, 32> subject{};
  std::uint64_t number = 0;
  std::vector<std::uint8_t> label;
  std::vector<std::uint8_t> data;

  [[nodiscard]] std::vector<std::uint8_t> canonical_bytes() const;

  friend bool operator==(const Claim&, const Claim&) = default;
};

struct Attestation {
  Claim claim;
  IdentityId attester;
  PublicKey public_key{};
  Signature signature{};

  [[nodiscard]] static Attestation create(const Keypair& par, Claim claim);
  [[nodiscard]] std::expected<void, TembraError> verify() const;

  // BLAKE3 of the claim's canonical bytes, public_key and signature, fed
  // piecewise (attester is not part of it).
  [[nodiscard]] std::array<std::uint8_t, 32> stable_hash() const;

  friend bool operator==(const Attestation&, const Attestation&) = default;
};

struct Retractacion {
  std::array<std::uint8_t, 32> target{};
  IdentityId retractor;
  PublicKey public_key{};
  std::uint64_t number = 0;
  Signature signature{};

  static constexpr std::size_t CANONICAL_BYTES = 59;

  [[nodiscard]] static std::array<std::uint8_t, CANONICAL_BYTES> canonical_bytes(
      std::span<const std::uint8_t, 32> target, std::uint64_t number) noexcept;
  [[nodiscard]] static Retractacion create(const Keypair& par, const std::array<std::uint8_t, 32>& target,
                                           std::uint64_t number);
  [[nodiscard]] std::expected<void, TembraError> verify() const;

  friend bool operator==(const Retractacion&, const Retractacion&) = default;
};

}  // namespace tembra_core
