// Bytes as lowercase hex and back, for expected values written in tests.
// from_hex throws std::invalid_argument on an odd length or a non-hex digit.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plat::testing {

[[nodiscard]] std::string hex(std::span<const std::uint8_t> bytes);
[[nodiscard]] std::vector<std::uint8_t> from_hex(std::string_view text);

}  // namespace plat::testing
