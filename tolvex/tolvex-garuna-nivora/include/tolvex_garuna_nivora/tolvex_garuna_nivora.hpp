// Umbrella header of tolvex-garuna-nivora: the game frontend's model,
// messages, suits, message handling, key mapping, animations, orbit camera,
// floor mosaic, the isometric board renderer and a headless driver.
#pragma once

#include "tolvex_garuna_nivora/actualizar.hpp"
#include "tolvex_garuna_nivora/animacion.hpp"
#include "tolvex_garuna_nivora/arranque.hpp"
#include "tolvex_garuna_nivora/camara.hpp"
#include "tolvex_garuna_nivora/caras.hpp"
#include "tolvex_garuna_nivora/conductor.hpp"
#include "tolvex_garuna_nivora/figuras.hpp"
#include "tolvex_garuna_nivora/juego.hpp"
#include "tolvex_garuna_nivora/modelo.hpp"
#include "tolvex_garuna_nivora/mosaico.hpp"
#include "tolvex_garuna_nivora/msg.hpp"
#include "tolvex_garuna_nivora/mundo.hpp"
#include "tolvex_garuna_nivora/salida.hpp"
#include "tolvex_garuna_nivora/tablero_iso.hpp"
#include "tolvex_garuna_nivora/teclas.hpp"
#include "tolvex_garuna_nivora/trajes.hpp"
#include "tolvex_garuna_nivora/vista.hpp"
#include "tolvex_garuna_nivora/textos_panel.hpp"
#include "tolvex_garuna_nivora/overlay.hpp"
#include "tolvex_garuna_nivora/mundos_vista.hpp"
#include "tolvex_garuna_nivora/costado.hpp"
#include "tolvex_garuna_nivora/ayuda_vista.hpp"
