/*
 * Lays out the unsigned part of an epoch seal as a fixed-size byte string and hashes it. The fixed
 * array serves both the hash and the vector copy, so the two cannot drift apart.
 */
#include "format/tipos/sello_epoca.hpp"

#include <algorithm>

#include "format/etiquetas.hpp"

namespace format::tipos {
namespace {

constexpr std::uint16_t VERSION_MENSAJE = 1;

template <class U>
std::uint8_t* poner_le(std::uint8_t* destino, U valor) noexcept {
  // Low byte first on any host: the 16-bit value 1 becomes 01 00.
  for (std::size_t i = 0; i < sizeof(U); ++i) *destino++ = static_cast<std::uint8_t>(valor >> (8 * i));
  return destino;
}

template <std::size_t N>
std::uint8_t* poner(std::uint8_t* destino, const std::array<std::uint8_t, N>& bytes) noexcept {
  return std::copy(bytes.begin(), bytes.end(), destino);
}

}  // namespace

std::array<std::uint8_t, SelloEpoca::MENSAJE_BYTES> SelloEpoca::mensaje_fijo() const noexcept {
  std::array<std::uint8_t, MENSAJE_BYTES> out{};
  const auto etiqueta = etiquetas::SELLO_EPOCA.bytes();
  std::uint8_t* p = std::copy(etiqueta.begin(), etiqueta.end(), out.data());
  p = poner_le(p, VERSION_MENSAJE);
  // The order of these writes is the format; moving one changes the message and the hash, yet the
  // size check below would still pass.
  p = poner_le(p, epoca);
  p = poner_le(p, gastado);
  p = poner(p, cabeza);
  p = poner_le(p, num_entradas);
  p = poner(p, ancla);
  p = poner(p, clave);
  // firma is left out: the message is that of the unsigned part.
  static_assert(etiquetas::SELLO_EPOCA.ancho + 2 + 8 + 8 + 32 + 8 + 32 + 32 == MENSAJE_BYTES);
  return out;
}

std::vector<std::uint8_t> SelloEpoca::mensaje() const {
  const auto fijo = mensaje_fijo();
  return {fijo.begin(), fijo.end()};
}

cable::Hash SelloEpoca::hash() const noexcept { return cable::hash(mensaje_fijo()); }

}  // namespace format::tipos
