// One key press, release or repeat, as the runtime hands it to applications
// and widgets.
//
// The event owns its strings and is a plain value: copy, move and drop it
// freely, on any thread. Consumers look at `released` first (the game and
// the text editor ignore releases). `repeat` is set for the platform's own
// repeats and for the runtime's synthetic ones; never for releases.
#pragma once

#include <optional>
#include <string>

#include "nivora_entrada/modifiers.hpp"
#include "nivora_entrada/tecla.hpp"

namespace nivora_entrada {

struct KeyEvent {
  Tecla key = TeclaNombrada::Other;  // the logical key, layout and modifiers applied
  std::optional<std::string> text;   // UTF-8 text the key produces; absent when none
  Modifiers modifiers;
  bool released = false;
  bool repeat = false;
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

}  // namespace nivora_entrada
