/*
 * Hashes, checks and encodes messages. The id covers the encoded body alone. Reading decodes first
 * and then validates the body, while writing does not validate.
 */
#include "format/recado.hpp"

#include "nombre_punteado.hpp"

namespace format::recado {

Resultado<cable::Hash> CuerpoRecado::id() const { return cable::hash(plat::compact::to_bytes(*this)); }

Resultado<void> CuerpoRecado::validar() const {
  if (version != VERSION) return std::unexpected(VersionDesconocida{version});
  if (numero == 0) return std::unexpected(NumeroCero{});
  if (!detalle::nombre_punteado(nombre)) return std::unexpected(NombreMalFormado{});
  return {};
}

Resultado<std::vector<std::uint8_t>> Recado::serializar() const { return plat::compact::to_bytes(*this); }

Resultado<Recado> Recado::deserializar(std::span<const std::uint8_t> bytes) {
  auto recado = plat::compact::from_bytes<Recado>(bytes);
  // The codec's own error is dropped: a failed decode becomes Codificacion, whereas a rejected
  // body keeps its specific error.
  if (!recado) return std::unexpected(Codificacion{});
  if (auto valido = recado->cuerpo.validar(); !valido) return std::unexpected(valido.error());
  return std::move(*recado);
}

}  // namespace format::recado
