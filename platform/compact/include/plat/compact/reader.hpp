#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string_view>

#include "plat/compact/error.hpp"

namespace plat::compact {

// Reads primitive values of the compact record encoding from a byte span.
// Every read checks the remaining length first; nothing is allocated here.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> input) noexcept : input_(input) {}

  [[nodiscard]] std::size_t remaining() const noexcept { return input_.size() - position_; }
  [[nodiscard]] std::size_t position() const noexcept { return position_; }
  [[nodiscard]] bool at_end() const noexcept { return remaining() == 0; }

  [[nodiscard]] std::expected<std::uint8_t, Error> byte() noexcept {
    if (remaining() < 1) return std::unexpected(Error::Truncated);
    return input_[position_++];
  }

  [[nodiscard]] std::expected<std::span<const std::uint8_t>, Error> bytes(std::size_t count) noexcept {
    if (remaining() < count) return std::unexpected(Error::Truncated);
    auto out = input_.subspan(position_, count);
    position_ += count;
    return out;
  }

  // Unsigned LEB128 of a type `bits` wide. Non-minimal forms (80 00) are
  // accepted; a varint longer than the type allows, or whose last byte carries
  // bits beyond the type, is refused.
  [[nodiscard]] std::expected<std::uint64_t, Error> varint(unsigned bits) noexcept {
    const unsigned max_bytes = (bits + 6) / 7;
    std::uint64_t value = 0;
    for (unsigned i = 0; i < max_bytes; ++i) {
      if (remaining() < 1) return std::unexpected(Error::Truncated);
      const std::uint8_t b = input_[position_++];
      const unsigned shift = 7 * i;
      const std::uint64_t group = b & 0x7F;
      if (i == max_bytes - 1) {
        // Bits that the last byte may still carry.
        const unsigned room = bits - shift;
        if ((b & 0x80) != 0 || (room < 7 && (group >> room) != 0)) return std::unexpected(Error::VarintOverflow);
      }
      value |= group << shift;
      if ((b & 0x80) == 0) return value;
    }
    return std::unexpected(Error::VarintOverflow);
  }

  [[nodiscard]] std::expected<std::int64_t, Error> zigzag(unsigned bits) noexcept {
    auto raw = varint(bits);
    if (!raw) return std::unexpected(raw.error());
    return static_cast<std::int64_t>((*raw >> 1) ^ (~(*raw & 1) + 1));
  }

  template <class U>
  [[nodiscard]] std::expected<U, Error> little_endian() noexcept {
    if (remaining() < sizeof(U)) return std::unexpected(Error::Truncated);
    U value = 0;
    for (std::size_t i = 0; i < sizeof(U); ++i) value |= static_cast<U>(static_cast<U>(input_[position_ + i]) << (8 * i));
    position_ += sizeof(U);
    return value;
  }

  [[nodiscard]] std::expected<float, Error> f32() noexcept {
    auto bits = little_endian<std::uint32_t>();
    if (!bits) return std::unexpected(bits.error());
    return std::bit_cast<float>(*bits);
  }

  [[nodiscard]] std::expected<double, Error> f64() noexcept {
    auto bits = little_endian<std::uint64_t>();
    if (!bits) return std::unexpected(bits.error());
    return std::bit_cast<double>(*bits);
  }

  // A count of elements that each take at least `min_element_size` bytes: a
  // count the remaining input cannot hold is truncation, so a caller may size
  // containers from the result without trusting the input.
  [[nodiscard]] std::expected<std::size_t, Error> count(std::size_t min_element_size) noexcept {
    auto n = varint(64);
    if (!n) return std::unexpected(n.error());
    if (min_element_size > 0 && *n > remaining() / min_element_size) return std::unexpected(Error::Truncated);
    return static_cast<std::size_t>(*n);
  }

 private:
  std::span<const std::uint8_t> input_;
  std::size_t position_ = 0;
};

}  // namespace plat::compact
