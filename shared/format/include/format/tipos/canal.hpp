// format::tipos::Canal: a named channel and the signed roots it lists
// (kind canal, version 1). The name is at most 64 bytes of UTF-8 (bytes, not
// characters), checked when writing ("canal :: nombre demasiado largo") and
// again when reading ("canal :: nombre excede el techo", after the version).
// The signed roots are carried: callers verify their signatures before
// trusting them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "format/firma.hpp"
#include "format/registro.hpp"
#include "plat/compact/codec.hpp"

namespace format::tipos {

struct Canal {
  static constexpr std::size_t NOMBRE_MAX_BYTES = 64;

  std::uint32_t version = 1;
  std::string nombre;
  std::array<std::uint8_t, 32> identificador{};  // carried
  std::vector<firma::RaizFirmada> raices;

  friend bool operator==(const Canal&, const Canal&) = default;
  COMPACT_FIELDS(version, nombre, identificador, raices)
  FORMAT_REGISTRO_VERSIONADO(Canal, "canal", 1)

  [[nodiscard]] registro::Resultado<void> comprobar_escritura() const {
    if (nombre.size() > NOMBRE_MAX_BYTES) return std::unexpected(clase.fallo<"nombre demasiado largo">());
    return {};
  }
  [[nodiscard]] registro::Resultado<void> comprobar_lectura() const {
    if (nombre.size() > NOMBRE_MAX_BYTES) return std::unexpected(clase.fallo<"nombre excede el techo">());
    return {};
  }
};

}  // namespace format::tipos
