// The runtime and `run`: the event loop's handler for application A, with
// all of its callbacks, and the one call that runs an application.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "nivora_hal/aviso.hpp"
#include "nivora_ui/app.hpp"
#include "nivora_ui/eventloop/a11y_rt.hpp"
#include "nivora_ui/eventloop/dispatch.hpp"
#include "nivora_ui/eventloop/fatal.hpp"
#include "nivora_ui/eventloop/input.hpp"
#include "nivora_ui/eventloop/lifecycle.hpp"
#include "nivora_ui/eventloop/rebuild.hpp"
#include "nivora_ui/eventloop/runtime_class.hpp"
#include "nivora_ui/eventloop/secondary_rt.hpp"
#include "nivora_ui/eventloop/timers.hpp"
#include "nivora_ui/eventloop/timing.hpp"
#include "nivora_ui/rueda.hpp"
#include "plat/window/event_loop.hpp"

namespace nivora_ui {

template <App A>
void run() {
  using Msg = typename A::Msg;
  nivora_hal::aviso::ignorar_sigpipe();
  eventloop::timing_hito("run:entrada");
  rueda::sembrar_politica_rueda();
  auto loop = plat::window::EventLoop<UserEvent<Msg>>::create();
  if (!loop) {
    nivora_hal::aviso::escribir(
        "nivora-ui · no pude crear el event loop ({}): no hay compositor/display accesible. Salgo sin panichear.",
        to_string(loop.error()));
    eventloop::terminar(3);
  }
  {
    Runtime<A> runtime(Handle<Msg>::proxy(loop->create_proxy()));
    if (auto ran = loop->run_app(runtime); !ran) {
      nivora_hal::aviso::escribir("nivora-ui · el event loop terminó con error: {}", to_string(ran.error()));
      eventloop::terminar(3);
    }
  }
  // The loop's queue is closed: its periodic threads wake and end now; none
  // should still run while the program exits.
  detail::esperar_hilos_periodicos(std::chrono::seconds(1));
}

}  // namespace nivora_ui
