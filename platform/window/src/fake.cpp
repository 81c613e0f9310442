/*
 * Runs a LoopHandler against a simulated clock, so scheduled steps and timed waits take no real
 * time. Each pass of run delivers due steps, then user events, then redraws, then about_to_wait,
 * and checks for exit between them. With no work left, it jumps the clock to the next wake-up, or
 * blocks on the real waker when there is none.
 */
#include "plat/window/fake.hpp"

#include <utility>

namespace plat::window {

FakePlatform::FakePlatform() : FakePlatform(Options{}) {}

FakePlatform::FakePlatform(Options options)
    : options_(options), start_(Instant(std::chrono::hours(1))), now_(start_) {}

void FakePlatform::at(Instant when, Step step) { steps_.emplace(when, std::move(step)); }

void FakePlatform::window_event_at(Instant when, WindowId id, WindowEvent event) {
  at(when, [id, event = std::move(event)](FakePlatform& loop, LoopHandler& handler) {
    handler.window_event(loop, id, event);
  });
}

void FakePlatform::suspend_at(Instant when) {
  at(when, [](FakePlatform& loop, LoopHandler& handler) { handler.suspended(loop); });
}

void FakePlatform::resume_at(Instant when) {
  at(when, [](FakePlatform& loop, LoopHandler& handler) { handler.resumed(loop); });
}

void FakePlatform::exit_at(Instant when) {
  at(when, [](FakePlatform& loop, LoopHandler&) { loop.exit(); });
}

std::expected<std::shared_ptr<Window>, Error> FakePlatform::create_window(const WindowOptions& options) {
  auto window = Window::create(options);
  if (window) {
    (*window)->attach_redraw_requests(redraws_);
    windows_.push_back(*window);
  }
  return window;
}

void FakePlatform::run_due_steps(LoopHandler& handler) {
  // Emptying next_pass_ first leaves steps added to it meanwhile for the next call; an exit here
  // drops the rest of this batch.
  for (auto& step : std::exchange(next_pass_, {})) {
    if (exiting_) return;
    step(*this, handler);
  }
  // Steps scheduled by a step for the current instant run in the same pass.
  while (!exiting_ && !steps_.empty() && steps_.begin()->first <= now_) {
    // Taken out before it runs, so the step can schedule others while its own entry is already
    // gone.
    auto node = steps_.extract(steps_.begin());
    node.mapped()(*this, handler);
  }
}

std::expected<void, Error> FakePlatform::run(LoopHandler& handler) {
  exiting_ = false;
  if (options_.resume_at_start) handler.resumed(*this);
  while (!exiting_) {
    run_due_steps(handler);
    if (exiting_) break;
    handler.user_events(*this);
    if (exiting_) break;
    for (const WindowId id : redraws_->take()) {
      delivered_.emplace_back(now_, id);
      handler.window_event(*this, id, ev::RedrawRequested{});
      if (exiting_) break;
    }
    if (exiting_) break;
    handler.about_to_wait(*this);
    ++passes_;
    if (exiting_) break;
    if (redraws_->pending() || handler.user_events_pending() || !next_pass_.empty()) continue;
    if (flow_.kind == ControlFlow::Kind::Poll) continue;
    sleeps_.push_back(flow_);
    std::optional<Instant> wake_at;
    if (!steps_.empty()) wake_at = steps_.begin()->first;
    // The earlier time wins: with a step due at 50 ms and a deadline at 20 ms, the clock moves to
    // 20 ms.
    if (flow_.kind == ControlFlow::Kind::WaitUntil && (!wake_at || flow_.until < *wake_at)) wake_at = flow_.until;
    ++wakeups_;
    if (wake_at) {
      // A deadline already past leaves the clock alone, so time never runs backwards here.
      if (*wake_at > now_) now_ = *wake_at;
      continue;
    }
    if (!waker_->wait_for(options_.real_idle_limit)) return std::unexpected(Error{Error::Kind::FakeIdle, {}});
  }
  return {};
}

void FakePlatform::RealWaker::wake() noexcept {
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex, so a wake that comes before the wait is remembered, not lost.
    woken_ = true;
  }
  cv_.notify_all();
}

bool FakePlatform::RealWaker::wait_for(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  const bool woken = cv_.wait_for(lock, limit, [this] { return woken_; });
  // Uses up the wake; several before one wait count as one.
  woken_ = false;
  return woken;
}

}  // namespace plat::window
