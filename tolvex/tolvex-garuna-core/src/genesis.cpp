/*
 * Packs a tag, the version, the day and the world into a fixed 37-byte message and hashes it to
 * get the root from which a game's log is verified.
 */
#include "tolvex_garuna_core/partida/genesis.hpp"

#include <algorithm>

#include "format/cable.hpp"
#include "format/etiquetas.hpp"

namespace tolvex_garuna_core::partida {
namespace {

// Lowest byte first, by shifts, so the bytes do not depend on the machine's own order.
template <class U>
void poner_le(std::uint8_t* destino, U valor) noexcept {
  for (std::size_t i = 0; i < sizeof(U); ++i) destino[i] = static_cast<std::uint8_t>(valor >> (8 * i));
}

}  // namespace

std::array<std::uint8_t, 37> mensaje_genesis(std::uint16_t version, std::uint32_t dia, std::uint64_t garuna) noexcept {
  // The offsets below rest on this width: 23 + 2 = 25, 25 + 4 = 29 and 29 + 8 = 37, which fills
  // the message exactly.
  static_assert(format::etiquetas::GENESIS_PARTIDA.ancho == 23);
  std::array<std::uint8_t, 37> mensaje{};
  const auto etiqueta = format::etiquetas::GENESIS_PARTIDA.bytes();
  std::copy(etiqueta.begin(), etiqueta.end(), mensaje.begin());
  poner_le(mensaje.data() + 23, version);
  poner_le(mensaje.data() + 25, dia);
  poner_le(mensaje.data() + 29, garuna);
  return mensaje;
}

std::array<std::uint8_t, 32> raiz_genesis(std::uint16_t version, std::uint32_t dia, std::uint64_t garuna) noexcept {
  return format::cable::hash(mensaje_genesis(version, dia, garuna));
}

}  // namespace tolvex_garuna_core::partida
