/*
 * Turns pointer positions and times into gesture results: whether a press completes a double tap,
 * how fast a drag was moving, and what a drag handler is told on each move and at the end. The
 * move step stores the latest position and, for a fling, queues a timed sample. The velocity step
 * reads that queue on release, and its result reaches the fling handler in the closing call.
 */
#include "nivora_ui/eventloop/gestos.hpp"

#include <cmath>

namespace nivora_ui {
namespace {

constexpr std::chrono::milliseconds kDobleToque{400};
constexpr double kDistanciaDobleToque = 16.0;
constexpr std::chrono::milliseconds kVentanaVelocidad{100};

}  // namespace

bool double_tap_qualifies(const std::optional<LastTap>& last, Instant now, std::pair<double, double> point) {
  if (!last) return false;
  // A reading earlier than the last tap counts as zero elapsed time, so it still passes the time
  // test.
  const auto elapsed = now >= last->at ? now - last->at : Instant::duration::zero();
  if (elapsed > kDobleToque) return false;
  return std::hypot(point.first - last->point.first, point.second - last->point.second) <= kDistanciaDobleToque;
}

std::pair<float, float> compute_drag_velocity(const std::deque<DragState::Sample>& samples, Instant now) {
  if (samples.empty()) return {0, 0};
  // Within the first 100 ms of the clock's epoch the subtraction would go negative, so the cutoff
  // is now itself.
  const Instant cutoff =
      now.time_since_epoch() >= kVentanaVelocidad ? now - kVentanaVelocidad : now;
  double sx = 0, sy = 0;
  std::optional<Instant> first;
  for (const auto& s : samples) {
    if (s.at < cutoff) continue;
    if (!first) first = s.at;
    sx += s.dx;
    sy += s.dy;
  }
  if (!first) return {0, 0};
  const float dt = std::chrono::duration<float>(now - *first).count();
  // The span runs from the first kept sample to now: 30 units over 0.05 s give 600 per second.
  // Under a millisecond the quotient would explode, so the result is zero.
  if (!(dt >= 0.001f)) return {0, 0};
  return {static_cast<float>(sx) / dt, static_cast<float>(sy) / dt};
}

OptMsg mover_arrastre(DragState& drag, double x, double y, Instant now) {
  const float dx = static_cast<float>(x - drag.last.first);
  const float dy = static_cast<float>(y - drag.last.second);
  drag.last = {x, y};
  if (dx == 0 && dy == 0) return std::nullopt;
  return std::visit(
      [&]<class H>(H& h) -> OptMsg {
        if constexpr (std::is_same_v<H, DragState::Plain>) return h.handler(false, dx, dy);
        else if constexpr (std::is_same_v<H, DragState::At>) return h.handler(false, dx, dy, h.origin_x, h.origin_y);
        else {
          // Keeps the eight newest moves, which bounds the queue on a long drag.
          drag.samples.push_back({now, dx, dy});
          while (drag.samples.size() > 8) drag.samples.pop_front();
          return h.handler(false, dx, dy, 0, 0);
        }
      },
      drag.handler);
}

OptMsg terminar_arrastre(DragState& drag, std::pair<float, float> velocity) {
  return std::visit(
      [&]<class H>(H& h) -> OptMsg {
        if constexpr (std::is_same_v<H, DragState::Plain>) return h.handler(true, 0, 0);
        else if constexpr (std::is_same_v<H, DragState::At>) return h.handler(true, 0, 0, h.origin_x, h.origin_y);
        else return h.handler(true, 0, 0, velocity.first, velocity.second);
      },
      drag.handler);
}

}  // namespace nivora_ui
