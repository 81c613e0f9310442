// The example application of the runtime's tests: a counter with one button,
// a badge in an over layer, a 30 Hz tick, and a quit key (q or Escape). Every end-to-end test of the
// runtime drives it; tests of the fake platform drive it in process.
//
// Each message but the tick is written to standard output as one line
// ("msg: incrementar"), so that a test can compare what the application
// received with what it sent. Quitting writes "ejemplo: contador=<n>" and
// asks the runtime to end; whatever still arrives before the loop ends (a
// held quit key's repeats read in the same batch) changes nothing and is not
// written.
//
// EJEMPLO_ENTRADA set: the page also shows the input area (two focusable
// boxes, a selectable text, targets of a click, a double tap, a long press, a
// drag and the wheel), and every key press reaches the log as "msg: tecla
// <key>" (modifier keys alone excepted).
//
// Secondary windows: v opens one more (320 × 240, ids 1, 2, ...), x closes
// the newest, g asks for one wider than the GPU's largest texture (it
// fails and is dropped). They show the runtime's empty view; their keys reach `on_key`
// and this one model like the main window's.
//
// EJEMPLO_SOLTAR_MS=<n> set: dropping the model takes n milliseconds, as a
// model that waits for its pending writes does: "ejemplo: soltando el
// modelo" is written when the drop starts, "ejemplo: modelo soltado" when it
// ends.
//
// EJEMPLO_INIT_FALLA set: `init` fails the way the game's does when no
// identity results: it writes its notice, flushes, and ends the process with
// status 2 at once, without static destructors (its tick thread may be
// posting already).
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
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
struct Evento {
  std::string descripcion;  // a pointer gesture of the input area
};
struct AbrirVentana {
  std::uint32_t ancho = 320;
  std::uint32_t alto = 240;
};
struct CerrarVentana {};
}  // namespace msg
using Msg =
    std::variant<msg::Tick, msg::Incrementar, msg::Salir, msg::Tecla, msg::Evento, msg::AbrirVentana, msg::CerrarVentana>;

// What makes the model's drop slow (EJEMPLO_SOLTAR_MS); held by the live
// model only, so that it goes when the runtime drops the model for good.
struct SoltarLento {
  explicit SoltarLento(std::chrono::milliseconds ms) : espera(ms) {}
  SoltarLento(const SoltarLento&) = delete;
  SoltarLento& operator=(const SoltarLento&) = delete;
  ~SoltarLento();
  std::chrono::milliseconds espera;
};
// The slow drop EJEMPLO_SOLTAR_MS asks for, if any.
[[nodiscard]] std::shared_ptr<const SoltarLento> soltar_lento_pedido();

// Wider than the largest 2D texture of the GPU device (and than any window
// the windowing library makes).
inline constexpr std::uint32_t kAnchoImposible = 20000;

struct Modelo {
  int contador = 0;
  int ticks = 0;
  int teclas = 0;
  bool entrada = false;  // the input area is shown
  std::uint64_t ventanas = 0;  // id of the newest secondary window asked for
  bool saliendo = false;       // the quit was handled
  std::shared_ptr<const SoltarLento> soltar;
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
    return Modelo{.entrada = std::getenv("EJEMPLO_ENTRADA") != nullptr, .soltar = soltar_lento_pedido()};
  }

  static Model update(Model model, Msg m, const nivora_ui::Handle<Msg>& handle) {
    if (model.saliendo) return model;
    if (!std::holds_alternative<msg::Tick>(m)) {
      std::printf("msg: %s\n", describir(m).c_str());
      std::fflush(stdout);
    }
    if (std::holds_alternative<msg::Tick>(m)) ++model.ticks;
    else if (std::holds_alternative<msg::Incrementar>(m)) ++model.contador;
    else if (std::holds_alternative<msg::Tecla>(m)) ++model.teclas;
    else if (const auto* abrir = std::get_if<msg::AbrirVentana>(&m)) {
      ++model.ventanas;
      enviar(handle, nivora_ui::evento::OpenWindow{"nivora · secundaria " + std::to_string(model.ventanas),
                                                   model.ventanas, abrir->ancho, abrir->alto});
    } else if (std::holds_alternative<msg::CerrarVentana>(m)) {
      if (model.ventanas > 0) enviar(handle, nivora_ui::evento::CloseWindow{model.ventanas--});
    } else if (std::holds_alternative<msg::Salir>(m)) {
      std::printf("ejemplo: contador=%d\n", model.contador);
      std::fflush(stdout);
      model.saliendo = true;
      handle.quit();
    }
    return model;
  }

  static nivora_ui::View<Msg> view(const Model& model);

  static std::optional<nivora_ui::View<Msg>> view_overlay(const Model&) { return std::nullopt; }

  static std::optional<Msg> on_key(const Model& model, const nivora_ui::KeyEvent& key) {
    using nivora_entrada::TeclaNombrada;
    if (key.released) return std::nullopt;
    if (key.key == TeclaNombrada::Escape || key.key.caracter() == std::optional<std::string_view>("q"))
      return Msg(msg::Salir{});
    if (key.key == TeclaNombrada::ArrowUp || key.key.caracter() == std::optional<std::string_view>("+"))
      return Msg(msg::Incrementar{});
    if (key.key.caracter() == std::optional<std::string_view>("v")) return Msg(msg::AbrirVentana{});
    if (key.key.caracter() == std::optional<std::string_view>("x")) return Msg(msg::CerrarVentana{});
    if (key.key.caracter() == std::optional<std::string_view>("g")) return Msg(msg::AbrirVentana{kAnchoImposible, 50});
    // Modifier keys alone are not logged: a message drops the hit data, and
    // Ctrl+C right behind Ctrl must find it to copy.
    const bool modificador = key.key == TeclaNombrada::Shift || key.key == TeclaNombrada::Control ||
                             key.key == TeclaNombrada::Alt || key.key == TeclaNombrada::Meta;
    if (model.entrada && !modificador) return Msg(msg::Tecla{describir_tecla(key)});
    return std::nullopt;
  }

  // "ñ", "B shift", "named 3 ctrl", ...
  [[nodiscard]] static std::string describir_tecla(const nivora_ui::KeyEvent& key);

  static std::optional<Msg> on_ime(const Model&, const nivora_ui::ImeEvent&) { return std::nullopt; }

  // Posts a window command through the handle's loop (nothing without one).
  static void enviar(const nivora_ui::Handle<Msg>& handle, nivora_ui::UserEvent<Msg> command) {
    if (const auto* proxy = std::get_if<nivora_ui::Proxy<Msg>>(&handle.sender)) (void)proxy->post(std::move(command));
  }
};

static_assert(nivora_ui::App<App>);

}  // namespace ejemplo
