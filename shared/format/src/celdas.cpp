/*
 * Encodes and decodes a list of cells through Celdas, returning its result, value or error,
 * unchanged.
 */
#include "format/grafo/celdas.hpp"

namespace format::grafo {

registro::Resultado<std::vector<std::uint8_t>> serializar_celdas(const std::vector<CeldaDulox>& celdas) {
  return Celdas::serializar(celdas);
}

registro::Resultado<std::vector<CeldaDulox>> deserializar_celdas(std::span<const std::uint8_t> bytes) {
  return Celdas::deserializar<std::vector<CeldaDulox>>(bytes);
}

}  // namespace format::grafo
