// The herding run of the floor generator, on a bit-mask board.
//
// The generator plays thousands of runs per floor, nearly all of them failing
// after their whole turn budget, so the run does not go through Piso: it keeps
// the board as 64-bit cell masks with the enemies' indices in bit planes,
// decides the enemies' step for all enemies at once, skips stretches of turns
// that provably repeat, and allocates nothing once `jugadas` has grown. It
// plays exactly the moves, and makes exactly the draws, of the same run played
// with Piso's rules; the tests hold it to that, run by run.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "tolvex_garuna_core/azar.hpp"
#include "tolvex_garuna_core/juego/piso.hpp"

namespace tolvex_garuna_core::juego::generador::detalle {

inline constexpr std::size_t MAX_ENEMIGOS = 10;

// The herding run from the player on cell `jugador` and every enemy mobile on
// the cells `enemigos` (in list order, at most MAX_ENEMIGOS). The moves played
// replace the contents of `jugadas`. On success returns true and sets `figura`
// to the mask of the cells where the enemies froze (bit c = cell c).
[[nodiscard]] bool arrear(std::uint8_t jugador, std::span<const std::uint8_t> enemigos, std::uint32_t turnos,
                          azar::SplitMix64& azar, std::vector<piso::Jugada>& jugadas, std::uint64_t& figura);

}  // namespace tolvex_garuna_core::juego::generador::detalle
