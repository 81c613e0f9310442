// format::cable headers: the 12-byte header of a record sent over a byte stream
// and the 16-byte header of an assistant-bridge frame. Integers big-endian.
//
//   cable:  "AS" 00 tipo | longitud (u64)
//   puente: "PR" 00 tipo | id (u64) | indice (u16) | total (u16)
//
// The writers touch only the first 12 or 16 bytes of the destination and write
// their values unchanged (no range checks); a destination that is too short
// gets nothing written and an empty result. Pure and thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace format::cable {

inline constexpr std::size_t LARGO_CABECERA_CABLE = 12;
inline constexpr std::size_t LARGO_CABECERA_PUENTE = 16;

// Bytes written (12), or nothing when `destino` is shorter than 12 bytes.
[[nodiscard]] std::optional<std::size_t> escribir_cabecera_cable(std::span<std::uint8_t> destino, std::uint8_t tipo,
                                                                 std::uint64_t longitud) noexcept;

// Bytes written (16), or nothing when `destino` is shorter than 16 bytes.
[[nodiscard]] std::optional<std::size_t> escribir_cabecera_puente(std::span<std::uint8_t> destino, std::uint8_t tipo,
                                                                  std::uint64_t id, std::uint16_t indice,
                                                                  std::uint16_t total) noexcept;

}  // namespace format::cable
