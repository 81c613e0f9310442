/*
 * Clears memory through sodium_memzero, which the optimiser does not drop, and prints only a
 * secret's size.
 */
#include "tembra_keystore/secret.hpp"

#include <sodium.h>

#include <ostream>

namespace tembra_keystore {

void wipe(void* data, std::size_t size) noexcept { sodium_memzero(data, size); }

void print_secret_placeholder(std::ostream* out, std::size_t size) { *out << "<" << size << " secret bytes>"; }

}  // namespace tembra_keystore
