// Key lifecycle: the revocation of a key, signed by several identities, and
// the rotation from an old key to a new one, signed by both.
//
// Their canonical bytes are format::grafo::mensaje_revocacion_clave (59 or 67
// bytes) and format::grafo::mensaje_rotacion_clave (91 bytes). A rotation
// holds only when the old key and then the new key signed its message; a
// revocation is judged by counting its multi-signature (tembra_umbral).
// Pure.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "tembra_core/bytes.hpp"
#include "tembra_core/error.hpp"
#include "tembra_core/identity_id.hpp"
#include "tembra_core/keypair.hpp"
#include "tembra_core/multisig.hpp"

namespace tembra_core {

// Why a key is revoked; the value is the one-byte code of the revocation
// message.
enum class RevReason : std::uint8_t {
  Unspecified = 0,
  Compromised = 1,
  Superseded = 2,
  Retired = 3,
};

struct Revocation {
  PublicKey target{};  // the revoked Ed25519 public key
  RevReason reason = RevReason::Unspecified;
  std::uint64_t number = 0;
  std::optional<std::uint64_t> optional_number;
  MultiSignature signatures;

  [[nodiscard]] static std::vector<std::uint8_t> canonical_bytes(const PublicKey& target, RevReason reason,
                                                                 std::uint64_t number,
                                                                 std::optional<std::uint64_t> optional_number);

  // Every pair signs the canonical bytes, in the order given.
  [[nodiscard]] static Revocation create(const PublicKey& target, RevReason reason, std::uint64_t number,
                                         std::optional<std::uint64_t> optional_number,
                                         std::span<const Keypair* const> pares);

  // MultiSignature::verify_threshold_in over the canonical bytes; with no
  // allowed list every signer counts.
  [[nodiscard]] std::expected<Veredicto, MultiSigError> verify(
      std::uint64_t umbral, std::optional<std::span<const IdentityId>> permitidos) const;

  // No invalid signature, and at least one identity signed validly.
  [[nodiscard]] bool signatures_valid() const;

  [[nodiscard]] IdentityId target_id() const noexcept { return IdentityId::from_public_key(target); }

  friend bool operator==(const Revocation&, const Revocation&) = default;
};

struct KeyRotation {
  PublicKey old_key{};
  PublicKey new_key{};
  std::uint64_t number = 0;
  Signature old_signature{};
  Signature new_signature{};

  [[nodiscard]] static std::vector<std::uint8_t> canonical_bytes(const PublicKey& old_key, const PublicKey& new_key,
                                                                 std::uint64_t number);
  [[nodiscard]] static KeyRotation create(const Keypair& antiguo, const Keypair& nuevo, std::uint64_t number);

  // The old key's signature first, then the new key's; the first failure.
  [[nodiscard]] std::expected<void, TembraError> verify() const;

  [[nodiscard]] IdentityId old_id() const noexcept { return IdentityId::from_public_key(old_key); }
  [[nodiscard]] IdentityId new_id() const noexcept { return IdentityId::from_public_key(new_key); }

  friend bool operator==(const KeyRotation&, const KeyRotation&) = default;
};

}  // namespace tembra_core
