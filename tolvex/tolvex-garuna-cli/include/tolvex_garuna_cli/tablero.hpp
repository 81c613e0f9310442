// The game state in Spanish text: the sentence of one diagnosis warning, and
// plain-text boards for console use.
//
// All three return a new text and touch nothing else. The board of pintar
// uses three characters per column, so clue numbers, cells and column marks
// line up: "@" the player, "#" a frozen enemy, "o" a mobile enemy, "." an
// empty cell (the target figure is not shown there; revelar shows it), "<" a
// row and "^" a column whose frozen blocks already match the clue.
#pragma once

#include <string>

#include "tolvex_garuna_core/juego/encierro.hpp"
#include "tolvex_garuna_core/juego/motor.hpp"
#include "tolvex_garuna_core/juego/piso.hpp"

namespace tolvex_garuna_cli {

using tolvex_garuna_core::juego::encierro::Aviso;
using tolvex_garuna_core::juego::motor::Garuna;

// The sentence the player reads for a warning, without a line end, e.g. "el
// enemigo 0 ya no alcanza ninguna casilla libre de la figura".
[[nodiscard]] std::string frase(const Aviso& aviso);

// Status line, column clues, the board with its row clues and marks, column
// marks, then one "  ⚠ <sentence>" line per warning; every line ends in "\n".
[[nodiscard]] std::string pintar(const Garuna& motor);

// The floor's target figure: six lines of "# " and ". ", each ending in "\n".
[[nodiscard]] std::string revelar(const tolvex_garuna_core::juego::piso::Piso& piso);

}  // namespace tolvex_garuna_cli
