// The keystore's view of an identity identifier: its 32 bytes.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "tembra_keystore/error.hpp"

namespace tembra_keystore::detail {

[[nodiscard]] inline std::span<const std::uint8_t, 32> identity_bytes(const IdentityId& id) noexcept { return id; }
[[nodiscard]] inline IdentityId identity_from_bytes(const std::array<std::uint8_t, 32>& bytes) noexcept {
  return bytes;
}

}  // namespace tembra_keystore::detail
