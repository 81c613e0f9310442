#include "nivora_ui/eventloop/dispatch.hpp"

#include <algorithm>
#include <type_traits>
#include <variant>

#include "nivora_ui/eventloop/input.hpp"
#include "nivora_ui/eventloop/perf.hpp"
#include "nivora_ui/eventloop/redraw.hpp"
#include "nivora_ui/eventloop/runtime_class.hpp"

namespace nivora_ui::eventloop {

void RuntimeCore::dispatch_model(AnyMsg msg, std::source_location where) {
  if (!state) return;
  aplicar_mensaje(*state, std::move(msg), app, where);
}

void RuntimeCore::user_event(Loop& loop, CoreEvent event) {
  const perf::CronometroOtros cronometro;
  std::visit(
      [&]<class E>(E&& e) {
        using T = std::remove_cvref_t<E>;
        if constexpr (std::is_same_v<T, AnyMsg>) {
          dispatch_model(std::move(e));
        } else if constexpr (std::is_same_v<T, evento::Quit>) {
          loop.exit();
        } else if constexpr (std::is_same_v<T, evento::OpenWindow>) {
          open_secondary(loop, std::move(e));
        } else if constexpr (std::is_same_v<T, evento::CloseWindow>) {
          close_secondary(e.id);
        } else if constexpr (std::is_same_v<T, evento::Minimize>) {
          if (state) state->window->set_minimized(e.minimized);
        } else if constexpr (std::is_same_v<T, evento::Fullscreen>) {
          if (state) state->window->set_fullscreen(e.fullscreen);
        } else if constexpr (std::is_same_v<T, evento::Wake>) {
          // Only wakes the loop, so that about_to_wait runs the timers.
        } else if constexpr (std::is_same_v<T, A11yEvent>) {
          if (state) handle_a11y_event(std::move(e));
        } else if constexpr (std::is_same_v<T, evento::FileDrop>) {
          if (!state) return;
          INVARIANT(state->model.has_value(), "model");
          if (auto msg = app.on_file_drop(state->model, std::move(e.path))) aplicar_mensaje(*state, std::move(*msg), app);
        }
      },
      std::move(event));
}

void RuntimeCore::window_event(Loop& loop, plat::window::WindowId id, plat::window::WindowEvent event) {
  // A redraw measures itself.
  std::optional<perf::CronometroOtros> cronometro;
  if (!std::holds_alternative<plat::window::ev::RedrawRequested>(event)) cronometro.emplace();

  const auto secondary = std::find_if(secondaries.begin(), secondaries.end(),
                                      [id](const SecondaryState& s) { return s.window->id() == id; });
  if (secondary != secondaries.end()) {
    handle_secondary_event(loop, static_cast<std::size_t>(secondary - secondaries.begin()), std::move(event));
    return;
  }
  if (const auto* touch = std::get_if<plat::window::ev::Touch>(&event)) {
    emulate_touch(loop, *touch);
    return;
  }
  handle_primary_window_event(loop, std::move(event));
}

// One finger drives the primary window's pointer: its start presses the left
// button where it touches, its moves move the pointer, its end or
// cancellation releases the button there. Other fingers are ignored.
void RuntimeCore::emulate_touch(Loop& loop, const plat::window::ev::Touch& touch) {
  namespace ev = plat::window::ev;
  using plat::window::ElementState;
  using plat::window::MouseButton;
  using plat::window::TouchPhase;
  const auto move = [&] { handle_primary_window_event(loop, ev::CursorMoved{touch.device, touch.x, touch.y}); };
  const auto button = [&](ElementState pressed) {
    handle_primary_window_event(loop, ev::MouseInput{touch.device, pressed, MouseButton::Left});
  };
  if (!touch_pointer) {
    if (touch.phase != TouchPhase::Started) return;
    touch_pointer = touch.id;
    move();
    button(ElementState::Pressed);
    return;
  }
  if (*touch_pointer != touch.id) return;
  switch (touch.phase) {
    case TouchPhase::Started:
      touch_pointer = touch.id;
      move();
      button(ElementState::Pressed);
      break;
    case TouchPhase::Moved:
      move();
      break;
    case TouchPhase::Ended:
    case TouchPhase::Cancelled:
      touch_pointer.reset();
      move();
      button(ElementState::Released);
      break;
  }
}

// A redraw of the primary window is its frame; every other event is input.
void RuntimeCore::handle_primary_window_event(Loop& loop, plat::window::WindowEvent event) {
  if (!state) return;
  if (std::holds_alternative<plat::window::ev::RedrawRequested>(event)) {
    redraw_primary();
    return;
  }
  handle_input_event(loop, std::move(event));
}

// The frame, then the wheel movement that waited for its hit data, then the
// GPU stack rebuild the frame may have asked for.
void RuntimeCore::redraw_primary() {
  redibujar_principal(*state, app);
  if (state->gpu_rebuild_pending) rebuild_gpu_after_device_loss();
}

void redibujar_principal(PrimaryState& st, const AppCalls& app) {
  if (!redraw::handle_redraw(st, app)) return;
  input::procesar_rueda_pendiente(st, app);
}

}  // namespace nivora_ui::eventloop
