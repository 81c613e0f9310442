// format::tipos::Configuracion: a small configuration record (kind
// configuracion, version 1); 22 to 24 bytes with version 1.
#pragma once

#include <array>
#include <cstdint>

#include "format/registro.hpp"
#include "plat/compact/codec.hpp"

namespace format::tipos {

struct Configuracion {
  std::uint32_t version = 1;
  std::uint16_t puerto = 0;
  std::array<std::uint8_t, 20> huella{};

  friend bool operator==(const Configuracion&, const Configuracion&) = default;
  COMPACT_FIELDS(version, puerto, huella)
  FORMAT_REGISTRO_VERSIONADO(Configuracion, "configuracion", 1)
};

}  // namespace format::tipos
