// The about-to-wait callback: the runtime's timers (synthetic key repeat,
// long press, delayed click) and how long the loop may sleep.
//
// The runtime never wakes on a period of its own: it sleeps until the
// earliest pending deadline, or until the next event when there is none. A
// held key's repeat is armed by one pass, which polls, and sent by the next,
// so that events already queued (the key's release) come first.
#pragma once

#include <algorithm>
#include <chrono>

#include "nivora_ui/eventloop/helpers.hpp"
#include "nivora_ui/eventloop/perf.hpp"
#include "nivora_ui/eventloop/runtime_class.hpp"

namespace nivora_ui {

namespace eventloop {
// Between two synthetic repeats of a held key.
inline constexpr std::chrono::milliseconds kIntervaloRepeticion{40};
// From a press to its first synthetic repeat (armed by the key handling).
inline constexpr std::chrono::milliseconds kRetardoRepeticion{600};
}  // namespace eventloop

template <App A>
void Runtime<A>::about_to_wait(Loop& loop) {
  const eventloop::perf::CronometroOtros cronometro;
  if (!state) return;
  RuntimeState<A>& st = *state;
  const Instant now = loop.now();

  bool poll = false;
  if (!st.platform_repeats && st.held_key && st.held_key->next <= now) {
    if (!st.repeat_armed) {
      st.repeat_armed = true;
      poll = true;
    } else {
      st.held_key->next = now + eventloop::kIntervaloRepeticion;
      st.repeat_armed = false;
      const auto& pressed = st.held_key->event;
      KeyEvent repeat{.key = tecla_de_ventana(pressed),
                      .text = pressed.text,
                      .modifiers = st.modifiers,
                      .released = false,
                      .repeat = true};
      INVARIANT(st.model.has_value(), "model");
      if (auto msg = A::on_key(*st.model, repeat)) aplicar_mensaje<A>(st, std::move(*msg), handle);
    }
  }

  if (st.pending_long_press && st.pending_long_press->deadline <= now) {
    PendingLongPress fired = std::move(*st.pending_long_press);
    st.pending_long_press.reset();
    INVARIANT(st.model.has_value(), "model");
    if (auto msg = fired.action.resolve()) aplicar_mensaje<A>(st, std::move(*msg), handle);
  }

  if (st.pending_click && st.pending_click->released && st.pending_click->deadline &&
      *st.pending_click->deadline <= now) {
    PendingClick fired = std::move(*st.pending_click);
    st.pending_click.reset();
    INVARIANT(st.model.has_value(), "model");
    aplicar_mensaje<A>(st, std::move(fired.message), handle);
  }

  if (poll) {
    loop.set_control_flow(plat::window::ControlFlow::poll());
    return;
  }
  std::optional<Instant> wake;
  const auto consider = [&wake](Instant at) { wake = wake ? std::min(*wake, at) : at; };
  if (st.pending_long_press) consider(st.pending_long_press->deadline);
  if (st.held_key && !st.platform_repeats) consider(st.held_key->next);
  if (st.pending_click && st.pending_click->released && st.pending_click->deadline)
    consider(*st.pending_click->deadline);
  loop.set_control_flow(wake ? plat::window::ControlFlow::wait_until(*wake) : plat::window::ControlFlow::wait());
}

}  // namespace nivora_ui
