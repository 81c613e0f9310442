// A match: one engine bound to one signed hash-chained log.
//
// Every move the engine accepts is encoded and appended to the log, signed
// with the player's Ed25519 identity key, so that the match file proves which
// moves were played on which world. The log chains from a genesis root that
// commits to the date and the world seed. A world seed and a list of moves
// determine the whole match, which is how undo works: a fresh match replays
// the kept moves.
//
// A match owns its engine and writer; it is used from one thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "plat/compact/compact.hpp"
#include "tembra_log/tembra_log.hpp"
#include "tolvex_garuna_core/azar.hpp"
#include "tolvex_garuna_core/juego/motor.hpp"
#include "tolvex_garuna_core/partida/genesis.hpp"
#include "tolvex_garuna_core/partida/contrato_motor.hpp"

namespace tolvex_garuna_core::partida {

using Semilla = std::span<const std::uint8_t, 32>;

// The log writer of a match: the identity seed itself as the Ed25519 seed, so
// the log's key is the player's identity key; only the all-zero seed, which
// that derivation refuses, falls back to the key of the seed's digest.
[[nodiscard]] inline tembra_log::Escritor escritor_de_partida(Semilla identidad, const std::array<std::uint8_t, 32>& raiz) {
  if (auto estandar = tembra_log::Escritor::desde_garuna_estandar_con_raiz(identidad, raiz)) {
    return std::move(*estandar);
  }
  return tembra_log::Escritor::desde_garuna_con_raiz(identidad, raiz);
}

template <Motor M>
struct Sesion {
  M motor;
  tembra_log::Escritor escritor;
  std::uint64_t garuna = 0;
  std::uint32_t dia = 0;

  // The match of world `garuna` on date `dia` (YYYYMMDD), signed with the
  // identity seed (read, not kept). Its log is empty.
  [[nodiscard]] static Sesion con_garuna(std::uint32_t dia, Semilla identidad, std::uint64_t garuna) {
    return Sesion{M::nuevo(garuna), escritor_de_partida(identidad, raiz_genesis(VERSION_PARTIDA, dia, garuna)),
                  garuna, dia};
  }

  // The match of that day's world.
  [[nodiscard]] static Sesion nueva(std::uint32_t dia, Semilla identidad) {
    return con_garuna(dia, identidad, azar::garuna_del_dia(dia));
  }

  // Applies the move; an accepted move is appended to the log. Refused moves
  // change neither the engine nor the log. Anything after the move is handed
  // to the engine's aplicar with it (the Garuna engine takes the source of
  // its next floor there).
  template <class... Extra>
  Resultado jugar(typename M::Movida movida, const Extra&... extra) {
    if (motor.terminado) return Resultado::Terminada;
    const Resultado r = motor.aplicar(movida, extra...);
    if (r != Resultado::Aceptada) return r;
    // Encoding into memory cannot fail with this codec, so SinRegistro is
    // never produced here; the status exists for engines whose moves might.
    escritor.anexar(plat::compact::to_bytes(movida));
    return Resultado::Aceptada;
  }
};

using SesionGaruna = Sesion<juego::motor::Garuna>;

}  // namespace tolvex_garuna_core::partida
