// Umbrella header of tolvex-garuna-core: the game's rules, clues, random
// stream and floor generator.
#pragma once

#include "tolvex_garuna_core/azar.hpp"
#include "tolvex_garuna_core/juego/generador.hpp"
#include "tolvex_garuna_core/juego/nonograma.hpp"
#include "tolvex_garuna_core/juego/piso.hpp"
