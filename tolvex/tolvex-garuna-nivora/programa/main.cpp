// tolvex-garuna-nivora [--date YYYYMMDD] [--out <match file>]: the game.
// Exit status 0 after quitting or closing the window, 2 without an identity,
// 3 without a display.
#include "nivora_ui/run.hpp"
#include "tolvex_garuna_nivora/arranque.hpp"
#include "tolvex_garuna_nivora/juego.hpp"

int main(int argc, char** argv) {
  tolvex_garuna_nivora::abrir_flujos_cerrados();
  tolvex_garuna_nivora::fijar_argumentos(argc, argv);
  nivora_ui::run<tolvex_garuna_nivora::Juego>();
  return 0;
}
