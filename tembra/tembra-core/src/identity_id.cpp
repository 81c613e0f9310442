#include "tembra_core/identity_id.hpp"

#include <ostream>

#include "format/cable.hpp"

namespace tembra_core {

IdentityId IdentityId::from_public_key(std::span<const std::uint8_t, 32> public_key) noexcept {
  return IdentityId{format::cable::hash(public_key)};
}

std::string to_string(const IdentityId& id) {
  static constexpr char DIGITS[] = "0123456789abcdef";
  std::string out;
  out.reserve(IDENTITY_ID_DISPLAY_BYTES);
  for (std::size_t i = 0; i < 6; ++i) {
    out.push_back(DIGITS[id.bytes[i] >> 4]);
    out.push_back(DIGITS[id.bytes[i] & 0x0F]);
  }
  out += "\u2026";
  return out;
}

std::ostream& operator<<(std::ostream& out, const IdentityId& id) { return out << to_string(id); }

}  // namespace tembra_core
