/*
 * Keeps the C library's blake3_hasher inside the Hasher's own byte array: the constructor creates
 * it there, and the later calls reach it through the state() casts. The string_view forms only
 * view the characters as bytes and hand them to the span forms.
 */
#include "plat/blake3/blake3.hpp"

#include <cstring>
#include <new>

#include "blake3.h"

namespace plat::blake3 {
namespace {

// The header does not include blake3.h and spells out 1912 and 8 itself; a library whose struct
// outgrew them stops the build here.
static_assert(sizeof(blake3_hasher) <= 1912, "Hasher storage too small for blake3_hasher");
static_assert(alignof(blake3_hasher) <= 8, "Hasher storage under-aligned for blake3_hasher");

blake3_hasher* state(std::array<std::uint8_t, 1912>& s) noexcept { return reinterpret_cast<blake3_hasher*>(s.data()); }
const blake3_hasher* state(const std::array<std::uint8_t, 1912>& s) noexcept {
  return reinterpret_cast<const blake3_hasher*>(s.data());
}

}  // namespace

Digest hash(std::span<const std::uint8_t> input) noexcept {
  blake3_hasher h;
  blake3_hasher_init(&h);
  blake3_hasher_update(&h, input.data(), input.size());
  Digest out;
  blake3_hasher_finalize(&h, out.data(), out.size());
  return out;
}

Digest hash(std::string_view input) noexcept {
  return hash(std::span(reinterpret_cast<const std::uint8_t*>(input.data()), input.size()));
}

Hasher::Hasher() noexcept { blake3_hasher_init(new (state_.data()) blake3_hasher); }
// Copying the bytes carries the running hash along, so both hashers go on separately from the same
// point.
Hasher::Hasher(const Hasher& other) noexcept : state_(other.state_) {}
Hasher& Hasher::operator=(const Hasher& other) noexcept = default;
Hasher::~Hasher() = default;

Hasher& Hasher::update(std::span<const std::uint8_t> input) noexcept {
  blake3_hasher_update(state(state_), input.data(), input.size());
  return *this;
}

Hasher& Hasher::update(std::string_view input) noexcept {
  return update(std::span(reinterpret_cast<const std::uint8_t*>(input.data()), input.size()));
}

Digest Hasher::finalize() const noexcept {
  Digest out;
  blake3_hasher_finalize(state(state_), out.data(), out.size());
  return out;
}

}  // namespace plat::blake3
