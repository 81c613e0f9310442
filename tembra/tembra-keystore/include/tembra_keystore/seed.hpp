// The secret values the keystore handles: identity seeds and derived keys.
// Both live in the identity core's SecretBytes, which wipes them when released
// and never prints them.
#pragma once

#include "tembra_core/bytes.hpp"
#include "tembra_core/secret.hpp"

namespace tembra_keystore {

// The 32-byte Ed25519 seed of an identity.
using Seed = tembra_core::SecretBytes<tembra_core::SEED_BYTES>;
// The 32-byte ChaCha20-Poly1305 key derived from a passphrase.
using DerivedKey = tembra_core::SecretBytes<32>;

}  // namespace tembra_keystore
