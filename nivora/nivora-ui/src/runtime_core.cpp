// The shell's entry points into the runtime's core, and the steps of `run`
// that do not depend on the application.
#include <chrono>
#include <string_view>
#include <utility>

#include "nivora_hal/aviso.hpp"
#include "nivora_ui/eventloop/fatal.hpp"
#include "nivora_ui/eventloop/runtime_class.hpp"
#include "nivora_ui/eventloop/timing.hpp"
#include "nivora_ui/eventloop/vigia.hpp"
#include "nivora_ui/rueda.hpp"
#include "nivora_ui/run.hpp"
#include "plat/base/invariant.hpp"

namespace nivora_ui::eventloop {

// Runs one message through the application's update, timed by vigia under the site `where`, then
// marks the render stale and asks for a redraw. The order matters: the redraw has to find the
// updated model and an invalidated render. The model must be present, since update works on it in
// place.
void aplicar_mensaje(PrimaryState& state, AnyMsg msg, const AppCalls& app, std::source_location where) {
  INVARIANT(state.model.has_value(), "model");
  vigia::aplicar_update(state.model, std::move(msg), app, where);
  state.invalidar_render();
  state.window->request_redraw();
}

// The delete is compiled here because it needs the complete RuntimeCore; code that only holds a
// RuntimeCorePtr can do without the class definition.
void RuntimeCoreDeleter::operator()(RuntimeCore* core) const noexcept { delete core; }

RuntimeCorePtr make_runtime_core(AppCalls app) { return RuntimeCorePtr(new RuntimeCore(app)); }

RuntimeFields fields_of(RuntimeCore& core) {
  return RuntimeFields{core.state, core.secondaries, core.parked_model, core.touch_pointer};
}

// This function and the core_ functions below only forward to the member of the same purpose,
// which lets a caller drive the core without its class definition. Events and messages are moved
// on, so each is consumed by the call.
void core_resumed(RuntimeCore& core, plat::window::ActiveEventLoop& loop) { core.resumed(loop); }
void core_suspended(RuntimeCore& core, plat::window::ActiveEventLoop& loop) { core.suspended(loop); }
void core_window_event(RuntimeCore& core, plat::window::ActiveEventLoop& loop, plat::window::WindowId id,
                       plat::window::WindowEvent event) {
  core.window_event(loop, id, std::move(event));
}
void core_user_event(RuntimeCore& core, plat::window::ActiveEventLoop& loop, CoreEvent event) {
  core.user_event(loop, std::move(event));
}
void core_about_to_wait(RuntimeCore& core, plat::window::ActiveEventLoop& loop) { core.about_to_wait(loop); }
void core_dispatch_model(RuntimeCore& core, AnyMsg msg, std::source_location where) {
  core.dispatch_model(std::move(msg), where);
}
void core_primary_window_event(RuntimeCore& core, plat::window::ActiveEventLoop& loop,
                               plat::window::WindowEvent event) {
  core.handle_primary_window_event(loop, std::move(event));
}
void core_rebuild_gpu_after_device_loss(RuntimeCore& core) { core.rebuild_gpu_after_device_loss(); }
void core_a11y_event(RuntimeCore& core, A11yEvent event) { core.handle_a11y_event(std::move(event)); }

// SIGPIPE is ignored before anything is written, so a closed pipe on the reader's side cannot kill
// the process at the first notice. The wheel policy comes last; a second call would not seed it
// again, as its once_flag has been used.
void antes_del_loop() {
  nivora_hal::aviso::ignorar_sigpipe();
  timing_hito("run:entrada");
  rueda::sembrar_politica_rueda();
}

// Writes the reason before calling terminar, with the same code 3 that loop_fallido uses, so a
// caller cannot tell the two failures apart by the code, only by the text.
void loop_no_creado(std::string_view error) {
  nivora_hal::aviso::escribir(
      "nivora-ui · no pude crear el event loop ({}): no hay compositor/display accesible. Salgo sin panichear.",
      error);
  terminar(3);
}

void loop_fallido(std::string_view error) {
  nivora_hal::aviso::escribir("nivora-ui · el event loop terminó con error: {}", error);
  terminar(3);
}

}  // namespace nivora_ui::eventloop
