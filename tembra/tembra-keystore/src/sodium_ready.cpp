/*
 * Initialises libsodium through a function-local static, so concurrent first callers wait for one
 * attempt.
 */
#include "sodium_ready.hpp"

#include <sodium.h>

#include "plat/base/invariant.hpp"

namespace tembra_keystore::detail {

void ensure_sodium() {
  // sodium_init returns 1 if already initialised; only a negative result is failure.
  static const bool ready = sodium_init() >= 0;
  INVARIANT(ready, "libsodium could not be initialised (no secure random source)");
}

}  // namespace tembra_keystore::detail
