// Resume and suspend: the runtime's lifecycle callbacks.
//
// Resume creates the primary window hidden, binds its accessibility adapter,
// shows it, brings up the GPU stack, requests the first frame and takes the
// parked model or, the first time, calls `A::init`. Suspend parks the model
// and drops everything else; the next resume rebuilds it without calling
// `init` again, so the application sees nothing of a suspension.
#pragma once

#include <chrono>
#include <cmath>

#include "nivora_hal/aviso.hpp"
#include "nivora_ui/eventloop/gpu_stack.hpp"
#include "nivora_ui/eventloop/perf.hpp"
#include "nivora_ui/eventloop/runtime_class.hpp"
#include "nivora_ui/eventloop/timing.hpp"

namespace nivora_ui {

namespace eventloop {

// The primary window's logical inner size.
inline constexpr std::uint32_t kAnchoInicial = 1080;
inline constexpr std::uint32_t kAltoInicial = 760;

// The hook for an initial fullscreen setting: the window keeps the mode it
// was created with.
inline void aplicar_fullscreen_inicial() {}

// The slow-init notice for an `init` that took `ms` milliseconds, when the
// update threshold is on and was reached.
void avisar_init_lento(double ms, double umbral);

}  // namespace eventloop

template <App A>
void Runtime<A>::resumed(Loop& loop) {
  const eventloop::perf::CronometroOtros cronometro;
  if (state) return;
  eventloop::timing_hito("resumed:entrada");

  plat::window::WindowOptions options;
  options.title = std::string(A::title());
  options.width = eventloop::kAnchoInicial;
  options.height = eventloop::kAltoInicial;
  options.visible = false;
  options.resizable = true;
  auto created = loop.create_window(options);
  if (!created) eventloop::detener("create window", to_string(created.error()));
  std::shared_ptr<plat::window::Window> window = *std::move(created);
  window->set_ime_allowed(true);

  const auto* proxy = std::get_if<Proxy<Msg>>(&handle.sender);
  if (std::holds_alternative<typename Handle<Msg>::Inert>(handle.sender))
    INVARIANT(false, "resumed sin event loop real");
  if (std::holds_alternative<typename Handle<Msg>::Lifted>(handle.sender))
    INVARIANT(false, "el runtime nunca corre con un handle lifteado");

  // The adapter's three handlers post through their own copies of the proxy,
  // tagged with the window's id; it must exist before the window is shown.
  const auto poster = [proxy = *proxy](A11yEvent event) { (void)proxy.post(UserEvent<Msg>(std::move(event))); };
  auto adapter = A11yAdapter::create(*window, poster, poster, poster);
  window->show();

  GpuStack stack = eventloop::levantar_gpu(window);
  window->request_redraw();

  std::optional<Model> model;
  if (parked_model) {
    model = std::move(parked_model);
    parked_model.reset();
  } else {
    const auto start = std::chrono::steady_clock::now();
    model.emplace(A::init(handle));
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    eventloop::avisar_init_lento(ms, eventloop::vigia::umbral_ms());
  }

  state.emplace(std::move(window), std::move(stack), std::move(adapter), std::move(model),
                eventloop::perf::boundary_hint().has_value());
  eventloop::aplicar_fullscreen_inicial();
}

template <App A>
void Runtime<A>::suspended(Loop& loop) {
  const eventloop::perf::CronometroOtros cronometro;
  // The timers' deadlines go with the state; a wait-until left behind would
  // wake a suspended loop for nothing, again and again once it has passed.
  loop.set_control_flow(plat::window::ControlFlow::wait());
  if (state) {
    parked_model = std::move(state->model);
    state.reset();
  }
  secondaries.clear();
  touch_pointer.reset();
}

}  // namespace nivora_ui
