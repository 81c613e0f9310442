// The runtime: the handler the platform event loop drives.
#pragma once

#include <cstdlib>

#include "nivora_hal/aviso.hpp"
#include "nivora_ui/app.hpp"

namespace nivora_ui {

template <App A>
void run() {
  // The event loop joins in the next step; until then there is nothing to run.
  nivora_hal::aviso::escribir(
      "nivora-ui · no pude crear el event loop (sin implementar): no hay compositor/display accesible. Salgo sin "
      "panichear.");
  std::exit(3);
}

}  // namespace nivora_ui
