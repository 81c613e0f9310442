#include "thread_cpu_budget.hpp"

#include <ctime>

#include "plat/base/invariant.hpp"

namespace nivora_widget_text_editor_core::highlight::detalle {

std::chrono::nanoseconds thread_cpu_time() {
  timespec now{};
  // Every Linux since 2.6.12 has this clock; without it no budget could hold.
  INVARIANT(::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) == 0, "the thread's processor-time clock");
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

ThreadCpuBudget::ThreadCpuBudget(std::chrono::nanoseconds budget) : ends_at_(thread_cpu_time() + budget) {}

bool ThreadCpuBudget::spent() const { return thread_cpu_time() >= ends_at_; }

}  // namespace nivora_widget_text_editor_core::highlight::detalle
