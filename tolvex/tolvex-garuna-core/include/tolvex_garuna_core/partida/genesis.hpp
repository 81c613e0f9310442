// The genesis root of a match's log: the BLAKE3 digest of a 37-byte message
// that commits to the format version, the date and the world seed, so that
// entries of one match can never be moved into another.
//
//   offset 0   23 bytes  the match-log domain tag
//   offset 23   2 bytes  version, u16 little-endian (the game writes 1)
//   offset 25   4 bytes  date number YYYYMMDD, u32 little-endian
//   offset 29   8 bytes  world seed, u64 little-endian
#pragma once

#include <array>
#include <cstdint>

namespace tolvex_garuna_core::partida {

inline constexpr std::uint16_t VERSION_PARTIDA = 1;

[[nodiscard]] std::array<std::uint8_t, 37> mensaje_genesis(std::uint16_t version, std::uint32_t dia,
                                                           std::uint64_t garuna) noexcept;
[[nodiscard]] std::array<std::uint8_t, 32> raiz_genesis(std::uint16_t version, std::uint32_t dia,
                                                        std::uint64_t garuna) noexcept;

}  // namespace tolvex_garuna_core::partida
