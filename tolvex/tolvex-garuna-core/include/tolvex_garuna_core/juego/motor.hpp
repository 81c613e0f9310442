// The game's engine: one world, given by its 64-bit seed, carried from floor
// to floor.
//
// Each floor has 120 turns; a restart costs 10. A move the floor refuses costs
// nothing. A floor is won when every enemy is frozen and the blocks satisfy the
// clues; the next floor is then generated from the same world, one level
// harder up to the fifth. The same seed and the same moves always reach the
// same state, which is what lets a signed match be checked by replaying it.
//
// The fields are public: the frontend paints `actual`, shows `turnos` and
// `ganados`, and compares `piso` before and after a move.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "plat/compact/compact.hpp"
#include "tolvex_garuna_core/juego/encierro.hpp"
#include "tolvex_garuna_core/juego/generador.hpp"
#include "tolvex_garuna_core/juego/nonograma.hpp"
#include "tolvex_garuna_core/juego/piso.hpp"
#include "tolvex_garuna_core/partida/contrato_motor.hpp"

namespace tolvex_garuna_core::juego::motor {

inline constexpr std::uint32_t TURNOS_POR_PISO = 120;
inline constexpr std::uint32_t COSTE_REINICIO = 10;
inline constexpr std::uint32_t PRESUPUESTO_GENERADOR = 80;

// The level index of a world's first floor: the seed's top three bits, with
// 5, 6 and 7 read as 0, 1 and 2.
[[nodiscard]] constexpr std::uint32_t nivel_base(std::uint64_t garuna) noexcept {
  return static_cast<std::uint32_t>((garuna >> 61) % 5);
}

using PisoJuego = piso::Piso;

// Where aplicar takes the floor that follows a win: given k, floor k of the
// engine's world, exactly as Garuna::piso_de gives it. A replay that knows
// which floors it will reach can have them generated ahead, on other threads.
using FuentePisos = std::function<PisoJuego(std::uint32_t k)>;

struct Garuna {
  using Movida = piso::Jugada;

  std::uint64_t garuna = 0;   // the world seed; never changes
  std::uint32_t piso = 0;     // index of the current floor
  PisoJuego inicial;          // the current floor as generated; a restart copies it
  PisoJuego actual;           // the current floor as played
  std::uint32_t turnos = 0;   // turns left on the current floor
  std::uint32_t ganados = 0;  // floors won (always equal to `piso`)
  std::uint32_t bonus = 0;    // sum of the turns left when each floor was won
  bool terminado = false;     // over for good

  [[nodiscard]] static Garuna nuevo(std::uint64_t garuna);
  // Floor k (0 for the first) of world `garuna`, freshly generated: what the
  // engine plays after winning floor k - 1. Pure; may run on any thread.
  [[nodiscard]] static PisoJuego piso_de(std::uint64_t garuna, std::uint32_t k);
  partida::Resultado aplicar(piso::Jugada jugada);
  // The same move, with the next floor after a win taken from `siguiente`.
  partida::Resultado aplicar(piso::Jugada jugada, const FuentePisos& siguiente);
  // All eight fields in the compact record encoding, in declaration order.
  [[nodiscard]] std::vector<std::uint8_t> huella() const;

  [[nodiscard]] const generador::Nivel& nivel() const noexcept;
  [[nodiscard]] std::vector<encierro::Aviso> avisos() const;
  [[nodiscard]] nonograma::Resonancia resonancia() const;

  friend bool operator==(const Garuna&, const Garuna&) = default;
  COMPACT_FIELDS(garuna, piso, inicial, actual, turnos, ganados, bonus, terminado)
};

static_assert(partida::Motor<Garuna>);

}  // namespace tolvex_garuna_core::juego::motor
