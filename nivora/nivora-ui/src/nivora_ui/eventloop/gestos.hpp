// Pointer gesture records kept in the runtime state between events: the
// click held back while a double tap may follow, the long press armed by a
// press, and the drag in progress. Messages travel type-erased (AnyMsg), as
// they are stored on view nodes; the runtime casts them back to the
// application's type when it applies them.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <utility>
#include <variant>

#include "nivora_compositor/view/handlers.hpp"
#include "nivora_compositor/view/message.hpp"
#include "plat/window/event.hpp"

namespace nivora_ui {

using Instant = plat::window::Instant;
using nivora_compositor::view::AnyMsg;
using nivora_compositor::view::OptMsg;

// What a double tap or long press will produce, prepared at press time: a
// copy of the node's message, or its position handler with the press point
// relative to the node and the node's size.
struct GestureResolved {
  struct Message {
    AnyMsg msg;
  };
  struct Handler {
    nivora_compositor::view::PositionFn handler;
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
  };
  std::variant<Message, Handler> action;

  // A copy of the stored message, or what the handler answers.
  [[nodiscard]] OptMsg resolve() const {
    if (const auto* message = std::get_if<Message>(&action)) return message->msg;
    const auto& handler = std::get<Handler>(action);
    return handler.handler(handler.x, handler.y, handler.width, handler.height);
  }
};

// A click not delivered yet.
struct PendingClick {
  AnyMsg message;
  std::optional<Instant> deadline;  // delivered no earlier than this
  std::pair<double, double> point;  // press position
  bool released = false;            // the button went up before the deadline
};

// A long press armed by a press: fires at `deadline` unless cancelled.
struct PendingLongPress {
  GestureResolved action;
  Instant deadline;                 // press time + 500 ms
  std::pair<double, double> point;  // press position
};

// A pointer drag in progress.
struct DragState {
  struct Plain {
    nivora_compositor::view::DragFn handler;
  };
  struct At {
    nivora_compositor::view::DragAtFn handler;
    float origin_x = 0;
    float origin_y = 0;
  };
  struct Fling {
    nivora_compositor::view::FlingFn handler;
  };
  struct Sample {
    Instant at;
    double dx = 0;
    double dy = 0;
  };
  std::optional<std::uint64_t> payload;
  std::deque<Sample> samples;  // at most 8, Fling only
  std::variant<Plain, At, Fling> handler;
  std::pair<double, double> last;
};

// The key held for the synthetic repeat: when it fires next, and a copy of
// the platform's press.
struct HeldKey {
  Instant next;
  plat::window::ev::KeyboardInput event;
};

}  // namespace nivora_ui

namespace nivora_ui {

// The previous tap on a double-tap target.
struct LastTap {
  Instant at;
  std::pair<double, double> point;
};

// Whether a press at `point` and `now` completes a double tap: within 400 ms
// of the last tap (inclusive; a clock that went back counts as no time) and
// at most 16 pixels from it.
[[nodiscard]] bool double_tap_qualifies(const std::optional<LastTap>& last, Instant now,
                                        std::pair<double, double> point);

// Release velocity of a fling in pixels per second: the movement of the
// samples of the last 100 ms over the time since the first of them; (0, 0)
// when none is that recent or less than a millisecond passed.
[[nodiscard]] std::pair<float, float> compute_drag_velocity(const std::deque<DragState::Sample>& samples, Instant now);

// A pointer move to (x, y) during `drag`: the movement since its last
// position (which takes (x, y)) goes to its handler, unless it is (0, 0); a
// fling also records the sample at `now`, keeping the 8 latest.
[[nodiscard]] OptMsg mover_arrastre(DragState& drag, double x, double y, Instant now);
// The handler's final call when a drag ends; a fling gets `velocity`.
[[nodiscard]] OptMsg terminar_arrastre(DragState& drag, std::pair<float, float> velocity);

}  // namespace nivora_ui
