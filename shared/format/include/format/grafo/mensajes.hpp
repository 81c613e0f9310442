// Canonical messages: the exact bytes a signer signs and a verifier rebuilds
// from a record's fields before checking. They are built afresh for each use
// and never stored. Fixed layouts: integers little-endian at full width, keys
// and digests byte for byte, no length prefixes.
//
// mensaje_a_firmar (prefix of p bytes, p + 40 in all; no tag, no version):
//   0      p  the prefix, unchanged
//   p      8  numero
//   p + 8 32  digest
//
// mensaje_rotacion_clave (91 bytes):
//   0  18  tag etiquetas::ROTACION_CLAVE
//   18  1  format version 1
//   19 32  old key
//   51 32  new key
//   83  8  numero
//
// mensaje_revocacion_clave (59 bytes, or 67 with the optional number):
//   0  16  tag etiquetas::REVOCACION_CLAVE
//   16  1  format version 1
//   17 32  revoked key
//   49  1  reason code
//   50  8  numero
//   58  1  1 when the optional number follows, else 0
//   59  8  the optional number (only when present)
//
// No builder checks its arguments or fails. Pure and thread-safe.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "plat/compact/codec.hpp"

namespace format::grafo {

inline constexpr std::size_t MENSAJE_ROTACION_BYTES = 91;
inline constexpr std::size_t MENSAJE_REVOCACION_BYTES = 59;
inline constexpr std::size_t MENSAJE_REVOCACION_CON_NUMERO_BYTES = 67;

// The value a capability grant carries as its first two fields.
struct MensajeCapacidad {
  std::array<std::uint8_t, 32> capacidad{};  // identifier of the capability
  std::uint32_t valor = 0;                   // its 32-bit value

  friend bool operator==(const MensajeCapacidad&, const MensajeCapacidad&) = default;

  COMPACT_FIELDS(capacidad, valor)
};

[[nodiscard]] std::vector<std::uint8_t> mensaje_a_firmar(std::span<const std::uint8_t> prefijo, std::uint64_t numero,
                                                         std::span<const std::uint8_t, 32> digest);

[[nodiscard]] constexpr MensajeCapacidad mensaje_capacidad(const std::array<std::uint8_t, 32>& capacidad,
                                                           std::uint32_t valor) noexcept {
  return {capacidad, valor};
}

[[nodiscard]] std::vector<std::uint8_t> mensaje_rotacion_clave(std::span<const std::uint8_t, 32> clave_antigua,
                                                               std::span<const std::uint8_t, 32> clave_nueva,
                                                               std::uint64_t numero);

[[nodiscard]] std::vector<std::uint8_t> mensaje_revocacion_clave(std::span<const std::uint8_t, 32> clave_revocada,
                                                                 std::uint8_t motivo, std::uint64_t numero,
                                                                 std::optional<std::uint64_t> numero_opcional);

}  // namespace format::grafo
