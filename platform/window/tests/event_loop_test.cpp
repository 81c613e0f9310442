#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "plat/testing/testing.hpp"
#include "plat/window/window.hpp"

namespace {

using namespace std::chrono_literals;
using plat::window::ControlFlow;
using plat::window::FakePlatform;
using plat::window::Instant;
using plat::window::WindowEvent;
using plat::window::WindowId;

const bool driver_chosen = plat::testing::use_offscreen_video_without_display();

class CountingWaker final : public plat::window::Waker {
 public:
  void wake() noexcept override { ++wakes; }
  std::atomic<int> wakes{0};
};

TEST(ProxyQueue, WakesOncePerEmptyToNonEmptyAndRefusesAfterClose) {
  auto waker = std::make_shared<CountingWaker>();
  auto queue = std::make_shared<plat::window::ProxyQueue<std::string>>(waker);
  const plat::window::EventLoopProxy<std::string> proxy(queue);
  ASSERT_TRUE(proxy.post("a"));
  ASSERT_TRUE(proxy.post("b"));
  EXPECT_EQ(waker->wakes, 1);
  EXPECT_EQ(queue->pop(), "a");
  EXPECT_EQ(queue->pop(), "b");
  EXPECT_EQ(queue->pop(), std::nullopt);
  ASSERT_TRUE(proxy.post("c"));
  EXPECT_EQ(waker->wakes, 2);
  queue->close();
  EXPECT_TRUE(queue->empty());
  auto refused = proxy.post("d");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "d");  // the event comes back to its sender
  EXPECT_EQ(waker->wakes, 2);
}

TEST(ProxyQueue, LosesNothingUnderAFloodFromFourThreads) {
  auto waker = std::make_shared<CountingWaker>();
  auto queue = std::make_shared<plat::window::ProxyQueue<int>>(waker);
  constexpr int kPerThread = 20000;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([queue, t] {
      const plat::window::EventLoopProxy<int> proxy(queue);
      for (int i = 0; i < kPerThread; ++i) ASSERT_TRUE(proxy.post(t * kPerThread + i));
    });
  std::vector<int> last(4, -1);
  int received = 0;
  while (received < 4 * kPerThread) {
    if (auto value = queue->pop()) {
      const int thread = *value / kPerThread;
      EXPECT_GT(*value, last[thread]);  // each sender's order is kept
      last[thread] = *value;
      ++received;
    }
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(received, 4 * kPerThread);
}

TEST(WaitTimeout, RoundsUpToWholeMilliseconds) {
  const Instant now(10s);
  struct Case {
    std::chrono::nanoseconds ahead;
    std::int64_t ms;
  };
  for (const auto& c : std::vector<Case>{{0ns, 0}, {-5ms, 0}, {1ns, 1}, {999'999ns, 1}, {1ms, 1},
                                         {1'000'001ns, 2}, {600ms, 600}, {40ms + 1ns, 41}})
    EXPECT_EQ(plat::window::wait_timeout_ms(now, now + c.ahead), c.ms) << c.ahead.count();
}

// Records every callback with the virtual instant it ran at.
class Recorder final : public plat::window::ApplicationHandler<int> {
 public:
  std::vector<std::string> log;
  std::function<void(plat::window::ActiveEventLoop&)> on_wait;
  std::shared_ptr<plat::window::Window> window;

  void resumed(plat::window::ActiveEventLoop& loop) override {
    log.push_back("resumed");
    if (!window) {
      auto made = loop.create_window({.title = "t", .width = 16, .height = 16, .visible = false});
      ASSERT_TRUE(made) << made.error();
      window = *made;
    }
  }
  void suspended(plat::window::ActiveEventLoop&) override { log.push_back("suspended"); }
  void window_event(plat::window::ActiveEventLoop&, WindowId, WindowEvent event) override {
    if (std::holds_alternative<plat::window::ev::RedrawRequested>(event)) log.push_back("redraw");
    else if (std::holds_alternative<plat::window::ev::CloseRequested>(event)) log.push_back("close");
    else log.push_back("event");
  }
  void user_event(plat::window::ActiveEventLoop&, int value) override { log.push_back("user " + std::to_string(value)); }
  void about_to_wait(plat::window::ActiveEventLoop& loop) override {
    log.push_back("wait");
    if (on_wait) on_wait(loop);
  }
};

TEST(FakePlatform, CoalescesRedrawsAndJumpsTheClockToTheNextDeadline) {
  auto fake = std::make_unique<FakePlatform>();
  FakePlatform& loop = *fake;
  plat::window::EventLoop<int> event_loop(std::move(fake));
  Recorder recorder;
  const Instant t0 = loop.start();
  int waits = 0;
  recorder.on_wait = [&](plat::window::ActiveEventLoop& l) {
    ++waits;
    if (waits == 1) l.set_control_flow(ControlFlow::wait_until(t0 + 600ms));
    else l.set_control_flow(ControlFlow::wait());
  };
  loop.at(t0, [&](FakePlatform&, plat::window::LoopHandler&) {
    recorder.window->request_redraw();
    recorder.window->request_redraw();
  });
  loop.exit_at(t0 + 1s);
  const auto proxy = event_loop.create_proxy();
  loop.at(t0 + 700ms, [&](FakePlatform&, plat::window::LoopHandler&) { ASSERT_TRUE(proxy.post(7)); });
  ASSERT_TRUE(event_loop.run_app(recorder));
  EXPECT_EQ(recorder.log, (std::vector<std::string>{"resumed", "redraw", "wait", "wait", "user 7", "wait"}));
  ASSERT_EQ(loop.redraws().size(), 1u);  // two requests, one delivery
  EXPECT_EQ(loop.redraws()[0].first, t0);
  EXPECT_EQ(loop.now(), t0 + 1s);
  ASSERT_GE(loop.sleeps().size(), 1u);
  EXPECT_EQ(loop.sleeps()[0], ControlFlow::wait_until(t0 + 600ms));
  EXPECT_FALSE(proxy.post(8));  // the loop is gone
}

TEST(FakePlatform, ExitStopsAtOnceAndPollRunsAnotherPass) {
  auto fake = std::make_unique<FakePlatform>();
  FakePlatform& loop = *fake;
  plat::window::EventLoop<int> event_loop(std::move(fake));
  Recorder recorder;
  int waits = 0;
  recorder.on_wait = [&](plat::window::ActiveEventLoop& l) {
    if (++waits < 3) l.set_control_flow(ControlFlow::poll());
    else l.exit();
  };
  const auto proxy = event_loop.create_proxy();
  ASSERT_TRUE(proxy.post(1));
  ASSERT_TRUE(event_loop.run_app(recorder));
  EXPECT_EQ(recorder.log, (std::vector<std::string>{"resumed", "user 1", "wait", "wait", "wait"}));
  EXPECT_TRUE(loop.sleeps().empty());  // polling never sleeps
}

TEST(FakePlatform, WaitsInRealTimeForAPostWhenNothingIsScheduled) {
  auto fake = std::make_unique<FakePlatform>();
  plat::window::EventLoop<int> event_loop(std::move(fake));
  Recorder recorder;
  const auto proxy = event_loop.create_proxy();
  std::atomic<bool> waiting{false};
  std::thread poster([proxy, &waiting] {
    while (!waiting) std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(30ms);
    (void)proxy.post(5);
  });
  recorder.on_wait = [&](plat::window::ActiveEventLoop& l) {
    waiting = true;
    if (recorder.log.size() > 2) l.exit();
  };
  ASSERT_TRUE(event_loop.run_app(recorder));
  poster.join();
  EXPECT_EQ(recorder.log, (std::vector<std::string>{"resumed", "wait", "user 5", "wait"}));
}

}  // namespace

namespace {

TEST(SdlLoop, DeliversPostsFromAnotherThreadAndRefusesASecondLoop) {
  auto created = plat::window::EventLoop<int>::create();
  REQUIRE_OR_SKIP(created.has_value(), "no event loop here: " << created.error());
  auto second = plat::window::EventLoop<int>::create();
  ASSERT_FALSE(second);
  EXPECT_EQ(to_string(second.error()), "an event loop was already created in this process");

  Recorder recorder;
  const auto proxy = created->create_proxy();
  std::thread poster([proxy] {
    for (int i = 0; i < 3; ++i) {
      std::this_thread::sleep_for(5ms);
      ASSERT_TRUE(proxy.post(i));
    }
  });
  int users = 0;
  recorder.on_wait = [&](plat::window::ActiveEventLoop& loop) {
    users = static_cast<int>(std::count_if(recorder.log.begin(), recorder.log.end(),
                                           [](const std::string& s) { return s.starts_with("user"); }));
    if (users == 3) loop.exit();
    else loop.set_control_flow(ControlFlow::wait_until(loop.now() + 2s));
  };
  ASSERT_TRUE(created->run_app(recorder));
  poster.join();
  EXPECT_EQ(users, 3);
  EXPECT_FALSE(proxy.post(9));
}

// With a window on the display the loop sleeps on the display connection
// itself: an SDL event queued just before it sleeps is handled, not slept on.
TEST(SdlLoop, HandlesAnEventQueuedRightBeforeItSleeps) {
  auto created = plat::window::EventLoop<int>::create();
  REQUIRE_OR_SKIP(created.has_value(), "no event loop here: " << created.error());
  Recorder recorder;
  const auto proxy = created->create_proxy();
  std::atomic<bool> queued{false};
  recorder.on_wait = [&](plat::window::ActiveEventLoop& loop) {
    if (std::ranges::find(recorder.log, "close") != recorder.log.end() ||
        std::ranges::find(recorder.log, "user 1") != recorder.log.end()) {
      loop.exit();
      return;
    }
    if (!queued) {
      queued = true;
      SDL_Event event{};
      event.type = SDL_WINDOWEVENT;
      event.window.event = SDL_WINDOWEVENT_CLOSE;
      event.window.windowID = recorder.window->id();
      ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    loop.set_control_flow(ControlFlow::wait());
  };
  // Were the event slept on, only this post would end the sleep. Its three
  // seconds count from the push, so a slow start of the window on a loaded
  // machine is not taken for a sleep.
  std::atomic<bool> ended{false};
  std::atomic<bool> rescued{false};
  std::thread rescue([&] {
    while (!queued && !ended) std::this_thread::sleep_for(10ms);
    for (int i = 0; i < 300 && !ended; ++i) std::this_thread::sleep_for(10ms);
    if (!ended) rescued = proxy.post(1).has_value();
  });
  const auto ran = created->run_app(recorder);
  ended = true;
  rescue.join();
  ASSERT_TRUE(ran);
  EXPECT_NE(std::ranges::find(recorder.log, "close"), recorder.log.end());
  EXPECT_FALSE(rescued) << "the loop slept with an event queued";
}

// Each sleep lasts until its deadline (no pass before it without an event)
// and a post ends an unlimited sleep.
TEST(SdlLoop, SleepsUntilTheDeadlineAndWakesForAPost) {
  auto created = plat::window::EventLoop<int>::create();
  REQUIRE_OR_SKIP(created.has_value(), "no event loop here: " << created.error());
  Recorder recorder;
  const auto proxy = created->create_proxy();
  constexpr auto kInterval = 30ms;
  std::optional<Instant> deadline;
  std::size_t seen = 0;
  int deadlines_met = 0;
  int early_passes = 0;
  std::atomic<bool> sleeping_without_limit{false};
  recorder.on_wait = [&](plat::window::ActiveEventLoop& loop) {
    const bool any_event = std::any_of(recorder.log.begin() + static_cast<std::ptrdiff_t>(seen), recorder.log.end(),
                                       [](const std::string& s) { return s != "wait"; });
    seen = recorder.log.size();
    if (std::ranges::find(recorder.log, "user 7") != recorder.log.end()) return loop.exit();
    if (deadline && loop.now() >= *deadline) ++deadlines_met;
    else if (deadline && !any_event) ++early_passes;
    if (deadlines_met < 3) {
      if (!deadline || loop.now() >= *deadline) deadline = loop.now() + kInterval;
      loop.set_control_flow(ControlFlow::wait_until(*deadline));
    } else {
      loop.set_control_flow(ControlFlow::wait());
      sleeping_without_limit = true;
    }
  };
  std::thread poster([&] {
    while (!sleeping_without_limit) std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(proxy.post(7));
  });
  ASSERT_TRUE(created->run_app(recorder));
  poster.join();
  EXPECT_EQ(deadlines_met, 3);
  EXPECT_EQ(early_passes, 0);
}

}  // namespace

namespace {

// SIGTERM, SIGINT and SIGHUP end the loop as an exit from a callback does,
// also while it sleeps without a limit: `run_app` returns normally and the
// process goes on. More of them change nothing while the loop is kept; once
// it is dropped each has its earlier action again. A stop signal the process
// ignores (nohup, or a shell's background job) stays ignored.
class SdlLoopStop : public ::testing::TestWithParam<int> {};

TEST_P(SdlLoopStop, EndsTheLoopAsAnExitDoes) {
  const int number = GetParam();
  const int ignored = number == SIGHUP ? SIGINT : SIGHUP;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction by_default {};
  by_default.sa_handler = SIG_DFL;
  struct sigaction ignored_before {};
  struct sigaction before {};
  ASSERT_EQ(::sigaction(ignored, &ignore, &ignored_before), 0);
  ASSERT_EQ(::sigaction(number, &by_default, &before), 0);
  {
    auto created = plat::window::EventLoop<int>::create();
    REQUIRE_OR_SKIP(created.has_value(), "no event loop here: " << created.error());
    struct sigaction now {};
    ASSERT_EQ(::sigaction(ignored, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, SIG_IGN);

    Recorder recorder;
    const auto proxy = created->create_proxy();
    std::atomic<bool> sleeping{false};
    recorder.on_wait = [&](plat::window::ActiveEventLoop& loop) {
      loop.set_control_flow(ControlFlow::wait());
      sleeping = true;
    };
    std::atomic<bool> ended{false};
    std::atomic<bool> rescued{false};
    std::thread sender([&] {
      while (!sleeping) std::this_thread::sleep_for(1ms);
      std::this_thread::sleep_for(50ms);
      ::kill(::getpid(), number);
      ::kill(::getpid(), number);
      // Were the signal slept through, only this post would end the sleep.
      for (int i = 0; i < 300 && !ended; ++i) std::this_thread::sleep_for(10ms);
      if (!ended) rescued = proxy.post(1).has_value();
    });
    const auto ran = created->run_app(recorder);
    ended = true;
    sender.join();
    ASSERT_TRUE(ran) << ran.error();
    EXPECT_FALSE(rescued) << "the loop slept through the signal";
    EXPECT_FALSE(proxy.post(2)) << "the loop is still there";
    // A signal after the loop's end (while the application tears down) is
    // taken too.
    ASSERT_EQ(::kill(::getpid(), number), 0);
  }
  struct sigaction after {};
  ASSERT_EQ(::sigaction(number, &before, &after), 0);
  EXPECT_EQ(after.sa_handler, SIG_DFL);
  ASSERT_EQ(::sigaction(ignored, &ignored_before, nullptr), 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, SdlLoopStop, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(info.param == SIGTERM ? "Term" : info.param == SIGINT ? "Int" : "Hup");
                         });

}  // namespace
