// The message handler: the only code that changes the game's model.
//
// update takes the model by value with one message and returns the new
// model; `salir` is set when the application must quit (only Msg::Salir sets
// it, after saving). Moves are played and signed through the match; files
// are written only as follows:
//   - the match file, after every accepted move and on Msg::Salir;
//   - the history file, after a world is opened (Msg::Generar and the
//     messages that lead to it), after an accepted restart, and after an
//     accepted move that raised the best count of floors won.
// Refusals, strolls, undo, camera, suit, view, panel and seed box messages
// write nothing. The seed box's events and edit-menu actions edit its text
// with the model's clipboard. Every animation clock advances by exactly PASO per Msg::Tick,
// whatever the real interval. Runs on the UI thread.
#pragma once

#include "tolvex_garuna_nivora/modelo.hpp"
#include "tolvex_garuna_nivora/msg.hpp"

namespace tolvex_garuna_nivora {

// The fixed animation step, 1/30 s (the f32 value 0.033333335).
inline constexpr float PASO = 1.0f / 30.0f;

// The refusals shown in the status line.
inline constexpr std::string_view NO_SE_PUEDE = "ahi no se puede: hay borde, un bloque, o dos enemigos en fila";
inline constexpr std::string_view YA_TERMINO = "la partida ya termino";
inline constexpr std::string_view SIN_REGISTRO = "esa jugada no se pudo registrar en el log";
inline constexpr std::string_view NADA_QUE_DESHACER = "no hay jugada que deshacer";
inline constexpr std::string_view NO_SE_PUDO_DESHACER = "no pude deshacer: una jugada guardada no se pudo repetir";

[[nodiscard]] Modelo update(Modelo modelo, const Msg& msg, bool& salir);

}  // namespace tolvex_garuna_nivora
