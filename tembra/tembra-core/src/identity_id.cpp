/*
 * Derives identifiers by hashing key bytes and renders their short form.
 */
#include "tembra_core/identity_id.hpp"

#include <ostream>

#include "format/cable.hpp"
#include "plat/base/hex.hpp"

namespace tembra_core {

IdentityId IdentityId::from_public_key(std::span<const std::uint8_t, 32> public_key) noexcept {
  return IdentityId{format::cable::hash(public_key)};
}

std::string to_string(const IdentityId& id) {
  // Different identifiers can share these six bytes, so the text cannot stand in for comparison.
  std::string out = plat::base::to_hex(std::span(id.bytes).first(6));
  out += "\u2026";
  return out;
}

std::ostream& operator<<(std::ostream& out, const IdentityId& id) { return out << to_string(id); }

}  // namespace tembra_core
