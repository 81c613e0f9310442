// format::unidad: the unit grant, a stored record (kind word
// "concesion_unidad", unversioned) whose fields are carried for the programs
// that act on it.
//
// The record is stored in the compact record encoding with the fixed failure
// texts of format::registro. What its signer signs is the canonical message,
// little-endian at full width:
//
//   etiquetas::CONCESION_UNIDAD (19) | 01 | T1 (u32) | unidad | valor (u32) |
//   desde (u64) | hasta presente (0/1) | [hasta (u64)]
//
// T1 + 37 bytes without `hasta`, T1 + 45 with it. The 32-byte `otorgante` and
// the signature are not part of it. This module neither makes nor checks
// signatures. Pure and thread-safe.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "format/registro.hpp"
#include "plat/compact/codec.hpp"

namespace format::unidad {

// The canonical message of a unit grant. Checks nothing; a text of 4 GiB or
// more is outside the format (only the low 32 bits of its length are written).
[[nodiscard]] std::vector<std::uint8_t> mensaje_concesion_unidad(std::string_view unidad, std::uint32_t valor,
                                                                 std::uint64_t desde,
                                                                 std::optional<std::uint64_t> hasta);

struct ConcesionUnidad {
  std::string unidad;
  std::uint32_t valor = 0;
  std::uint64_t desde = 0;
  std::optional<std::uint64_t> hasta;
  std::array<std::uint8_t, 32> otorgante{};
  std::array<std::uint8_t, 64> firma{};  // Ed25519, carried

  // mensaje_concesion_unidad over this grant's own fields.
  [[nodiscard]] std::vector<std::uint8_t> mensaje() const;

  friend bool operator==(const ConcesionUnidad&, const ConcesionUnidad&) = default;
  COMPACT_FIELDS(unidad, valor, desde, hasta, otorgante, firma)
  FORMAT_REGISTRO(ConcesionUnidad, "concesion_unidad")
};

}  // namespace format::unidad
