// The cryptographic library is reached through tembra only. start() makes it
// ready once per process (thread-safe; later calls cost nothing) and stops
// the program when it cannot be (no secure random source means no key can be
// made safely). random_bytes fills `out` from its secure random source,
// starting it first when needed.
#pragma once

#include <cstdint>
#include <span>

namespace tembra_core {

void start() noexcept;
void random_bytes(std::span<std::uint8_t> out) noexcept;

}  // namespace tembra_core
