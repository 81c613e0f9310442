// Events of the primary window: keys and input-method events to the
// application, resizes to the surface, close requests end the loop, redraw
// requests draw a frame.
#pragma once

#include "nivora_ui/eventloop/helpers.hpp"
#include "nivora_ui/eventloop/redraw.hpp"
#include "nivora_ui/eventloop/runtime_class.hpp"

namespace nivora_ui {

// Handles one event by its static type: the `if constexpr` chain keeps a single branch per
// alternative, and types without a branch do nothing. Messages returned by the application go
// through `aplicar_mensaje`, which replaces the model, drops the render cache and requests a
// redraw.
template <App A>
void Runtime<A>::handle_primary_window_event(Loop& loop, plat::window::WindowEvent event) {
  namespace ev = plat::window::ev;
  // Suspension resets the state, so an event arriving without one is dropped.
  if (!state) return;
  RuntimeState<A>& st = *state;
  std::visit(
      [&]<class E>(E&& e) {
        using T = std::remove_cvref_t<E>;
        if constexpr (std::is_same_v<T, ev::Resized>) {
          st.surface.resize(e.width, e.height);
          // The render cache stays; `retenible` compares sizes, so a changed size takes the full
          // path.
          st.window->request_redraw();
        } else if constexpr (std::is_same_v<T, ev::CloseRequested>) {
          loop.exit();
        } else if constexpr (std::is_same_v<T, ev::DroppedFile>) {
          INVARIANT(st.model.has_value(), "model");
          if (auto msg = on_file_drop<A>(*st.model, std::move(e.path))) aplicar_mensaje<A>(st, std::move(*msg), handle);
        } else if constexpr (std::is_same_v<T, ev::ModifiersChanged>) {
          // Kept because key events take their modifiers from here.
          st.modifiers = {.shift = e.state.shift, .ctrl = e.state.control, .alt = e.state.alt, .meta = e.state.logo};
        } else if constexpr (std::is_same_v<T, ev::KeyboardInput>) {
          eventloop::helpers::depurar_tecla(e, st.modifiers);
          // Releases and repeats are passed on too; `on_key` must tell them apart by these flags.
          KeyEvent key{.key = tecla_de_ventana(e),
                       .text = e.text,
                       .modifiers = st.modifiers,
                       .released = e.state == plat::window::ElementState::Released,
                       .repeat = e.repeat};
          INVARIANT(st.model.has_value(), "model");
          if (auto msg = A::on_key(*st.model, key)) aplicar_mensaje<A>(st, std::move(*msg), handle);
        } else if constexpr (std::is_same_v<T, ev::Ime>) {
          INVARIANT(st.model.has_value(), "model");
          if (auto msg = A::on_ime(*st.model, eventloop::ime_de_ventana(e.kind)))
            aplicar_mensaje<A>(st, std::move(*msg), handle);
        } else if constexpr (std::is_same_v<T, ev::CursorMoved>) {
          // Only stored: the next full frame asks its hover target at this position.
          st.pointer = {e.x, e.y};
        } else if constexpr (std::is_same_v<T, ev::ScaleFactorChanged>) {
          st.window->request_redraw();
        } else if constexpr (std::is_same_v<T, ev::RedrawRequested>) {
          // Needs the handle because wheel movement held until hit data exists is processed after
          // the frame.
          eventloop::redraw::handle_redraw<A>(st, handle);
        }
      },
      std::move(event));
}

}  // namespace nivora_ui
