// Multi-signatures: independent Ed25519 signatures by several identities over
// one message, and the judgement of such a list.
//
// A SingleSig is valid for a message when its declared `firmante` is the
// BLAKE3 digest of its `clave` (checked first, before any signature is
// verified) and verify_signature accepts `firma` for `clave` and the message.
// Counting follows tembra_umbral::umbral::evaluar: invalid signatures are
// counted, never raised; only the threshold checks fail, with MultiSigError.
// Pure functions over borrowed data.
#pragma once

#include <cstdint>
#include <expected>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tembra_core/bytes.hpp"
#include "tembra_core/identity_id.hpp"
#include "tembra_core/keypair.hpp"
#include "tembra_umbral/umbral.hpp"

namespace tembra_core {

using Veredicto = tembra_umbral::umbral::Veredicto;

struct SingleSig {
  Signature firma{};
  IdentityId firmante;  // the identifier the signer declares
  PublicKey clave{};

  friend bool operator==(const SingleSig&, const SingleSig&) = default;
};

// Whether one signature is valid for the message (definition above).
[[nodiscard]] bool firma_valida(const SingleSig& firma, std::span<const std::uint8_t> mensaje) noexcept;

// A threshold of distinct valid signers not met.
struct MultiSigError {
  std::uint64_t requeridos = 0;  // the threshold
  std::uint64_t validos = 0;     // distinct valid signers found

  friend bool operator==(const MultiSigError&, const MultiSigError&) = default;
};

// "multifirma insuficiente: <validos> firmantes distintos válidos, se requerían <requeridos>"
[[nodiscard]] std::string to_string(const MultiSigError& error);
std::ostream& operator<<(std::ostream& out, const MultiSigError& error);

struct MultiSignature {
  std::vector<SingleSig> firmas;  // in the order the signers were given; duplicates kept

  // One signature per key pair, in order; no pairs give an empty list.
  [[nodiscard]] static MultiSignature create(std::span<const Keypair* const> pares,
                                             std::span<const std::uint8_t> mensaje);

  [[nodiscard]] static bool firma_valida(const SingleSig& firma, std::span<const std::uint8_t> mensaje) noexcept {
    return tembra_core::firma_valida(firma, mensaje);
  }

  // Counts every signer.
  [[nodiscard]] static Veredicto verdict(const MultiSignature& multi, std::span<const std::uint8_t> mensaje);

  // The verdict when at least `umbral` distinct signers signed validly.
  [[nodiscard]] static std::expected<Veredicto, MultiSigError> verify_threshold(const MultiSignature& multi,
                                                                                std::span<const std::uint8_t> mensaje,
                                                                                std::uint64_t umbral);

  // The same, counting only signatures that declare a signer of `permitidos`.
  [[nodiscard]] static std::expected<Veredicto, MultiSigError> verify_threshold_in(
      const MultiSignature& multi, std::span<const std::uint8_t> mensaje, std::uint64_t umbral,
      std::span<const IdentityId> permitidos);

  friend bool operator==(const MultiSignature&, const MultiSignature&) = default;
};

}  // namespace tembra_core
