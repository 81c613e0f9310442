// A probe application for the fake-platform tests of the runtime: it writes
// every call the runtime makes into a log stamped with the loop's virtual
// time, and lets each test hook into `init` and `update`.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "nivora_ui/eventloop/partes.hpp"

namespace sonda {

namespace msg {
struct Sumar {
  int n = 0;
};
struct Tick {};
struct Salir {};
struct Marca {
  std::string texto;
};
}  // namespace msg
using Msg = std::variant<msg::Sumar, msg::Tick, msg::Salir, msg::Marca>;

struct Modelo {
  int valor = 0;
  int ticks = 0;
  // Held only by the live model (moved along with it): its deleter runs when
  // the runtime drops the model for good.
  std::shared_ptr<void> al_soltar;
};

struct Registro {
  std::vector<std::string> log;  // "<ms> <what>"
  int inits = 0;
  int vistas = 0;  // calls of `view`
  bool con_overlay = false;
  // The overlay view shown with con_overlay, when a test needs one (else a
  // plain box).
  std::function<nivora_ui::View<Msg>(const Modelo&)> overlay;
  // The main view, when a test needs one (else an empty view).
  std::function<nivora_ui::View<Msg>(const Modelo&)> vista;
  std::function<nivora_ui::Instant()> reloj;
  nivora_ui::Instant inicio{};
  std::function<void(const nivora_ui::Handle<Msg>&)> al_iniciar;
  std::function<void(const Modelo&, const nivora_ui::Handle<Msg>&)> al_actualizar;
  // Moved into the first model: see Modelo::al_soltar.
  std::shared_ptr<void> al_soltar;

  void anotar(const std::string& what) {
    const auto ms = reloj ? std::chrono::duration_cast<std::chrono::milliseconds>(reloj() - inicio).count() : -1;
    log.push_back(std::to_string(ms) + " " + what);
  }
};

// The registry of the running test.
inline Registro* registro = nullptr;

struct App {
  using Msg = sonda::Msg;
  using Model = Modelo;

  static std::string_view title() { return "sonda"; }

  static Model init(const nivora_ui::Handle<Msg>& handle) {
    ++registro->inits;
    registro->anotar("init");
    if (registro->al_iniciar) registro->al_iniciar(handle);
    return {.al_soltar = std::move(registro->al_soltar)};
  }

  static Model update(Model model, Msg m, const nivora_ui::Handle<Msg>& handle) {
    if (const auto* sumar = std::get_if<msg::Sumar>(&m)) {
      model.valor += sumar->n;
      registro->anotar("sumar " + std::to_string(sumar->n));
    } else if (std::holds_alternative<msg::Tick>(m)) {
      ++model.ticks;
    } else if (std::holds_alternative<msg::Salir>(m)) {
      registro->anotar("salir");
      handle.quit();
    } else {
      registro->anotar(std::get<msg::Marca>(m).texto);
    }
    if (registro->al_actualizar) registro->al_actualizar(model, handle);
    return model;
  }

  static nivora_ui::View<Msg> view(const Model& model) {
    ++registro->vistas;
    if (registro->vista) return registro->vista(model);
    return {};
  }
  static std::optional<nivora_ui::View<Msg>> view_overlay(const Model& model) {
    if (!registro->con_overlay) return std::nullopt;
    if (registro->overlay) return registro->overlay(model);
    return nivora_ui::View<Msg>{}.size(plat::flexgrid::px(100), plat::flexgrid::px(50)).background({1, 1, 1, 1});
  }

  static std::optional<Msg> on_key(const Model&, const nivora_ui::KeyEvent& key) {
    std::string what = "key ";
    if (auto named = key.key.nombrada()) what += std::to_string(nivora_entrada::numero(*named));
    else what += std::string(*key.key.caracter());
    what += key.repeat ? " repeat" : "";
    what += key.released ? " released" : "";
    what += key.modifiers.shift ? " shift" : "";
    return Msg(msg::Marca{what});
  }

  static std::optional<Msg> on_ime(const Model&, const nivora_ui::ImeEvent&) { return std::nullopt; }
};

static_assert(nivora_ui::App<App>);

}  // namespace sonda
