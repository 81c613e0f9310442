/*
 * Builds the signing message of a unit grant, with the method passing its fields to the free
 * function so that both give the same bytes.
 */
#include "format/unidad.hpp"

#include "format/etiquetas.hpp"
#include "mensaje_canonico.hpp"

namespace format::unidad {

namespace {
constexpr std::uint8_t VERSION_MENSAJE = 1;
}

std::vector<std::uint8_t> mensaje_concesion_unidad(std::string_view unidad, std::uint32_t valor,
                                                   std::uint64_t desde, std::optional<std::uint64_t> hasta) {
  constexpr auto& etiqueta = etiquetas::CONCESION_UNIDAD;
  // Mirrors the fields chained below: "abc" with an end gives 19 + 1 + 4 + 3 + 4 + 8 + 1 + 8 = 48.
  const std::size_t largo = etiqueta.ancho + 1 + 4 + unidad.size() + 4 + 8 + 1 + (hasta ? 8 : 0);
  return detalle::MensajeCanonico(largo)
      .etiqueta(etiqueta.bytes())
      .entero(VERSION_MENSAJE)
      .texto(unidad)
      .entero(valor)
      .entero(desde)
      .opcional(hasta)
      .terminar();
}

std::vector<std::uint8_t> ConcesionUnidad::mensaje() const { return mensaje_concesion_unidad(unidad, valor, desde, hasta); }

}  // namespace format::unidad
