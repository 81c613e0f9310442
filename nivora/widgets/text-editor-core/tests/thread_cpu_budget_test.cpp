// The parse budget counts the processor time of the parsing thread alone:
// neither sleep nor the work of other threads (a loaded machine) spends it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "../src/thread_cpu_budget.hpp"

namespace {

namespace detalle = nivora_widget_text_editor_core::highlight::detalle;
using namespace std::chrono_literals;

// Works on this thread until `budget` is spent; false if it is still not
// spent after a minute of wall time.
bool work_until_spent(const detalle::ThreadCpuBudget& budget) {
  const auto give_up = std::chrono::steady_clock::now() + 1min;
  volatile unsigned sink = 0;
  while (!budget.spent()) {
    for (unsigned i = 0; i < 10'000; ++i) sink = sink + i;
    if (std::chrono::steady_clock::now() > give_up) return false;
  }
  return true;
}

TEST(ThreadCpuBudget, OnlyThisThreadsOwnWorkSpendsIt) {
  const detalle::ThreadCpuBudget budget(50ms);
  // Asleep for four times the budget: no processor time.
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(budget.spent());
  // Another thread busy for longer than the budget while this one waits.
  std::atomic<bool> other_spent = false;
  std::thread other([&] {
    const detalle::ThreadCpuBudget its_own(100ms);
    other_spent = work_until_spent(its_own);
  });
  other.join();
  EXPECT_TRUE(other_spent);
  EXPECT_FALSE(budget.spent());
  // This thread's own work spends it.
  EXPECT_TRUE(work_until_spent(budget));
}

TEST(ThreadCpuBudget, ZeroIsSpentAtOnce) { EXPECT_TRUE(detalle::ThreadCpuBudget(0ns).spent()); }

}  // namespace
