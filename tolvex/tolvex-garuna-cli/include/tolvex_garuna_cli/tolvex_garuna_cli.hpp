// Umbrella header of tolvex-garuna-cli: the player's identity, dates and hex,
// the history of worlds, warning sentences and text boards.
#pragma once

#include "tolvex_garuna_cli/entorno.hpp"
#include "tolvex_garuna_cli/fecha.hpp"
#include "tolvex_garuna_cli/hex.hpp"
#include "tolvex_garuna_cli/historial.hpp"
#include "tolvex_garuna_cli/identidad.hpp"
#include "tolvex_garuna_cli/tablero.hpp"
