// The modifier set carried by every key event: the state of the window's
// modifiers when the event arrived. `meta` is the logo key.
#pragma once

namespace nivora_entrada {

struct Modifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool meta = false;
  friend bool operator==(const Modifiers&, const Modifiers&) = default;
};

}  // namespace nivora_entrada
