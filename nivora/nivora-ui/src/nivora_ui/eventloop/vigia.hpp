// The slow-call guard: the only way the runtime calls the application's
// `update`, `view` and `view_overlay` (through its table). Each call is timed; one that takes at
// least its threshold writes a notice naming the call site (or the view),
// its time and, for the views, the frame-rate ceiling it implies. A
// per-thread registry keeps each site's worst time, so a site speaks at its
// first slow call and then only when it beats its worst. The first slow
// `view` is excused as a cold start with a notice of its own. Whatever the
// application returns is returned unchanged.
//
// Thresholds in milliseconds, each read once from its variable and kept:
// `umbral_ms` from NIVORA_UI_SLOW_MS (default 100), `umbral_view_ms` from
// NIVORA_UI_SLOW_VIEW_MS (default 1000/60). The whole value must be a
// decimal number (sign, fraction, exponent; no blanks, no "inf" or "nan",
// finite); anything else gives the default. 0 or less turns timing off, and
// the application is then called without reading the clock.
#pragma once

#include <chrono>
#include <concepts>
#include <cstdint>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "nivora_ui/app.hpp"
#include "nivora_ui/app_table.hpp"
#include "nivora_ui/handle.hpp"
#include "nivora_ui/model_box.hpp"

namespace nivora_ui::eventloop::vigia {

[[nodiscard]] double umbral_ms();
[[nodiscard]] double umbral_view_ms();
// The threshold `text` stands for, or `fallback`.
[[nodiscard]] double parse_umbral(std::optional<std::string_view> text, double fallback);

// The part of `path` after its last "nivora-ui/", or the whole path.
[[nodiscard]] std::string_view nombre_corto(std::string_view path);

// Worst time and slow-call count of every call site and view name.
class Vigia {
 public:
  struct Registro {
    double peor = 0;
    std::uint32_t veces = 0;
  };

  // The notice a slow update at `sitio` deserves, if any (ms ≥ thr > 0
  // counts the call).
  [[nodiscard]] std::optional<std::string> registrar(const std::string& sitio, double ms, double thr);
  // The same for a slow view call.
  [[nodiscard]] std::optional<std::string> registrar_vista(const std::string& nombre, double ms, double thr);

 private:
  // Counts a slow call: absent when it reached no notice, else whether it
  // was the first (false: a new worst).
  std::optional<bool> contar(const std::string& clave, double ms, double thr);

  std::unordered_map<std::string, Registro> sitios_;
};

// Register in the thread's registry and write the notice, if any.
void avisar(const std::string& sitio, double ms, double thr);
void avisar_vista(const std::string& nombre, double ms, double thr);
// The first slow view's notice; registers nothing.
void avisar_vista_primera(std::string_view nombre, double ms);
// A main view call of `ms` against `thr`: below it nothing; the thread's
// first slow one is excused (first-view notice), later ones go to
// `avisar_vista`.
void juzgar_view(double ms, double thr);

namespace detail {
using Clock = std::chrono::steady_clock;
[[nodiscard]] inline double ms_desde(Clock::time_point inicio) {
  return std::chrono::duration<double, std::milli>(Clock::now() - inicio).count();
}
// The update notice for the call site (path, line), when slow.
void tras_update(const std::source_location& where, double ms, double thr);
}  // namespace detail

// The application's `update` on the model in `model`, timed for the call
// site `where`.
void aplicar_update(ModelBox& model, AnyMsg msg, const AppCalls& app,
                    std::source_location where = std::source_location::current());
// The application's `view` and `view_overlay`, timed.
[[nodiscard]] NodePtr aplicar_view(const AppCalls& app, const ModelBox& model);
[[nodiscard]] std::optional<NodePtr> aplicar_view_overlay(const AppCalls& app, const ModelBox& model);

// The same for application A's own types, through its table (tests drive
// the guard without a runtime). The views copy the model into a box.
template <App A>
[[nodiscard]] typename A::Model aplicar_update(typename A::Model model, typename A::Msg msg,
                                               const Handle<typename A::Msg>& handle,
                                               std::source_location where = std::source_location::current()) {
  ModelBox box(std::move(model));
  aplicar_update(box, AnyMsg(std::move(msg)), AppCalls::of<A>(handle), where);
  return std::move(box.as<typename A::Model>());
}
template <App A>
  requires std::copy_constructible<typename A::Model>
[[nodiscard]] View<typename A::Msg> aplicar_view(const typename A::Model& model) {
  const ModelBox box{typename A::Model(model)};
  return View<typename A::Msg>::from_node(aplicar_view(AppCalls{&kAppTable<A>, nullptr}, box));
}
template <App A>
  requires std::copy_constructible<typename A::Model>
[[nodiscard]] std::optional<View<typename A::Msg>> aplicar_view_overlay(const typename A::Model& model) {
  const ModelBox box{typename A::Model(model)};
  auto node = aplicar_view_overlay(AppCalls{&kAppTable<A>, nullptr}, box);
  if (!node) return std::nullopt;
  return View<typename A::Msg>::from_node(std::move(*node));
}

}  // namespace nivora_ui::eventloop::vigia
