// A fake platform with a virtual clock, for driving an event-loop handler in
// tests exactly as the SDL loop would, without waiting in real time.
//
// Tests schedule steps at virtual instants (window events, suspend, resume,
// exit, or any call on the loop); a step runs in the first pass at or after
// its instant, before that pass's user events and redraws. When the handler
// asks to wait, the clock jumps to the earliest of its WaitUntil instant and
// the next scheduled step; with nothing scheduled and no deadline the fake
// waits in real time for a post through the proxy (periodic threads), and
// ends the run with an error after `real_idle_limit`.
//
// Windows are real windows of the windowing library (SDL's offscreen driver
// serves where there is no display); their redraw requests come to this
// loop. UI thread only, except the waker.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "plat/window/event_loop.hpp"
#include "plat/window/redraw.hpp"

namespace plat::window {

class FakePlatform final : public Platform, public ActiveEventLoop {
 public:
  struct Options {
    bool resume_at_start = true;
    std::chrono::milliseconds real_idle_limit{5000};
  };
  using Step = std::function<void(FakePlatform& loop, LoopHandler& handler)>;

  FakePlatform();
  explicit FakePlatform(Options options);

  // The virtual instant at which the run starts.
  [[nodiscard]] Instant start() const { return start_; }

  void at(Instant when, Step step);
  void after(std::chrono::nanoseconds delay, Step step) { at(now_ + delay, std::move(step)); }
  // Runs `step` at the start of the next pass (at the same virtual instant
  // when the loop polls): what arrives while a pass is under way.
  void next_pass(Step step) { next_pass_.push_back(std::move(step)); }
  void window_event_at(Instant when, WindowId id, WindowEvent event);
  // Time that passes inside a callback (a slow update, a slow frame): the
  // virtual clock moves on by `by` at once. Steps that fall due meanwhile
  // run where a step due at that instant would: in this pass while its steps
  // are still running, else in the next pass.
  void advance(std::chrono::nanoseconds by) { now_ += by; }
  void suspend_at(Instant when);
  void resume_at(Instant when);
  void exit_at(Instant when);

  // What happened, for assertions.
  [[nodiscard]] std::size_t passes() const { return passes_; }       // about_to_wait calls
  [[nodiscard]] std::size_t wakeups() const { return wakeups_; }     // sleeps that ended
  [[nodiscard]] const std::vector<ControlFlow>& sleeps() const { return sleeps_; }  // flow at each sleep
  [[nodiscard]] const std::vector<std::pair<Instant, WindowId>>& redraws() const { return delivered_; }
  [[nodiscard]] const std::vector<std::weak_ptr<Window>>& windows() const { return windows_; }

  // Platform
  std::shared_ptr<Waker> waker() override { return waker_; }
  std::expected<void, Error> run(LoopHandler& handler) override;

  // ActiveEventLoop
  std::expected<std::shared_ptr<Window>, Error> create_window(const WindowOptions& options) override;
  void exit() override { exiting_ = true; }
  bool exiting() const override { return exiting_; }
  void set_control_flow(ControlFlow flow) override { flow_ = flow; }
  ControlFlow control_flow() const override { return flow_; }
  Instant now() const override { return now_; }

 private:
  class RealWaker final : public Waker {
   public:
    void wake() noexcept override;
    // Waits until woken or `limit` passes; true when woken.
    bool wait_for(std::chrono::milliseconds limit);

   private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool woken_ = false;
  };

  void run_due_steps(LoopHandler& handler);

  Options options_;
  Instant start_;
  Instant now_;
  std::multimap<Instant, Step> steps_;
  std::vector<Step> next_pass_;
  std::shared_ptr<RealWaker> waker_ = std::make_shared<RealWaker>();
  std::shared_ptr<RedrawRequests> redraws_ = std::make_shared<RedrawRequests>();
  std::vector<std::weak_ptr<Window>> windows_;
  ControlFlow flow_ = ControlFlow::wait();
  bool exiting_ = false;
  std::size_t passes_ = 0;
  std::size_t wakeups_ = 0;
  std::vector<ControlFlow> sleeps_;
  std::vector<std::pair<Instant, WindowId>> delivered_;
};

}  // namespace plat::window
