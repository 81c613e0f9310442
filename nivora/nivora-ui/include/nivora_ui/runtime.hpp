// Runtime<A>: the handler the platform event loop drives for application A.
//
// A thin shell over the runtime's core (RuntimeCore, compiled once in the
// library): the shell gives the core the application's calls as one table
// (app_table.hpp) with the runtime's Handle, turns the loop's typed user
// events into the core's erased ones, and forwards every callback. The core
// owns the primary window's state while resumed (RuntimeState<A>, whose model
// sits erased in a ModelBox), the secondary windows, the model parked while
// suspended and the finger that drives the pointer; the shell shows them
// under those names. Every callback runs on the UI thread, one at a time.
//
// The shell is neither copied nor moved: the core keeps the address of its
// handle.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <source_location>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "nivora_ui/a11y_event.hpp"
#include "nivora_ui/app.hpp"
#include "nivora_ui/app_table.hpp"
#include "nivora_ui/handle.hpp"
#include "nivora_ui/model_box.hpp"
#include "nivora_ui/user_event.hpp"
#include "plat/window/event_loop.hpp"

namespace nivora_ui {

// The primary window's state and a secondary window's: defined in the
// runtime's own headers.
struct PrimaryState;
struct SecondaryState;

// Everything that hangs on the primary window while application A is
// resumed. The model is the only part that depends on A, and it is erased:
// one state type serves every application.
template <App A>
using RuntimeState = PrimaryState;

namespace eventloop {

class RuntimeCore;
struct RuntimeCoreDeleter {
  void operator()(RuntimeCore* core) const noexcept;
};
using RuntimeCorePtr = std::unique_ptr<RuntimeCore, RuntimeCoreDeleter>;
[[nodiscard]] RuntimeCorePtr make_runtime_core(AppCalls app);

// A user event as the core takes it: variant for variant the loop's custom
// event, the application's message erased.
using CoreEvent = std::variant<AnyMsg, evento::Quit, evento::OpenWindow, evento::CloseWindow, evento::Minimize,
                               evento::Fullscreen, evento::Wake, A11yEvent, evento::FileDrop>;

// The core's fields the shell shows under the same names.
struct RuntimeFields {
  std::optional<PrimaryState>& state;
  std::vector<SecondaryState>& secondaries;
  ModelBox& parked_model;
  std::optional<std::uint64_t>& touch_pointer;
};
[[nodiscard]] RuntimeFields fields_of(RuntimeCore& core);

// The core's callbacks and entry points.
void core_resumed(RuntimeCore& core, plat::window::ActiveEventLoop& loop);
void core_suspended(RuntimeCore& core, plat::window::ActiveEventLoop& loop);
void core_window_event(RuntimeCore& core, plat::window::ActiveEventLoop& loop, plat::window::WindowId id,
                       plat::window::WindowEvent event);
void core_user_event(RuntimeCore& core, plat::window::ActiveEventLoop& loop, CoreEvent event);
void core_about_to_wait(RuntimeCore& core, plat::window::ActiveEventLoop& loop);
void core_dispatch_model(RuntimeCore& core, AnyMsg msg, std::source_location where);
void core_primary_window_event(RuntimeCore& core, plat::window::ActiveEventLoop& loop,
                               plat::window::WindowEvent event);
void core_rebuild_gpu_after_device_loss(RuntimeCore& core);
void core_a11y_event(RuntimeCore& core, A11yEvent event);

}  // namespace eventloop

template <App A>
class Runtime final : public plat::window::ApplicationHandler<UserEvent<typename A::Msg>> {
 public:
  using Msg = typename A::Msg;
  using Model = typename A::Model;
  using Loop = plat::window::ActiveEventLoop;

  explicit Runtime(Handle<Msg> handle_)
      : handle(std::move(handle_)),
        core_(eventloop::make_runtime_core(eventloop::AppCalls::of<A>(handle))),
        fields_(eventloop::fields_of(*core_)),
        state(fields_.state),
        secondaries(fields_.secondaries),
        parked_model(fields_.parked_model),
        touch_pointer(fields_.touch_pointer) {}
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  Handle<Msg> handle;

 private:
  eventloop::RuntimeCorePtr core_;
  eventloop::RuntimeFields fields_;

 public:
  std::optional<RuntimeState<A>>& state;
  std::vector<SecondaryState>& secondaries;
  ModelBox& parked_model;
  std::optional<std::uint64_t>& touch_pointer;

  // Callbacks of the event loop.
  void resumed(Loop& loop) override { eventloop::core_resumed(*core_, loop); }
  void suspended(Loop& loop) override { eventloop::core_suspended(*core_, loop); }
  void window_event(Loop& loop, plat::window::WindowId id, plat::window::WindowEvent event) override {
    eventloop::core_window_event(*core_, loop, id, std::move(event));
  }
  void user_event(Loop& loop, UserEvent<Msg> event) override {
    eventloop::core_user_event(*core_, loop, erase(std::move(event)));
  }
  void about_to_wait(Loop& loop) override { eventloop::core_about_to_wait(*core_, loop); }

  // Hands a message to the application: dropped without a state; otherwise
  // update through the slow-call guard, then the render cache is dropped and
  // the primary window redrawn.
  void dispatch_model(Msg msg, std::source_location where = std::source_location::current()) {
    eventloop::core_dispatch_model(*core_, eventloop::AnyMsg(std::move(msg)), where);
  }
  // One event of the primary window (a redraw included).
  void handle_primary_window_event(Loop& loop, plat::window::WindowEvent event) {
    eventloop::core_primary_window_event(*core_, loop, std::move(event));
  }
  // After a redraw of the primary window that left a rebuild pending.
  void rebuild_gpu_after_device_loss() { eventloop::core_rebuild_gpu_after_device_loss(*core_); }
  // An event of the primary window's accessibility adapter.
  void handle_a11y_event(A11yEvent event) { eventloop::core_a11y_event(*core_, std::move(event)); }

 private:
  static eventloop::CoreEvent erase(UserEvent<Msg> event) {
    return std::visit(
        []<class E>(E&& e) -> eventloop::CoreEvent {
          if constexpr (std::is_same_v<std::remove_cvref_t<E>, evento::MsgEvent<Msg>>)
            return eventloop::CoreEvent(std::in_place_index<0>, eventloop::AnyMsg(std::move(e.msg)));
          else
            return eventloop::CoreEvent(std::in_place_type<std::remove_cvref_t<E>>, std::move(e));
        },
        std::move(event));
  }
};

}  // namespace nivora_ui
