#include "nivora_ui/eventloop/lifecycle.hpp"

#include <chrono>

#include "nivora_hal/aviso.hpp"
#include "nivora_ui/eventloop/gpu_stack.hpp"
#include "nivora_ui/eventloop/perf.hpp"
#include "nivora_ui/eventloop/runtime_class.hpp"
#include "nivora_ui/eventloop/timing.hpp"
#include "nivora_ui/eventloop/vigia.hpp"

namespace nivora_ui::eventloop {

void avisar_init_lento(double ms, double umbral) {
  if (!(umbral > 0) || ms < umbral) return;
  nivora_hal::aviso::escribir(
      "nivora: init tardó {:.0f} ms antes del primer cuadro — corre DENTRO de `resumed`, con la ventana ya creada, "
      "así que eso es la ventana congelada (ver COMPUTO-FUERA-DEL-HILO-UI.md)",
      ms);
}

void RuntimeCore::resumed(Loop& loop) {
  const perf::CronometroOtros cronometro;
  if (state) return;
  timing_hito("resumed:entrada");

  plat::window::WindowOptions options;
  options.title = app.title();
  options.width = kAnchoInicial;
  options.height = kAltoInicial;
  options.visible = false;
  options.resizable = true;
  auto created = loop.create_window(options);
  if (!created) detener("create window", to_string(created.error()));
  std::shared_ptr<plat::window::Window> window = *std::move(created);
  window->set_ime_allowed(true);

  // The adapter's three handlers post through their own copies of the
  // handle's proxy, tagged with the window's id; it must exist before the
  // window is shown.
  const auto poster = app.a11y_poster();
  auto adapter = A11yAdapter::create(*window, poster, poster, poster);
  window->show();

  GpuStack stack = levantar_gpu(window);
  window->request_redraw();

  ModelBox model;
  if (parked_model.has_value()) {
    model = std::move(parked_model);
    parked_model.reset();
  } else {
    const auto start = std::chrono::steady_clock::now();
    app.init(model);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    avisar_init_lento(ms, vigia::umbral_ms());
  }

  state.emplace(std::move(window), std::move(stack), std::move(adapter), std::move(model),
                perf::boundary_hint().has_value());
  aplicar_fullscreen_inicial();
}

// An application's model may take its time to go: its destructor may wait
// for writes still pending. Every window (and the GPU stack drawing into it)
// goes before it, so that nothing is left on screen, frozen, meanwhile; the
// windowing library sends the display the windows' end at once.
RuntimeCore::~RuntimeCore() {
  ModelBox model = state ? std::move(state->model) : std::move(parked_model);
  secondaries.clear();
  state.reset();
}

void RuntimeCore::suspended(Loop& loop) {
  const perf::CronometroOtros cronometro;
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

}  // namespace nivora_ui::eventloop
