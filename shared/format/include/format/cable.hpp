// format::cable: the wire module. hash() is the digest shared by the signed
// log, the spend counter, the epoch seal, the grants and messages, the genesis
// root and the match file: unkeyed BLAKE3 with the default 32-byte output.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "plat/blake3/blake3.hpp"

namespace format::cable {

using Hash = std::array<std::uint8_t, 32>;

[[nodiscard]] inline Hash hash(std::span<const std::uint8_t> bytes) noexcept { return plat::blake3::hash(bytes); }
[[nodiscard]] inline Hash hash(std::string_view bytes) noexcept { return plat::blake3::hash(bytes); }

// For digests fed piecewise (the layout of a canonical message without
// building it in memory first).
using Hasher = plat::blake3::Hasher;

}  // namespace format::cable
