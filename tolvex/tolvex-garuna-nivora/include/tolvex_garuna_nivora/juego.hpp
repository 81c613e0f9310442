// Juego: the game as an application of the toolkit's runtime.
//
// The runtime calls it on the UI thread only. init is the game's start-up
// (arranque.hpp): the 30 Hz tick, the date, the identity, the match file and
// the day's model. Every message goes to the message handler; when it asks
// to quit, the exit summary goes to standard output and the runtime is told
// to end (procesar). Keys and input-method events go to the key mapping, the
// two view calls to the main view and the overlay of a 1080 × 760 window.
// Dropped files give no message. Closing the window ends the runtime without
// the summary and without a last save; the writes the model had already
// asked for (the one under way and at most one per file) are finished when
// the runtime drops it.
#pragma once

#include <iostream>
#include <optional>
#include <string_view>
#include <utility>

#include "nivora_ui/app.hpp"
#include "tolvex_garuna_nivora/arranque.hpp"
#include "tolvex_garuna_nivora/conductor.hpp"
#include "tolvex_garuna_nivora/modelo.hpp"
#include "tolvex_garuna_nivora/msg.hpp"
#include "tolvex_garuna_nivora/overlay.hpp"
#include "tolvex_garuna_nivora/teclas.hpp"
#include "tolvex_garuna_nivora/vista.hpp"

namespace tolvex_garuna_nivora {

struct Juego {
  using Msg = tolvex_garuna_nivora::Msg;
  using Model = Modelo;

  // The window the runtime opens: 1080 × 760 logical pixels.
  static constexpr float ANCHO = 1080.0f;
  static constexpr float ALTO = 760.0f;

  [[nodiscard]] static std::string_view title() noexcept { return "tolvex · garuna"; }
  [[nodiscard]] static Modelo init(const Handle& handle) { return arrancar(handle); }
  [[nodiscard]] static Modelo update(Modelo modelo, Msg msg, const Handle& handle) {
    return procesar(std::move(modelo), msg, handle, std::cout);
  }
  [[nodiscard]] static nivora_ui::View<Msg> view(const Modelo& modelo) { return tolvex_garuna_nivora::view(modelo); }
  [[nodiscard]] static std::optional<nivora_ui::View<Msg>> view_overlay(const Modelo& modelo) {
    return overlay(modelo, ANCHO, ALTO);
  }
  [[nodiscard]] static std::optional<Msg> on_key(const Modelo& modelo, const nivora_ui::KeyEvent& evento) {
    return tolvex_garuna_nivora::on_key(modelo, evento);
  }
  [[nodiscard]] static std::optional<Msg> on_ime(const Modelo& modelo, const nivora_ui::ImeEvent& evento) {
    return tolvex_garuna_nivora::on_ime(modelo, evento);
  }
};

static_assert(nivora_ui::App<Juego>);
static_assert(!nivora_ui::HandlesFileDrop<Juego>);

}  // namespace tolvex_garuna_nivora
