#include "tembra_core/secret.hpp"

#include <sodium.h>

#include "plat/base/invariant.hpp"
#include "tembra_core/sodium.hpp"

namespace tembra_core {

void wipe(std::span<std::byte> bytes) noexcept {
  // sodium_memzero needs no initialisation and is never optimised away.
  if (!bytes.empty()) sodium_memzero(bytes.data(), bytes.size());
}

namespace detail {

std::uint8_t* allocate_secret(std::size_t size) noexcept {
  start();  // the guarded allocator needs the library ready
  // sodium_malloc maps the bytes between guard pages, locks them where the
  // limit allows and marks them MADV_DONTDUMP.
  auto* bytes = static_cast<std::uint8_t*>(sodium_malloc(size));
  INVARIANT(bytes != nullptr, "no memory for a secret");
  sodium_memzero(bytes, size);
  return bytes;
}

void free_secret(std::uint8_t* bytes) noexcept { sodium_free(bytes); }

}  // namespace detail

}  // namespace tembra_core
