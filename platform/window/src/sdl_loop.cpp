#include <SDL2/SDL.h>

#include <atomic>
#include <climits>
#include <vector>

#include "plat/window/event_loop.hpp"
#include "plat/window/native.hpp"
#include "plat/window/redraw.hpp"
#include "sdl_events.hpp"
#include "stop_signals.hpp"
#include "x11_sleep.hpp"

namespace plat::window {
namespace {

std::atomic<bool> loop_created{false};

// Wakes the loop from any thread: SDL_WaitEvent with an event of our own
// type, and the X11 sleep (when there is one) through its eventfd.
class SdlWaker final : public Waker {
 public:
  SdlWaker(Uint32 type, std::shared_ptr<sdl::X11Sleep> x11) : type_(type), x11_(std::move(x11)) {}
  void wake() noexcept override {
    SDL_Event event{};
    event.type = type_;
    // A full SDL queue loses the wake-up, not the posted event: the loop
    // drains the proxy queue once per pass anyway.
    (void)SDL_PushEvent(&event);
    if (x11_) x11_->wake();
  }

 private:
  Uint32 type_;
  std::shared_ptr<sdl::X11Sleep> x11_;
};

class SdlPlatform final : public Platform, public ActiveEventLoop {
 public:
  SdlPlatform(std::shared_ptr<VideoGuard> video, Uint32 wake_type)
      : video_(std::move(video)),
        wake_type_(wake_type),
        x11_(sdl::X11Sleep::create()),
        waker_(std::make_shared<SdlWaker>(wake_type, x11_)),
        stop_signals_(sdl::StopSignals::install(waker_)) {}

  std::shared_ptr<Waker> waker() override { return waker_; }

  std::expected<std::shared_ptr<Window>, Error> create_window(const WindowOptions& options) override {
    auto window = Window::create(options);
    if (window) {
      (*window)->attach_redraw_requests(redraws_);
      if (x11_) x11_->attach((*window)->native().window);
    }
    return window;
  }
  void exit() override { exiting_ = true; }
  bool exiting() const override { return exiting_ || sdl::StopSignals::received(); }
  void set_control_flow(ControlFlow flow) override { flow_ = flow; }
  ControlFlow control_flow() const override { return flow_; }
  Instant now() const override { return std::chrono::steady_clock::now(); }

  std::expected<void, Error> run(LoopHandler& handler) override {
    exiting_ = false;
    handler.resumed(*this);
    SDL_Event event;
    while (!stop_requested()) {
      while (!stop_requested() && SDL_PollEvent(&event) != 0) dispatch(handler, event);
      if (exiting_) break;
      handler.user_events(*this);
      if (exiting_) break;
      for (const WindowId id : redraws_->take()) {
        handler.window_event(*this, id, ev::RedrawRequested{});
        if (exiting_) break;
      }
      if (exiting_) break;
      handler.about_to_wait(*this);
      if (exiting_) break;
      if (redraws_->pending() || handler.user_events_pending()) continue;
      switch (flow_.kind) {
        case ControlFlow::Kind::Poll:
          break;
        case ControlFlow::Kind::Wait:
          if (x11_ && x11_->ready()) {
            x11_->sleep(-1);
            break;
          }
          if (SDL_WaitEvent(&event) == 0) return std::unexpected(Error{Error::Kind::WaitEvent, SDL_GetError()});
          dispatch(handler, event);
          break;
        case ControlFlow::Kind::WaitUntil: {
          const std::int64_t ms = wait_timeout_ms(now(), flow_.until);
          if (ms <= 0) break;
          if (x11_ && x11_->ready()) {
            x11_->sleep(ms);
            break;
          }
          // SDL answers 0 both for a timeout and for an error; either way
          // the next pass looks at the clock again.
          if (SDL_WaitEventTimeout(&event, static_cast<int>(std::min<std::int64_t>(ms, INT_MAX))) != 0)
            dispatch(handler, event);
          break;
        }
      }
    }
    return {};
  }

 private:
  // Whether the loop ends now: a callback asked it to, or a stop signal came
  // (which ends it as an exit from a callback does).
  bool stop_requested() {
    if (sdl::StopSignals::received()) exiting_ = true;
    return exiting_;
  }

  void dispatch(LoopHandler& handler, const SDL_Event& event) {
    if (event.type == wake_type_) {
      handler.user_events(*this);
      return;
    }
    scratch_.clear();
    sdl::translate(event, translation_, *redraws_, scratch_);
    for (auto& [id, window_event] : scratch_) {
      if (exiting_) return;
      handler.window_event(*this, id, std::move(window_event));
    }
  }

  std::shared_ptr<VideoGuard> video_;
  Uint32 wake_type_;
  std::shared_ptr<sdl::X11Sleep> x11_;  // null: SDL's own wait throughout
  std::shared_ptr<SdlWaker> waker_;
  std::shared_ptr<RedrawRequests> redraws_ = std::make_shared<RedrawRequests>();
  sdl::TranslationState translation_;
  std::vector<std::pair<WindowId, WindowEvent>> scratch_;
  ControlFlow flow_ = ControlFlow::wait();
  bool exiting_ = false;
  // Last: its thread, which uses the waker, ends first.
  std::unique_ptr<sdl::StopSignals> stop_signals_;
};

}  // namespace

std::int64_t wait_timeout_ms(Instant now, Instant until) {
  if (until <= now) return 0;
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(until - now).count();
  return (nanos + 999'999) / 1'000'000;
}

std::expected<std::unique_ptr<Platform>, Error> create_sdl_platform() {
  if (loop_created.exchange(true)) return std::unexpected(Error{Error::Kind::LoopExists, {}});
  // Closing the last window is the application's business, and the loop
  // answers the stop signals itself (stop_signals.hpp): no SDL_QUIT.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  auto video = VideoGuard::acquire();
  if (!video) {
    loop_created = false;
    return std::unexpected(video.error());
  }
  const Uint32 wake_type = SDL_RegisterEvents(1);
  if (wake_type == static_cast<Uint32>(-1)) {
    loop_created = false;
    return std::unexpected(Error{Error::Kind::NoUserEventType, {}});
  }
  return std::unique_ptr<Platform>(new SdlPlatform(*std::move(video), wake_type));
}

}  // namespace plat::window
