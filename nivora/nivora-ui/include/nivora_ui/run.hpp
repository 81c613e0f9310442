// nivora_ui::run<A>(): the one call that runs an application.
//
// Creates the platform event loop on the calling (main) thread and runs it,
// with the runtime as its handler, until the loop ends (the application
// called `Handle::quit`, the primary window was closed, or the process was
// asked to end by SIGTERM, SIGINT or SIGHUP); then drops the windows and GPU
// state, then the model, and returns. When the loop cannot be created
// (no display, or a second loop in one process) or ends with an error, it
// writes one notice and ends the process with exit code 3.
#pragma once

#include <chrono>
#include <string_view>

#include "nivora_ui/app.hpp"
#include "nivora_ui/handle.hpp"
#include "nivora_ui/runtime.hpp"
#include "nivora_ui/user_event.hpp"
#include "plat/window/event_loop.hpp"

namespace nivora_ui {

namespace eventloop {
// Before the loop: SIGPIPE ignored, the "run:entrada" milestone, the wheel
// policy seeded.
void antes_del_loop();
// The notices of a loop that could not be created or ended with an error;
// both end the process with exit code 3.
[[noreturn]] void loop_no_creado(std::string_view error);
[[noreturn]] void loop_fallido(std::string_view error);
}  // namespace eventloop

template <App A>
void run() {
  using Msg = typename A::Msg;
  eventloop::antes_del_loop();
  auto loop = plat::window::EventLoop<UserEvent<Msg>>::create();
  if (!loop) eventloop::loop_no_creado(to_string(loop.error()));
  {
    Runtime<A> runtime(Handle<Msg>::proxy(loop->create_proxy()));
    if (auto ran = loop->run_app(runtime); !ran) eventloop::loop_fallido(to_string(ran.error()));
  }
  // The loop's queue is closed: its periodic threads wake and end now; none
  // should still run while the program exits.
  detail::esperar_hilos_periodicos(std::chrono::seconds(1));
}

}  // namespace nivora_ui
