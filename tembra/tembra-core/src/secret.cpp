#include "tembra_core/secret.hpp"

#include <sodium.h>

namespace tembra_core {

void wipe(std::span<std::byte> bytes) noexcept {
  // sodium_memzero needs no initialisation and is never optimised away.
  if (!bytes.empty()) sodium_memzero(bytes.data(), bytes.size());
}

}  // namespace tembra_core
