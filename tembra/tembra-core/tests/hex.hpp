// Hexadecimal test vectors into bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace tembra_core::testing {

// Takes the digits in pairs, high half first: "af82" gives 0xaf and 0x82. Upper-case digits and
// spaces throw.
inline std::vector<std::uint8_t> hex(std::string_view text) {
  auto nibble = [](char c) -> std::uint8_t {
    if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
    throw std::invalid_argument("not a lower-case hex digit");
  };
  // Checked before the loop, which reads text[i + 1] and would go past the end on a lone last
  // digit.
  if (text.size() % 2 != 0) throw std::invalid_argument("odd number of hex digits");
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < text.size(); i += 2)
    out.push_back(static_cast<std::uint8_t>(nibble(text[i]) << 4 | nibble(text[i + 1])));
  return out;
}

// Fixes the length too: N = 32 needs exactly 64 digits, so a truncated vector throws instead of
// being padded with zeros.
template <std::size_t N>
std::array<std::uint8_t, N> hex_array(std::string_view text) {
  const auto bytes = hex(text);
  if (bytes.size() != N) throw std::invalid_argument("hex vector of the wrong length");
  std::array<std::uint8_t, N> out{};
  for (std::size_t i = 0; i < N; ++i) out[i] = bytes[i];
  return out;
}

}  // namespace tembra_core::testing
