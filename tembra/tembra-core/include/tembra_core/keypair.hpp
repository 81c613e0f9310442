// Keypair: an Ed25519 signing key (RFC 8032) made from a 32-byte secret seed.
//
// Every seed is accepted, the all-zero seed included. The secret part (the
// seed followed by the public key, the layout the signing primitive takes) is
// held in a SecretBytes: a Keypair is move-only, is wiped when released, and
// prints only its identity's short form, never its secret. Signing is pure
// Ed25519 (no context, no pre-hash) and deterministic: the same key and
// message always give the same 64 bytes. A Keypair may be shared between
// threads for signing; a moved-from Keypair may only be assigned or destroyed.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <span>

#include "tembra_core/bytes.hpp"
#include "tembra_core/identity_id.hpp"
#include "tembra_core/secret.hpp"

namespace tembra_core {

class Keypair {
 public:
  // RFC 8032 5.1.5: SHA-512 of the seed, clamped scalar, public key. The
  // expanded secret is overwritten as soon as the public key is known.
  [[nodiscard]] static Keypair from_seed(std::span<const std::uint8_t, SEED_BYTES> seed) noexcept;

  Keypair(Keypair&&) noexcept = default;
  Keypair& operator=(Keypair&&) noexcept = default;
  Keypair(const Keypair&) = delete;
  Keypair& operator=(const Keypair&) = delete;
  ~Keypair() = default;

  // The 32-byte compressed public point.
  [[nodiscard]] const PublicKey& public_key() const noexcept { return public_key_; }

  // IdentityId::from_public_key of public_key().
  [[nodiscard]] IdentityId identity_id() const noexcept;

  // RFC 8032 5.1.6 over the message bytes, of any length.
  [[nodiscard]] Signature sign(std::span<const std::uint8_t> message) const noexcept;

 private:
  Keypair() noexcept = default;

  SecretBytes<SEED_BYTES + PUBLIC_KEY_BYTES> secret_;
  PublicKey public_key_{};
};

// "Keypair(<short identity>)": public information only.
std::ostream& operator<<(std::ostream& out, const Keypair& keypair);

}  // namespace tembra_core
