/*
 * Lays out the bytes that an agent grant's signature covers, and answers what the grant gives for
 * a name at an instant. The member mensaje only passes its own fields to the free function, so
 * both produce the same bytes. No signature is examined here.
 */
#include "format/agente.hpp"

#include "format/etiquetas.hpp"
#include "mensaje_canonico.hpp"

namespace format::agente {

namespace {
constexpr std::uint8_t VERSION_MENSAJE = 1;
}

std::vector<std::uint8_t> mensaje_concesion_agente(std::string_view alcance, std::uint32_t valor,
                                                   std::string_view proposito, std::uint64_t desde,
                                                   std::optional<std::uint64_t> hasta) {
  constexpr auto& etiqueta = etiquetas::CONCESION_AGENTE;
  // Adds up the chain below term by term; it only sizes the reservation.
  const std::size_t largo = etiqueta.ancho + 1 + 4 + alcance.size() + 4 + 4 + proposito.size() + 8 + 1 + (hasta ? 8 : 0);
  return detalle::MensajeCanonico(largo)
      .etiqueta(etiqueta.bytes())
      .entero(VERSION_MENSAJE)
      .texto(alcance)
      .entero(valor)
      .texto(proposito)
      .entero(desde)
      .opcional(hasta)
      .terminar();
}

std::vector<std::uint8_t> ConcesionAgente::mensaje() const {
  return mensaje_concesion_agente(alcance, valor, proposito, desde, hasta);
}

// The window is half open: with desde 10 and hasta 20, instant 10 is inside and 20 is not. Without
// hasta it has no end.
std::uint8_t ConcesionAgente::concede(std::string_view nombre, std::uint64_t instante) const noexcept {
  if (instante < desde) return 0;
  if (hasta && instante >= *hasta) return 0;
  // No prefix matching: every name, or exactly one.
  if (alcance == "*" || alcance == nombre) return static_cast<std::uint8_t>(valor & 0xFF);
  return 0;
}

}  // namespace format::agente
