// format::agente: the agent grant, a stored record (kind word
// "concesion_agente", unversioned) that grants `valor` for the name `alcance`
// ("*": every name) during [desde, hasta), with no end when `hasta` is absent.
//
// The record is stored in the compact record encoding with the fixed failure
// texts of format::registro. What its signer signs is the canonical message,
// little-endian at full width:
//
//   etiquetas::CONCESION_AGENTE (20) | 01 | T1 (u32) | alcance | valor (u32) |
//   T3 (u32) | proposito | desde (u64) | hasta presente (0/1) | [hasta (u64)]
//
// T1 + T3 + 42 bytes without an end of validity, T1 + T3 + 50 with one. The
// 32-byte `otorgante` and the signature are not part of it. This module
// neither makes nor checks signatures. Pure and thread-safe.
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

namespace format::agente {

// The canonical message of an agent grant. Checks nothing; a text of 4 GiB or
// more is outside the format (only the low 32 bits of its length are written).
[[nodiscard]] std::vector<std::uint8_t> mensaje_concesion_agente(std::string_view alcance, std::uint32_t valor,
                                                                 std::string_view proposito, std::uint64_t desde,
                                                                 std::optional<std::uint64_t> hasta);

struct ConcesionAgente {
  std::string alcance;       // the name the grant applies to, or "*"
  std::uint32_t valor = 0;   // what is granted; concede() gives its low byte
  std::string proposito;     // carried
  std::uint64_t desde = 0;   // inclusive
  std::optional<std::uint64_t> hasta;  // exclusive; absent: no end
  std::array<std::uint8_t, 32> otorgante{};
  std::array<std::uint8_t, 64> firma{};  // Ed25519, carried

  // mensaje_concesion_agente over this grant's own fields.
  [[nodiscard]] std::vector<std::uint8_t> mensaje() const;

  // The low eight bits of `valor` when the grant applies to `nombre` at
  // `instante` (alcance "*" or exactly the name, within the window), else 0.
  [[nodiscard]] std::uint8_t concede(std::string_view nombre, std::uint64_t instante) const noexcept;

  friend bool operator==(const ConcesionAgente&, const ConcesionAgente&) = default;
  COMPACT_FIELDS(alcance, valor, proposito, desde, hasta, otorgante, firma)
  FORMAT_REGISTRO(ConcesionAgente, "concesion_agente")
};

}  // namespace format::agente
