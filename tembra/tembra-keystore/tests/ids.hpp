// Identifiers for tests, built from chosen bytes.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

#include "tembra_keystore/error.hpp"

namespace tembra_keystore::testing_ids {

// An identifier whose first bytes are `head` and whose other bytes are `fill`.
inline IdentityId id_with(std::initializer_list<std::uint8_t> head, std::uint8_t fill = 0) {
  std::array<std::uint8_t, 32> bytes{};
  bytes.fill(fill);
  std::size_t i = 0;
  for (const auto b : head) bytes[i++] = b;
  return IdentityId(bytes);
}

}  // namespace tembra_keystore::testing_ids
