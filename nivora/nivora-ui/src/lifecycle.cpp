#include "nivora_ui/eventloop/lifecycle.hpp"

namespace nivora_ui::eventloop {

void avisar_init_lento(double ms, double umbral) {
  if (!(umbral > 0) || ms < umbral) return;
  nivora_hal::aviso::escribir(
      "nivora: init tardó {:.0f} ms antes del primer cuadro — corre DENTRO de `resumed`, con la ventana ya creada, "
      "así que eso es la ventana congelada (ver COMPUTO-FUERA-DEL-HILO-UI.md)",
      ms);
}

}  // namespace nivora_ui::eventloop
