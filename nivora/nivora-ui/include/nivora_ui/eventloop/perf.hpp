// Frame statistics as the event callbacks see them: whether statistics are
// on, and the guard that adds a callback's time to the work done outside
// frames (OTROS, microseconds, per thread; the redraw reads and resets it).
//
// Statistics follow NIVORA_PERF and repaint-boundary hints
// NIVORA_BOUNDARY_HINT; until the statistics module reads them both are off.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstddef>
#include <optional>

namespace nivora_ui::eventloop::perf {

// N: one statistics report every N frames; absent: statistics off.
[[nodiscard]] std::optional<std::size_t> interval();
// H: boundary hints at most every H full frames; absent: hints off.
[[nodiscard]] std::optional<std::size_t> boundary_hint();

extern thread_local double OTROS;
// End of the previous presented frame (set by the redraw with statistics on).
extern thread_local std::optional<std::chrono::steady_clock::time_point> FIN_PREVIO;
// Frames presented by the redraw's retained path; acquisitions answered with
// an occluded window.
extern std::atomic<std::uint64_t> RETENIDOS;
extern std::atomic<std::uint64_t> OCLUIDOS;

// Created at the start of an event callback; at its end adds the elapsed
// time to OTROS when statistics are on. Without statistics it holds nothing
// and costs one check.
class CronometroOtros {
 public:
  CronometroOtros();
  ~CronometroOtros();
  CronometroOtros(const CronometroOtros&) = delete;
  CronometroOtros& operator=(const CronometroOtros&) = delete;

 private:
  std::optional<std::chrono::steady_clock::time_point> inicio_;
};

}  // namespace nivora_ui::eventloop::perf
