/*
 * Does the primary window's timed work whenever the event loop is about to wait: repeats of a held
 * key, long presses and delayed clicks. Whatever is due goes to the model through aplicar_mensaje,
 * which also asks for a redraw. Afterwards the loop is told to poll, to sleep until the earliest
 * remaining deadline, or to sleep until an event comes. Without a primary state it leaves the
 * loop's control flow as it was.
 */
#include "nivora_ui/eventloop/timers.hpp"

#include <algorithm>

#include "nivora_ui/eventloop/helpers.hpp"
#include "nivora_ui/eventloop/perf.hpp"
#include "nivora_ui/eventloop/runtime_class.hpp"

namespace nivora_ui::eventloop {

void RuntimeCore::about_to_wait(Loop& loop) {
  const perf::CronometroOtros cronometro;
  if (!state) return;
  PrimaryState& st = *state;
  const Instant now = loop.now();

  bool poll = false;
  if (!st.platform_repeats && st.held_key && st.held_key->next <= now) {
    // A repeat takes two passes. The first only arms it and polls, which gives events already
    // queued, such as the key's release, a turn before the second pass sends it.
    if (!st.repeat_armed) {
      st.repeat_armed = true;
      poll = true;
    } else {
      // Counted from now and not from the missed time, so a late wake sends one repeat instead of
      // a burst.
      st.held_key->next = now + kIntervaloRepeticion;
      st.repeat_armed = false;
      const auto& pressed = st.held_key->event;
      KeyEvent repeat{.key = tecla_de_ventana(pressed),
                      .text = pressed.text,
                      .modifiers = st.modifiers,
                      .released = false,
                      .repeat = true};
      INVARIANT(st.model.has_value(), "model");
      if (auto msg = app.on_key(st.model, repeat)) aplicar_mensaje(st, std::move(*msg), app);
    }
  }

  if (st.pending_long_press && st.pending_long_press->deadline <= now) {
    // Taken out and cleared before the message is applied, so one press fires once and its old
    // deadline does not count below.
    PendingLongPress fired = std::move(*st.pending_long_press);
    st.pending_long_press.reset();
    INVARIANT(st.model.has_value(), "model");
    if (auto msg = fired.action.resolve()) aplicar_mensaje(st, std::move(*msg), app);
  }

  // A click whose button is still down, or that has no deadline, is left waiting.
  if (st.pending_click && st.pending_click->released && st.pending_click->deadline &&
      *st.pending_click->deadline <= now) {
    PendingClick fired = std::move(*st.pending_click);
    st.pending_click.reset();
    INVARIANT(st.model.has_value(), "model");
    aplicar_mensaje(st, std::move(fired.message), app);
  }

  if (poll) {
    loop.set_control_flow(plat::window::ControlFlow::poll());
    return;
  }
  std::optional<Instant> wake;
  // Keeps the earliest time: deadlines at 300 and 120 ms give a wake at 120.
  const auto consider = [&wake](Instant at) { wake = wake ? std::min(*wake, at) : at; };
  if (st.pending_long_press) consider(st.pending_long_press->deadline);
  if (st.held_key && !st.platform_repeats) consider(st.held_key->next);
  if (st.pending_click && st.pending_click->released && st.pending_click->deadline)
    consider(*st.pending_click->deadline);
  loop.set_control_flow(wake ? plat::window::ControlFlow::wait_until(*wake) : plat::window::ControlFlow::wait());
}

}  // namespace nivora_ui::eventloop
