// A budget of processor time for work on the calling thread.
//
// It counts only the time the thread itself ran: time spent waiting for a
// processor on a loaded machine, asleep, or in other threads is not charged,
// so the same work fits the same budget however busy the machine is.
#pragma once

#include <chrono>

namespace nivora_widget_text_editor_core::highlight::detalle {

// How long the calling thread has run on a processor since it started.
[[nodiscard]] std::chrono::nanoseconds thread_cpu_time();

class ThreadCpuBudget {
 public:
  // Counts from now, on the calling thread; use it on that thread only.
  explicit ThreadCpuBudget(std::chrono::nanoseconds budget);

  // Whether the thread has run for the whole budget since construction (a
  // budget of zero is spent at once).
  [[nodiscard]] bool spent() const;

 private:
  std::chrono::nanoseconds ends_at_;
};

}  // namespace nivora_widget_text_editor_core::highlight::detalle
