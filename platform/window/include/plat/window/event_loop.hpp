// The event loop: a platform drives a handler through five callbacks,
//
//   resumed        the application may create its windows (at start-up, and
//                  again after a suspension)
//   suspended      it must release its windows and surfaces
//   window_event   one event of one window
//   user_event     one custom event posted through the loop's proxy
//   about_to_wait  the pending events are handled; the loop will sleep next
//
// and sleeps between passes as the handler's control flow says: Poll (run
// the next pass at once), Wait (until an event arrives) or WaitUntil (until
// an event or the instant, whichever comes first). The loop never wakes on a
// period of its own: nothing pending means no pass at all.
//
// Redraw requests (`Window::request_redraw`) are coalesced per window and
// delivered as `RedrawRequested` after the pass's other events, before
// `about_to_wait`; a pass that leaves requests pending does not sleep. A
// window that is exposed, shown or resized requests one too.
//
// `ActiveEventLoop::exit` ends the loop after the current callback: no
// further callback runs. `EventLoop::run_app` then closes the proxy queue
// (later posts fail) before it returns.
//
// The real platform is SDL (one per process, on the main thread; desktop SDL
// never suspends). There SIGTERM, SIGINT and SIGHUP end the loop as an exit
// does, at the first pass after they come, and `run_app` returns normally;
// later ones are taken without effect until the platform is dropped (keep
// it until the application's teardown is done). A fake
// platform with a virtual clock (fake.hpp) runs the same handlers in tests.
#pragma once

#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "plat/window/error.hpp"
#include "plat/window/event.hpp"
#include "plat/window/proxy.hpp"
#include "plat/window/toplevel.hpp"

namespace plat::window {

struct ControlFlow {
  enum class Kind : std::uint8_t { Poll, Wait, WaitUntil };
  Kind kind = Kind::Wait;
  Instant until{};  // WaitUntil only

  [[nodiscard]] static ControlFlow poll() { return {Kind::Poll, {}}; }
  [[nodiscard]] static ControlFlow wait() { return {Kind::Wait, {}}; }
  [[nodiscard]] static ControlFlow wait_until(Instant until) { return {Kind::WaitUntil, until}; }
  friend bool operator==(const ControlFlow&, const ControlFlow&) = default;
};

// How long a WaitUntil sleeps from `now`, in whole milliseconds rounded up
// (a wait never ends before its instant); 0 when the instant has passed.
[[nodiscard]] std::int64_t wait_timeout_ms(Instant now, Instant until);

// The loop as the callbacks see it. UI thread only.
class ActiveEventLoop {
 public:
  virtual ~ActiveEventLoop() = default;
  [[nodiscard]] virtual std::expected<std::shared_ptr<Window>, Error> create_window(const WindowOptions& options) = 0;
  virtual void exit() = 0;
  [[nodiscard]] virtual bool exiting() const = 0;
  virtual void set_control_flow(ControlFlow flow) = 0;
  [[nodiscard]] virtual ControlFlow control_flow() const = 0;
  // The loop's monotonic clock: steady_clock on the real platform.
  [[nodiscard]] virtual Instant now() const = 0;
};

// The untyped side of a handler, as a platform calls it. `user_events`
// drains whatever the proxy queue holds, one `user_event` per event.
class LoopHandler {
 public:
  virtual ~LoopHandler() = default;
  virtual void resumed(ActiveEventLoop& loop) = 0;
  virtual void suspended(ActiveEventLoop& loop) = 0;
  virtual void window_event(ActiveEventLoop& loop, WindowId id, WindowEvent event) = 0;
  virtual void user_events(ActiveEventLoop& loop) = 0;
  virtual void about_to_wait(ActiveEventLoop& loop) = 0;
  // Whether posted events wait in the queue (the loop must not sleep).
  [[nodiscard]] virtual bool user_events_pending() const = 0;
};

// A platform: runs a handler until it exits; wakes itself when posted to.
class Platform {
 public:
  virtual ~Platform() = default;
  [[nodiscard]] virtual std::shared_ptr<Waker> waker() = 0;
  [[nodiscard]] virtual std::expected<void, Error> run(LoopHandler& handler) = 0;
};

// The SDL platform. Fails without a reachable display (SDL's offscreen and
// dummy drivers only when SDL_VIDEODRIVER names them) and for a second loop
// in one process. Main thread only.
[[nodiscard]] std::expected<std::unique_ptr<Platform>, Error> create_sdl_platform();

// The typed handler an application implements.
template <class T>
class ApplicationHandler {
 public:
  virtual ~ApplicationHandler() = default;
  virtual void resumed(ActiveEventLoop& loop) = 0;
  virtual void suspended(ActiveEventLoop&) {}
  virtual void window_event(ActiveEventLoop& loop, WindowId id, WindowEvent event) = 0;
  virtual void user_event(ActiveEventLoop&, T) {}
  virtual void about_to_wait(ActiveEventLoop&) {}
};

template <class T>
class EventLoop {
 public:
  // The SDL event loop.
  [[nodiscard]] static std::expected<EventLoop, Error> create() {
    auto platform = create_sdl_platform();
    if (!platform) return std::unexpected(platform.error());
    return EventLoop(*std::move(platform));
  }
  // A loop on any platform (tests pass a fake one).
  explicit EventLoop(std::unique_ptr<Platform> platform)
      : platform_(std::move(platform)), queue_(std::make_shared<ProxyQueue<T>>(platform_->waker())) {}

  [[nodiscard]] EventLoopProxy<T> create_proxy() const { return EventLoopProxy<T>(queue_); }

  // Runs until the handler asks to exit (or the platform fails). The proxy
  // queue is closed on the way out, whichever way the loop ended.
  [[nodiscard]] std::expected<void, Error> run_app(ApplicationHandler<T>& handler) {
    Adapter adapter(handler, *queue_);
    auto result = platform_->run(adapter);
    queue_->close();
    return result;
  }

  [[nodiscard]] Platform& platform() { return *platform_; }

 private:
  class Adapter final : public LoopHandler {
   public:
    Adapter(ApplicationHandler<T>& handler, ProxyQueue<T>& queue) : handler_(handler), queue_(queue) {}
    void resumed(ActiveEventLoop& loop) override { handler_.resumed(loop); }
    void suspended(ActiveEventLoop& loop) override { handler_.suspended(loop); }
    void window_event(ActiveEventLoop& loop, WindowId id, WindowEvent event) override {
      handler_.window_event(loop, id, std::move(event));
    }
    void user_events(ActiveEventLoop& loop) override {
      while (!loop.exiting()) {
        auto event = queue_.pop();
        if (!event) return;
        handler_.user_event(loop, std::move(*event));
      }
    }
    void about_to_wait(ActiveEventLoop& loop) override { handler_.about_to_wait(loop); }
    [[nodiscard]] bool user_events_pending() const override { return !queue_.empty(); }

   private:
    ApplicationHandler<T>& handler_;
    ProxyQueue<T>& queue_;
  };

  std::unique_ptr<Platform> platform_;
  std::shared_ptr<ProxyQueue<T>> queue_;
};

}  // namespace plat::window
