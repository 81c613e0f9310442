// Identity: an identity record, an Ed25519 public key with its kind. Its
// identifier is derived, never stored, so the two cannot disagree.
#pragma once

#include <cstdint>

#include "plat/compact/codec.hpp"
#include "tembra_core/bytes.hpp"
#include "tembra_core/identity_id.hpp"

namespace tembra_core {

// What an identity stands for. Informational: nothing decides on it.
enum class IdentityKind : std::uint8_t {
  Person = 0,   // a person's own key
  Device = 1,   // a key held by one machine
  Service = 2,  // a key of an unattended program
};

constexpr std::uint32_t compact_variant_count(IdentityKind) { return 3; }

struct Identity {
  PublicKey public_key{};
  IdentityKind kind = IdentityKind::Person;

  // IdentityId::from_public_key of public_key.
  [[nodiscard]] IdentityId id() const noexcept { return IdentityId::from_public_key(public_key); }

  friend bool operator==(const Identity&, const Identity&) = default;

  COMPACT_FIELDS(public_key, kind)
};

}  // namespace tembra_core
