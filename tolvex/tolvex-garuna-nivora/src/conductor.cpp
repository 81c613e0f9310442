/*
 * Runs messages through update. procesar is the shared step, and Conductor drives it with an inert
 * handle and its own text stream, so keys can be played and the printed text kept.
 */
#include "tolvex_garuna_nivora/conductor.hpp"

#include <utility>

#include "tolvex_garuna_nivora/salida.hpp"

namespace tolvex_garuna_nivora {

Modelo procesar(Modelo modelo, const Msg& msg, const Handle& handle, std::ostream& salida_texto) {
  bool salir = false;
  modelo = update(std::move(modelo), msg, salir);
  if (salir) {
    // The summary is written and flushed before quit is asked for.
    salida_texto << resumen_de_salida(modelo);
    salida_texto.flush();
    handle.quit();
  }
  return modelo;
}

Conductor::Conductor(std::uint32_t fecha, std::filesystem::path salida, Semilla identidad)
    : modelo_(Modelo::nuevo(fecha, std::move(identidad), std::move(salida))), handle_(Handle::inert(salir_)) {}

std::optional<Msg> Conductor::tecla(const KeyEvent& evento) {
  auto msg = on_key(*modelo_, evento);
  if (msg) enviar(*msg);
  return msg;
}

void Conductor::enviar(const Msg& msg) { modelo_ = procesar(std::move(*modelo_), msg, handle_, impreso_); }

}  // namespace tolvex_garuna_nivora
