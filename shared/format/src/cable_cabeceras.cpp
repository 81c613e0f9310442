/*
 * Writes the two fixed wire headers at the start of a caller's buffer: two letters, a zero byte,
 * the kind, then big-endian numbers. A buffer that is too short is left untouched and gives
 * nothing.
 */
#include "format/cable/cabeceras.hpp"

#include "cable_orden.hpp"

namespace format::cable {

using detalle::poner_be;

std::optional<std::size_t> escribir_cabecera_cable(std::span<std::uint8_t> destino, std::uint8_t tipo,
                                                   std::uint64_t longitud) noexcept {
  if (destino.size() < LARGO_CABECERA_CABLE) return std::nullopt;
  destino[0] = 'A';
  destino[1] = 'S';
  destino[2] = 0;
  destino[3] = tipo;
  poner_be(destino, 4, longitud);
  return LARGO_CABECERA_CABLE;
}

std::optional<std::size_t> escribir_cabecera_puente(std::span<std::uint8_t> destino, std::uint8_t tipo,
                                                    std::uint64_t id, std::uint16_t indice,
                                                    std::uint16_t total) noexcept {
  if (destino.size() < LARGO_CABECERA_PUENTE) return std::nullopt;
  destino[0] = 'P';
  destino[1] = 'R';
  destino[2] = 0;
  destino[3] = tipo;
  // Field widths follow the argument types: id fills bytes 4 to 11, indice 12 and 13, total 14 and
  // 15.
  poner_be(destino, 4, id);
  poner_be(destino, 12, indice);
  poner_be(destino, 14, total);
  return LARGO_CABECERA_PUENTE;
}

}  // namespace format::cable
