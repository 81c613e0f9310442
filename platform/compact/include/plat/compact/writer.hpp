/*
 * Turns primitive values into bytes appended to a vector that the caller owns. Existing content is
 * kept, and nothing here writes counts or tags by itself: the caller sends those through varint()
 * or byte() first.
 */
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

namespace plat::compact {

// Appends primitive values in the compact record encoding to a byte vector.
class Writer {
 public:
  explicit Writer(std::vector<std::uint8_t>& out) noexcept : out_(&out) {}

  void byte(std::uint8_t b) { out_->push_back(b); }

  void bytes(std::span<const std::uint8_t> data) { out_->insert(out_->end(), data.begin(), data.end()); }

  void text_bytes(std::string_view text) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
    out_->insert(out_->end(), p, p + text.size());
  }

  // Unsigned LEB128: seven bits a byte, low group first.
  void varint(std::uint64_t value) {
    // 300 gives 0xAC (low seven bits 44 plus the continuation bit), then 2.
    while (value >= 0x80) {
      out_->push_back(static_cast<std::uint8_t>(value | 0x80));
      value >>= 7;
    }
    out_->push_back(static_cast<std::uint8_t>(value));
  }

  void zigzag(std::int64_t value) {
    // The right shift yields all ones for a negative value, flipping the doubled bits: -1 becomes
    // 1, 1 becomes 2, -2 becomes 3.
    varint((static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63));
  }

  void f32(float value) { little_endian(std::bit_cast<std::uint32_t>(value)); }
  void f64(double value) { little_endian(std::bit_cast<std::uint64_t>(value)); }

  template <class U>
  void little_endian(U value) {
    for (std::size_t i = 0; i < sizeof(U); ++i) out_->push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }

  [[nodiscard]] std::vector<std::uint8_t>& buffer() noexcept { return *out_; }

 private:
  // Not owned; the vector must outlive the writer.
  std::vector<std::uint8_t>* out_;
};

}  // namespace plat::compact
