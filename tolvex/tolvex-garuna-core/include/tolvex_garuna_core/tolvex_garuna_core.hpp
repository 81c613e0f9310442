// Umbrella header of tolvex-garuna-core: the game's rules, clues, random
// stream, floor generator, engine and diagnosis, and the signed match.
#pragma once

#include "tolvex_garuna_core/azar.hpp"
#include "tolvex_garuna_core/juego/encierro.hpp"
#include "tolvex_garuna_core/juego/generador.hpp"
#include "tolvex_garuna_core/juego/motor.hpp"
#include "tolvex_garuna_core/juego/nonograma.hpp"
#include "tolvex_garuna_core/juego/piso.hpp"
#include "tolvex_garuna_core/partida/genesis.hpp"
#include "tolvex_garuna_core/partida/contrato_motor.hpp"
#include "tolvex_garuna_core/partida/partida_firmada.hpp"
#include "tolvex_garuna_core/partida/prueba.hpp"
#include "tolvex_garuna_core/partida/sesion.hpp"
