#include "tembra_core/sodium.hpp"

#include <sodium.h>

#include "plat/base/invariant.hpp"

namespace tembra_core {

void start() noexcept {
  // sodium_init is thread-safe and idempotent; the static only spares the call.
  static const bool ready = sodium_init() >= 0;
  INVARIANT(ready, "libsodium could not be initialised (no secure random source)");
}

void random_bytes(std::span<std::uint8_t> out) noexcept {
  start();
  randombytes_buf(out.data(), out.size());
}

}  // namespace tembra_core
