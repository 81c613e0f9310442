// libsodium must be initialised once before its random source is used.
#pragma once

namespace tembra_keystore::detail {

// Initialises libsodium on first call; stops the program if it cannot (no
// secure random source means no keys can be made safely).
void ensure_sodium();

}  // namespace tembra_keystore::detail
