/*
 * Converts between bytes and hex text for tests through the base library, turning its empty result
 * for malformed text into an exception.
 */
#include "plat/testing/hex.hpp"

#include <stdexcept>

#include "plat/base/hex.hpp"

namespace plat::testing {

std::string hex(std::span<const std::uint8_t> bytes) { return plat::base::to_hex(bytes); }

std::vector<std::uint8_t> from_hex(std::string_view text) {
  auto bytes = plat::base::parse_hex(text);
  if (!bytes) throw std::invalid_argument("not hex text: \"" + std::string(text) + "\"");
  return *std::move(bytes);
}

}  // namespace plat::testing
