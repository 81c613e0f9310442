// BLAKE3 (unkeyed, 32-byte output) over the official C implementation, with
// the SIMD path chosen at run time.
//
// hash() is one-shot; Hasher takes the input in any number of pieces and gives
// the same digest as one-shot hashing of their concatenation. Both are
// thread-compatible (one Hasher per thread).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace plat::blake3 {

using Digest = std::array<std::uint8_t, 32>;

[[nodiscard]] Digest hash(std::span<const std::uint8_t> input) noexcept;
[[nodiscard]] Digest hash(std::string_view input) noexcept;

class Hasher {
 public:
  Hasher() noexcept;
  Hasher(const Hasher&) noexcept;
  Hasher& operator=(const Hasher&) noexcept;
  ~Hasher();

  Hasher& update(std::span<const std::uint8_t> input) noexcept;
  Hasher& update(std::string_view input) noexcept;

  // Does not consume the state: more input may follow.
  [[nodiscard]] Digest finalize() const noexcept;

 private:
  // Storage for the C library's blake3_hasher (1912 bytes in 1.3.x); the size
  // is checked against the real type in the implementation.
  alignas(8) std::array<std::uint8_t, 1912> state_;
};

}  // namespace plat::blake3
