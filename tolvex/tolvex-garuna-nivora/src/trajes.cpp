/*
 * Suit lookup by index into TRAJES; the index must be below CANTIDAD_TRAJES.
 */
#include "tolvex_garuna_nivora/trajes.hpp"

#include "plat/base/invariant.hpp"

namespace tolvex_garuna_nivora {

const Traje& traje_de(std::size_t traje) noexcept {
  INVARIANT(traje < CANTIDAD_TRAJES, "a suit index below 3");
  return TRAJES[traje];
}

}  // namespace tolvex_garuna_nivora
