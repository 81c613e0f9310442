/*
 * Encodes and decodes the assistant message by handing the whole record to the compact codec,
 * whose errors are returned unchanged.
 */
#include "format/cable/asistente.hpp"

namespace format::cable {

std::expected<std::vector<std::uint8_t>, plat::compact::Error> MensajeAsistente::serializar() const {
  return plat::compact::to_bytes(*this);
}

std::expected<MensajeAsistente, plat::compact::Error> MensajeAsistente::deserializar(std::span<const std::uint8_t> bytes) {
  return plat::compact::from_bytes<MensajeAsistente>(bytes);
}

}  // namespace format::cable
