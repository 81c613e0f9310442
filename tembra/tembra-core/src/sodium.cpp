#include "sodium.hpp"

#include <sodium.h>

#include "plat/base/invariant.hpp"

namespace tembra_core::detail {

void ensure_sodium() noexcept {
  // sodium_init is thread-safe and idempotent; the static only spares the call.
  static const bool ready = sodium_init() >= 0;
  INVARIANT(ready, "libsodium could not be initialised");
}

}  // namespace tembra_core::detail
