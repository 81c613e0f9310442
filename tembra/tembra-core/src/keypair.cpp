#include "tembra_core/keypair.hpp"

#include <sodium.h>

#include <algorithm>
#include <ostream>

#include "plat/base/invariant.hpp"
#include "tembra_core/sodium.hpp"

namespace tembra_core {

static_assert(crypto_sign_SEEDBYTES == SEED_BYTES);
static_assert(crypto_sign_PUBLICKEYBYTES == PUBLIC_KEY_BYTES);
static_assert(crypto_sign_SECRETKEYBYTES == SEED_BYTES + PUBLIC_KEY_BYTES);
static_assert(crypto_sign_BYTES == SIGNATURE_BYTES);

Keypair Keypair::from_seed(std::span<const std::uint8_t, SEED_BYTES> seed) noexcept {
  start();
  Keypair pair;
  // libsodium expands the seed into the secret-key buffer and overwrites the
  // expansion with seed || public key once the point is computed, so the
  // clamped scalar and nonce prefix do not outlive this call.
  const int status = crypto_sign_seed_keypair(pair.public_key_.data(), pair.secret_.bytes().data(), seed.data());
  INVARIANT(status == 0, "Ed25519 key derivation cannot fail");
  return pair;
}

IdentityId Keypair::identity_id() const noexcept { return IdentityId::from_public_key(public_key_); }

Signature Keypair::sign(std::span<const std::uint8_t> message) const noexcept {
  // A moved-from pair holds a zeroed secret next to a stale public key: the
  // signature would be garbage, so using it is a fault of the caller.
  INVARIANT(std::equal(public_key_.begin(), public_key_.end(), secret_.bytes().begin() + SEED_BYTES),
            "Keypair used after being moved from");
  static constexpr std::uint8_t EMPTY = 0;
  Signature signature{};
  const int status = crypto_sign_detached(signature.data(), nullptr, message.empty() ? &EMPTY : message.data(),
                                          message.size(), secret_.bytes().data());
  INVARIANT(status == 0, "Ed25519 signing cannot fail");
  return signature;
}

std::ostream& operator<<(std::ostream& out, const Keypair& keypair) {
  return out << "Keypair(" << keypair.identity_id() << ")";
}

}  // namespace tembra_core
