// format::grafo::CeldaDulox: one cell of a cell list (kind celdas, no
// version). A list is a varint count and the cells; every field is carried.
// The flag is one byte, 0 or 1; any other byte fails reading.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "format/registro.hpp"
#include "plat/compact/codec.hpp"

namespace format::grafo {

struct CeldaDulox {
  std::uint32_t indice = 0;
  std::array<std::uint8_t, 32> clave{};
  std::optional<std::array<std::uint8_t, 32>> previa;
  std::optional<std::int32_t> ajuste;
  bool activa = false;

  friend bool operator==(const CeldaDulox&, const CeldaDulox&) = default;
  COMPACT_FIELDS(indice, clave, previa, ajuste, activa)
};

using Celdas = registro::Clase<"celdas">;

[[nodiscard]] registro::Resultado<std::vector<std::uint8_t>> serializar_celdas(const std::vector<CeldaDulox>& celdas);
[[nodiscard]] registro::Resultado<std::vector<CeldaDulox>> deserializar_celdas(std::span<const std::uint8_t> bytes);

}  // namespace format::grafo
