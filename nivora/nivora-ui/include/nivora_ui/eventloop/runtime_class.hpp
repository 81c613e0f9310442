// Runtime<A>: the handler the platform event loop drives for application A.
//
// It owns the application's model (inside the state while resumed, parked
// while suspended), the runtime's Handle (always the proxy form), the
// secondary windows and, while resumed, the primary window's RuntimeState.
// Every callback runs on the UI thread, one at a time; nothing here is shared
// with another thread. The callbacks are defined beside the parts they
// belong to: lifecycle.hpp (resume, suspend), dispatch.hpp (user events,
// window-event routing, touch emulation), timers.hpp (about to wait),
// input.hpp (primary window events), rebuild.hpp, secondary_rt.hpp and
// a11y_rt.hpp.
#pragma once

#include <cstdint>
#include <optional>
#include <source_location>
#include <utility>
#include <vector>

#include "nivora_ui/app.hpp"
#include "nivora_ui/eventloop/secondary.hpp"
#include "nivora_ui/eventloop/state.hpp"
#include "nivora_ui/eventloop/vigia.hpp"
#include "nivora_ui/handle.hpp"
#include "nivora_ui/user_event.hpp"
#include "plat/base/invariant.hpp"
#include "plat/window/event_loop.hpp"

namespace nivora_ui {

template <App A>
class Runtime final : public plat::window::ApplicationHandler<UserEvent<typename A::Msg>> {
 public:
  using Msg = typename A::Msg;
  using Model = typename A::Model;
  using Loop = plat::window::ActiveEventLoop;

  explicit Runtime(Handle<Msg> handle_) : handle(std::move(handle_)) {}

  Handle<Msg> handle;
  std::optional<RuntimeState<A>> state;
  std::vector<SecondaryState> secondaries;
  std::optional<Model> parked_model;
  std::optional<std::uint64_t> touch_pointer;

  // Callbacks of the event loop.
  void resumed(Loop& loop) override;
  void suspended(Loop& loop) override;
  void window_event(Loop& loop, plat::window::WindowId id, plat::window::WindowEvent event) override;
  void user_event(Loop& loop, UserEvent<Msg> event) override;
  void about_to_wait(Loop& loop) override;

  // Hands a message to the application: dropped without a state; otherwise
  // update through the slow-call guard, then the render cache is dropped and
  // the primary window redrawn.
  void dispatch_model(Msg msg, std::source_location where = std::source_location::current());

  // Primary window events (input.hpp).
  void handle_primary_window_event(Loop& loop, plat::window::WindowEvent event);
  void handle_keyboard_input(Loop& loop, plat::window::ev::KeyboardInput event);
  void handle_cursor_moved(Loop& loop, double x, double y);
  void handle_left_press(Instant now);
  void handle_left_release(Instant now);
  void handle_right_press();
  void handle_middle_press();
  void end_drag_on_focus_loss();

  // Secondary windows (secondary_rt.hpp). An index names an open window.
  void open_secondary(Loop& loop, evento::OpenWindow command);
  void close_secondary(std::uint64_t id);
  void render_secondary(std::size_t index);
  void dispatch_and_render_secondary(std::size_t index, Msg msg);
  void handle_secondary_event(Loop& loop, std::size_t index, plat::window::WindowEvent event);

  // After a redraw of the primary window that left a rebuild pending
  // (rebuild.hpp).
  void rebuild_gpu_after_device_loss();

  // Accessibility adapter events (a11y_rt.hpp).
  void handle_a11y_event(A11yEvent event);

 private:
  void emulate_touch(Loop& loop, const plat::window::ev::Touch& touch);
  void secondary_pointer_moved(Loop& loop, std::size_t index, double x, double y);
  void secondary_left_press(std::size_t index);
  void secondary_left_release(Loop& loop, std::size_t index);
};

// Applies `msg` to the state's model: the model is taken out, `update` runs
// through the guard, the result is stored, the render cache dropped and a
// redraw of the primary window requested. A missing model stops the program.
template <App A>
void aplicar_mensaje(RuntimeState<A>& state, typename A::Msg msg, const Handle<typename A::Msg>& handle,
                     std::source_location where = std::source_location::current()) {
  INVARIANT(state.model.has_value(), "model");
  typename A::Model model = std::move(*state.model);
  state.model.reset();
  state.model.emplace(eventloop::vigia::aplicar_update<A>(std::move(model), std::move(msg), handle, where));
  state.invalidar_render();
  state.window->request_redraw();
}

// The same for a message that travelled type-erased (stored on a node).
template <App A>
void aplicar_mensaje(RuntimeState<A>& state, nivora_compositor::view::AnyMsg msg,
                     const Handle<typename A::Msg>& handle,
                     std::source_location where = std::source_location::current()) {
  aplicar_mensaje<A>(state, std::move(msg).template as<typename A::Msg>(), handle, where);
}

}  // namespace nivora_ui
