#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "../src/per_thread.hpp"

namespace {

using nivora_widget_text_editor_core::detail::PerThread;

struct Counter {
  int value = 0;
};
using CounterCell = PerThread<Counter>;

TEST(PerThread, EachThreadStartsEmptyAndKeepsItsOwnValue) {
  CounterCell::borrow()->value = 5;
  int seen_on_other = -1;
  std::thread other([&] {
    seen_on_other = CounterCell::borrow()->value;
    CounterCell::borrow()->value = 9;
  });
  other.join();
  EXPECT_EQ(seen_on_other, 0);
  EXPECT_EQ(CounterCell::borrow()->value, 5);
}

TEST(PerThreadDeathTest, BorrowingTwiceAtOnceStopsTheProgram) {
  EXPECT_DEATH(
      {
        auto first = CounterCell::borrow();
        auto second = CounterCell::borrow();
      },
      "already borrowed");
}

// A thread-local whose destructor, running after the cell's own, reaches the
// cell: the state is gone by then.
struct LateUser {
  ~LateUser() { (void)CounterCell::borrow(); }
};

TEST(PerThreadDeathTest, UseWhileTheThreadEndsStopsTheProgram) {
  EXPECT_DEATH(
      {
        std::thread ending([] {
          thread_local LateUser late;  // made first, so destroyed after the cell
          (void)&late;
          CounterCell::borrow()->value = 1;
        });
        ending.join();
      },
      "its thread is ending");
}

}  // namespace
