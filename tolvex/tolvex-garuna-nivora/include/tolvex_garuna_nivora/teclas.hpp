// Keys to messages.
//
// Releases give nothing. While a pop-up shows (the level list or the seed
// box's edit menu), Escape closes it and does nothing else, whatever has the
// focus. While the seed box has the focus, Escape drops the focus, Enter
// opens the world written in it, and every other key goes to the box as
// Msg::Caja. Otherwise keys play, steer the camera or switch the view, and
// board directions are screen directions: the arrows and the letters w a s d
// and h j k l move the player in the board direction that points up, down,
// left or right on screen under the current camera (on the flat board, under
// the default camera, so up means up). Letters are read from the key's text,
// case-sensitively: only "G" has an upper-case meaning. Repeats are played
// like presses. Input-method events go to the seed box while it has the
// focus and are dropped otherwise.
//
//   Escape, q          quit (Escape closes a pop-up first)
//   Space, " ", "."    wait            r                 restart
//   t                  next suit       i                 flat/isometric
//   g, G, 0            turn, turn back, reset camera (isometric board only)
#pragma once

#include <optional>

#include "nivora_entrada/ime_event.hpp"
#include "nivora_entrada/key_event.hpp"
#include "tolvex_garuna_nivora/modelo.hpp"
#include "tolvex_garuna_nivora/msg.hpp"

namespace tolvex_garuna_nivora {

using nivora_entrada::ImeEvent;
using nivora_entrada::KeyEvent;

[[nodiscard]] std::optional<Msg> on_key(const Modelo& modelo, const KeyEvent& evento);
[[nodiscard]] std::optional<Msg> on_ime(const Modelo& modelo, const ImeEvent& evento);

}  // namespace tolvex_garuna_nivora
