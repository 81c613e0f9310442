// Identifiers and seed comparison for tests.
#pragma once

#include <array>
#include <cstdint>
#include <algorithm>
#include <initializer_list>

#include "tembra_keystore/error.hpp"
#include "tembra_keystore/seed.hpp"

namespace tembra_keystore::testing_ids {

// An identifier whose first bytes are `head` and whose other bytes are `fill`.
inline IdentityId id_with(std::initializer_list<std::uint8_t> head, std::uint8_t fill = 0) {
  std::array<std::uint8_t, 32> bytes{};
  bytes.fill(fill);
  std::size_t i = 0;
  for (const auto b : head) bytes[i++] = b;
  return IdentityId{bytes};
}

// A seed whose 32 bytes are all `fill`.
inline Seed seed_of(std::uint8_t fill) {
  std::array<std::uint8_t, 32> bytes{};
  bytes.fill(fill);
  return Seed(bytes);
}

// Seeds and keys have no == on purpose (no printing either); tests compare
// their bytes here.
template <std::size_t N>
bool same_secret(const tembra_core::SecretBytes<N>& a, const tembra_core::SecretBytes<N>& b) {
  return std::ranges::equal(a.bytes(), b.bytes());
}

}  // namespace tembra_keystore::testing_ids
