// RuntimeCore: the runtime compiled once for every application, behind the
// thin Runtime<A> shell (nivora_ui/runtime.hpp).
//
// It owns the primary window's PrimaryState while resumed (with the model
// inside), the secondary windows, the model parked while suspended and the
// finger that drives the pointer; the application is reached only through
// its table (`app`). Every callback runs on the UI thread, one at a time;
// nothing here is shared with another thread. The callbacks are defined
// beside the parts they belong to: lifecycle.cpp (resume, suspend, the end),
// dispatch.cpp (user events, window-event routing, the primary window's
// redraw, touch emulation), timers.cpp (about to wait), input.cpp (input
// events of the primary window), rebuild.cpp, secondary_rt.cpp and
// a11y_rt.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <source_location>
#include <utility>
#include <vector>

#include "nivora_ui/app_table.hpp"
#include "nivora_ui/eventloop/secondary.hpp"
#include "nivora_ui/eventloop/state.hpp"
#include "nivora_ui/model_box.hpp"
#include "nivora_ui/runtime.hpp"
#include "nivora_ui/user_event.hpp"
#include "plat/window/event_loop.hpp"

namespace nivora_ui::eventloop {

class RuntimeCore {
 public:
  using Loop = plat::window::ActiveEventLoop;

  explicit RuntimeCore(AppCalls app_) : app(app_) {}
  // The windows go first, the model last (lifecycle.cpp).
  ~RuntimeCore();
  RuntimeCore(const RuntimeCore&) = delete;
  RuntimeCore& operator=(const RuntimeCore&) = delete;

  AppCalls app;
  std::optional<PrimaryState> state;
  std::vector<SecondaryState> secondaries;
  ModelBox parked_model;
  std::optional<std::uint64_t> touch_pointer;

  // Callbacks of the event loop.
  void resumed(Loop& loop);
  void suspended(Loop& loop);
  void window_event(Loop& loop, plat::window::WindowId id, plat::window::WindowEvent event);
  void user_event(Loop& loop, CoreEvent event);
  void about_to_wait(Loop& loop);

  // Hands a message to the application: dropped without a state; otherwise
  // update through the slow-call guard, then the render cache is dropped and
  // the primary window redrawn.
  void dispatch_model(AnyMsg msg, std::source_location where = std::source_location::current());

  // Primary window events: the redraw (dispatch.cpp), the rest (input.cpp).
  void handle_primary_window_event(Loop& loop, plat::window::WindowEvent event);
  void redraw_primary();
  void handle_input_event(Loop& loop, plat::window::WindowEvent event);
  void handle_keyboard_input(Loop& loop, plat::window::ev::KeyboardInput event);
  void handle_cursor_moved(Loop& loop, double x, double y);
  void handle_left_press(Instant now);
  void handle_left_release(Instant now);
  void handle_right_press();
  void handle_middle_press();
  void end_drag_on_focus_loss();

  // Secondary windows (secondary_rt.cpp). An index names an open window.
  void open_secondary(Loop& loop, evento::OpenWindow command);
  void close_secondary(std::uint64_t id);
  void render_secondary(std::size_t index);
  void dispatch_and_render_secondary(std::size_t index, AnyMsg msg);
  void handle_secondary_event(Loop& loop, std::size_t index, plat::window::WindowEvent event);

  // After a redraw of the primary window that left a rebuild pending
  // (rebuild.cpp).
  void rebuild_gpu_after_device_loss();

  // Accessibility adapter events (a11y_rt.cpp).
  void handle_a11y_event(A11yEvent event);

 private:
  void emulate_touch(Loop& loop, const plat::window::ev::Touch& touch);
  void secondary_pointer_moved(Loop& loop, std::size_t index, double x, double y);
  void secondary_left_press(std::size_t index);
  void secondary_left_release(Loop& loop, std::size_t index);
};

// Applies `msg` to the state's model: `update` runs through the guard (the
// box is empty meanwhile), then the render cache is dropped and a redraw of
// the primary window requested. A missing model stops the program.
void aplicar_mensaje(PrimaryState& state, AnyMsg msg, const AppCalls& app,
                     std::source_location where = std::source_location::current());

}  // namespace nivora_ui::eventloop

namespace nivora_ui {

// The same for application A's own message and handle (tests and benchmarks
// drive a state without a runtime).
template <App A>
void aplicar_mensaje(RuntimeState<A>& state, typename A::Msg msg, const Handle<typename A::Msg>& handle,
                     std::source_location where = std::source_location::current()) {
  eventloop::aplicar_mensaje(state, eventloop::AnyMsg(std::move(msg)), eventloop::AppCalls::of<A>(handle), where);
}

}  // namespace nivora_ui
