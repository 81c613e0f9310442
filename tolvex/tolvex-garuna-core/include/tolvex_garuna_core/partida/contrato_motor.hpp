// The engine interface a match drives, and the one-byte status of a move.
//
// An engine is a plain value type M with:
//   M::Movida                      the move type; it has a compact encoding, since the match logs it
//   static M M::nuevo(u64 seed)    the start state of that world (deterministic)
//   vector<u8> huella() const      the engine's complete state as bytes
//   Resultado aplicar(M::Movida)   applies one move
//   bool terminado                 the match is over; no move will be accepted again
// aplicar returns Aceptada exactly when the state changed and the move must be
// logged; Ilegal and Terminada leave the state untouched; once terminado is
// true every aplicar returns Terminada.
#pragma once

#include <concepts>
#include <cstdint>
#include <vector>

namespace tolvex_garuna_core::partida {

enum class Resultado : std::uint8_t {
  Ilegal = 0,       // not allowed on the current floor; nothing changed
  Terminada = 1,    // the match is already over; nothing changed
  SinRegistro = 2,  // the match only: the engine applied the move but the log could not hold it
  Aceptada = 3,     // applied (and, in a match, logged)
};

template <class M>
concept Motor = requires(M motor, const M& leido, std::uint64_t semilla, typename M::Movida movida) {
  { M::nuevo(semilla) } -> std::same_as<M>;
  { leido.huella() } -> std::same_as<std::vector<std::uint8_t>>;
  { motor.aplicar(movida) } -> std::same_as<Resultado>;
  { leido.terminado } -> std::convertible_to<bool>;
};

}  // namespace tolvex_garuna_core::partida
