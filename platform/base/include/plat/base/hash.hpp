// Stable64: the one streaming 64-bit non-cryptographic hasher of the code
// base, for caches, signatures and fingerprints that compare values within a
// run of the program (never stored or sent).
//
// Seeded with a fixed constant, so equal inputs give equal values in every
// frame and every process. Everything is fed as 64-bit words: integers
// widened, floating-point numbers by their bit patterns (NaN equals itself,
// -0.0 differs from 0.0), byte strings as their length then 8-byte
// little-endian words. The mixing is a folded multiply (the 128-bit product
// of two 64-bit values, its halves combined by exclusive or).
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <type_traits>

namespace plat::base {

class Stable64 {
 public:
  constexpr Stable64() noexcept = default;
  constexpr explicit Stable64(std::uint64_t seed) noexcept : state_(seed) {}

  constexpr void u64(std::uint64_t value) noexcept { state_ = fold(state_ ^ value, kMultiple); }
  constexpr void u32(std::uint32_t value) noexcept { u64(value); }
  constexpr void u8(std::uint8_t value) noexcept { u64(value); }
  constexpr void flag(bool value) noexcept { u64(value ? 1 : 0); }
  constexpr void f32(float value) noexcept { u64(std::bit_cast<std::uint32_t>(value)); }
  constexpr void f64(double value) noexcept { u64(std::bit_cast<std::uint64_t>(value)); }
  // The length first, so that "ab" + "c" and "a" + "bc" differ.
  constexpr void bytes(std::string_view data) noexcept {
    u64(data.size());
    std::size_t i = 0;
    for (; i + 8 <= data.size(); i += 8) u64(word_at(data, i, 8));
    u64(word_at(data, i, data.size() - i));
  }
  void bytes(std::span<const std::uint8_t> data) noexcept {
    bytes(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
  }

  [[nodiscard]] constexpr std::uint64_t finish() const noexcept { return fold(state_, kFinal); }

 private:
  static constexpr std::uint64_t kMultiple = 0x5851f42d4c957f2dULL;
  static constexpr std::uint64_t kFinal = 0x9e3779b97f4a7c15ULL;

  static constexpr std::uint64_t fold(std::uint64_t a, std::uint64_t b) noexcept {
    const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
  }
  static constexpr std::uint64_t word_at(std::string_view data, std::size_t at, std::size_t n) noexcept {
    if (!std::is_constant_evaluated() && std::endian::native == std::endian::little) {
      // The same little-endian word from fixed-size loads (a memcpy of a
      // variable length is a library call): two overlapping ones for 4 to 8
      // bytes, three single bytes below that. Overlapping bytes are equal,
      // so or-ing them keeps the word.
      const char* p = data.data() + at;
      if (n >= 4) {
        std::uint32_t low = 0, high = 0;
        std::memcpy(&low, p, 4);
        std::memcpy(&high, p + n - 4, 4);
        return std::uint64_t{low} | std::uint64_t{high} << (8 * (n - 4));
      }
      if (n == 0) return 0;  // an empty view may have no data
      const auto byte = [&](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(p[i])} << (8 * i); };
      return byte(0) | byte(n / 2) | byte(n - 1);
    }
    std::uint64_t word = 0;
    for (std::size_t b = 0; b < n; ++b) word |= std::uint64_t{static_cast<unsigned char>(data[at + b])} << (8 * b);
    return word;
  }

  std::uint64_t state_ = 0x243f6a8885a308d3ULL;
};

}  // namespace plat::base
