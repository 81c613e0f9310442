// The level table and the seeded floor generator.
//
// generar_piso is generate-and-test: each attempt draws an enemy count and a
// shuffled placement, plays a scripted player (the herding run) that hunts the
// enemies one at a time and pushes them until every one is frozen, and keeps
// the floor only when the run succeeded within the turn budget, the figure of
// frozen cells passes the current acceptance step and its clues have exactly
// one solution. Every draw comes from one SplitMix64 stream seeded with the
// floor seed, in a fixed order, so a seed, budget and level give the same floor,
// moves and counters in every build: recorded matches depend on it.
//
// Every accepted floor is winnable by its recorded moves (at most `turnos` of
// them) and its clues describe its figure only. Calls are pure and may run on
// any thread; the level table is constant for the life of the program.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "tolvex_garuna_core/juego/piso.hpp"

namespace tolvex_garuna_core::juego::generador {

inline constexpr std::uint32_t SIN_LIMITE = 4294967295U;

// One acceptance step.
struct Escalon {
  std::uint32_t min_jugadas = 0;    // fewest moves the successful herding run played
  std::uint32_t min_interior = 0;   // fewest figure cells in the inner 4 x 4 square
  std::uint32_t max_interior = 0;   // most figure cells there; SIN_LIMITE: no limit
  std::uint32_t max_islas = 0;      // most edge-connected groups of figure cells
  bool rechazar_degeneradas = false;  // refuse degenerate clue sets
};

struct Nivel {
  std::uint64_t min_enemigos = 0;
  std::uint64_t max_enemigos = 0;
  std::string_view nombre;
  std::array<Escalon, 2> escalones;  // tried in this order
};

inline constexpr std::array<Nivel, 5> NIVELES{{
    {6, 6, "llano", {{{8, 0, 0, 3, true}, {4, 0, 1, 4, true}}}},
    {6, 7, "cuesta", {{{10, 1, 1, 3, true}, {6, 0, 2, 3, true}}}},
    {6, 8, "ladera", {{{12, 1, SIN_LIMITE, 2, true}, {6, 0, SIN_LIMITE, 3, true}}}},
    {7, 9, "filo", {{{14, 2, SIN_LIMITE, 3, true}, {10, 1, SIN_LIMITE, 3, true}}}},
    {8, 10, "hondo", {{{16, 3, SIN_LIMITE, 3, true}, {12, 1, SIN_LIMITE, 4, true}}}},
}};

// Tried after both steps of the level: any successful run of at least one move
// whose clues are unique.
inline constexpr Escalon ESCALON_MINIMO{1, 0, SIN_LIMITE, SIN_LIMITE, false};

inline constexpr std::uint32_t INTENTOS_POR_ESCALON = 12000;

// The result of one generation. The counters only report what happened.
struct PisoGenerado {
  piso::Piso piso;                   // every enemy mobile, clues and figure set
  std::vector<piso::Jugada> jugadas;  // the accepted herding run: directions and Esperar
  std::uint32_t intentos = 0;         // attempts, the accepted one included
  std::uint32_t rechazos_arreo = 0;   // the herding run did not freeze every enemy
  std::uint32_t rechazos_jugadas = 0;
  std::uint32_t rechazos_islas = 0;
  std::uint32_t rechazos_interior = 0;
  std::uint32_t rechazos_degeneradas = 0;
  std::uint32_t rechazos_ambiguas = 0;  // the clues do not have exactly one solution
  std::uint8_t escalon = 0;             // 0 or 1: the level's steps; 2: ESCALON_MINIMO

  friend bool operator==(const PisoGenerado&, const PisoGenerado&) = default;
};

// NIVELES[min(indice, 4)]; the reference stays valid for the whole run.
[[nodiscard]] const Nivel& nivel_de(std::uint32_t indice) noexcept;

// The fewest and most enemies an attempt of this level may draw, within 6..10.
struct RangoEnemigos {
  std::uint64_t menos = 0;
  std::uint64_t tramo = 0;  // how many counts there are to draw from
};
[[nodiscard]] RangoEnemigos rango_de_enemigos(const Nivel& nivel) noexcept;

// The floor of `semilla` at this level, with a herding budget of `turnos`
// (the engine passes 80). Every move freezes at most one enemy, so a budget
// below the level's fewest enemies could never succeed and would search for
// hours: such a budget is a caller's fault and stops the program. So does a
// hand-made level whose fewest enemies exceed 10 (the table's levels hold
// 6 to 10).
[[nodiscard]] PisoGenerado generar_piso(std::uint64_t semilla, std::uint32_t turnos, const Nivel& nivel);

}  // namespace tolvex_garuna_core::juego::generador
