// The example application of the runtime's tests: a counter with one button,
// a badge in an over layer, a 30 Hz tick, and a quit key (q or Escape). Every end-to-end test of the
// runtime drives it; tests of the fake platform drive it in process.
//
// Each message but the tick is written to standard output as one line
// ("msg: incrementar"), so that a test can compare what the application
// received with what it sent. Quitting writes "ejemplo: contador=<n>" and
// asks the runtime to end.
//
// EJEMPLO_INIT_FALLA set: `init` fails the way the game's does when no
// identity results: it writes its notice, flushes, and ends the process with
// status 2 at once, without static destructors (its tick thread may be
// posting already).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "nivora_ui/nivora_ui.hpp"

namespace ejemplo {

inline constexpr std::chrono::nanoseconds kTick{33'333'335};

namespace msg {
struct Tick {};
struct Incrementar {};
struct Salir {};
struct Tecla {
  std::string descripcion;  // what on_key saw, for the log
};
}  // namespace msg
using Msg = std::variant<msg::Tick, msg::Incrementar, msg::Salir, msg::Tecla>;

struct Modelo {
  int contador = 0;
  int ticks = 0;
  int teclas = 0;
};

[[nodiscard]] std::string describir(const Msg& m);

struct App {
  using Msg = ejemplo::Msg;
  using Model = Modelo;

  static std::string_view title() { return "nivora · ejemplo"; }

  static Model init(const nivora_ui::Handle<Msg>& handle) {
    if (std::getenv("EJEMPLO_INIT_FALLA") != nullptr) {
      std::fputs("ejemplo: init falla\n", stderr);
      std::fflush(nullptr);
      std::_Exit(2);
    }
    handle.spawn_periodic(kTick, [] { return Msg(msg::Tick{}); });
    return Modelo{};
  }

  static Model update(Model model, Msg m, const nivora_ui::Handle<Msg>& handle) {
    if (!std::holds_alternative<msg::Tick>(m)) {
      std::printf("msg: %s\n", describir(m).c_str());
      std::fflush(stdout);
    }
    if (std::holds_alternative<msg::Tick>(m)) ++model.ticks;
    else if (std::holds_alternative<msg::Incrementar>(m)) ++model.contador;
    else if (std::holds_alternative<msg::Tecla>(m)) ++model.teclas;
    else if (std::holds_alternative<msg::Salir>(m)) {
      std::printf("ejemplo: contador=%d\n", model.contador);
      std::fflush(stdout);
      handle.quit();
    }
    return model;
  }

  static nivora_ui::View<Msg> view(const Model& model);

  static std::optional<nivora_ui::View<Msg>> view_overlay(const Model&) { return std::nullopt; }

  static std::optional<Msg> on_key(const Model&, const nivora_ui::KeyEvent& key) {
    using nivora_entrada::TeclaNombrada;
    if (key.released) return std::nullopt;
    if (key.key == TeclaNombrada::Escape || key.key.caracter() == std::optional<std::string_view>("q"))
      return Msg(msg::Salir{});
    if (key.key == TeclaNombrada::ArrowUp || key.key.caracter() == std::optional<std::string_view>("+"))
      return Msg(msg::Incrementar{});
    return std::nullopt;
  }

  static std::optional<Msg> on_ime(const Model&, const nivora_ui::ImeEvent&) { return std::nullopt; }
};

static_assert(nivora_ui::App<App>);

}  // namespace ejemplo
