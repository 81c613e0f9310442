#include "x11_sleep.hpp"

#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>

namespace plat::window::sdl {

std::shared_ptr<X11Sleep> X11Sleep::create() {
  const int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (fd < 0) return nullptr;
  return std::shared_ptr<X11Sleep>(new X11Sleep(fd));
}

X11Sleep::~X11Sleep() { ::close(event_fd_); }

void X11Sleep::attach(SDL_Window* window) {
  if (display_ != nullptr || window == nullptr) return;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11)
    display_ = info.info.x11.display;
}

void X11Sleep::wake() noexcept {
  const std::uint64_t one = 1;
  // A full counter (EAGAIN) already means "awake".
  (void)!::write(event_fd_, &one, sizeof one);
}

bool X11Sleep::has_sdl_events() const {
  // The poll sentinel SDL_PollEvent leaves behind is no event to handle.
  return SDL_HasEvents(SDL_FIRSTEVENT, SDL_POLLSENTINEL - 1) == SDL_TRUE ||
         SDL_HasEvents(SDL_POLLSENTINEL + 1, SDL_LASTEVENT) == SDL_TRUE;
}

void X11Sleep::sleep(std::int64_t timeout_ms) {
  using Clock = std::chrono::steady_clock;
  auto* display = static_cast<Display*>(display_);
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
  for (;;) {
    // Everything already read from the connection becomes SDL events first,
    // and requests still buffered go out before the loop sleeps.
    SDL_PumpEvents();
    if (has_sdl_events()) return;
    if (XEventsQueued(display, QueuedAfterFlush) > 0) continue;
    int wait_ms = -1;
    if (timeout_ms >= 0) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return;
      wait_ms = static_cast<int>(std::min<std::int64_t>(left, INT_MAX));
    }
    pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {event_fd_, POLLIN, 0}};
    const int ready = ::poll(fds, 2, wait_ms);
    if (ready < 0 && errno != EINTR) return;  // the next pass looks again
    if (ready == 0) return;                   // timed out
    if ((fds[1].revents & POLLIN) != 0) {
      std::uint64_t count = 0;
      (void)!::read(event_fd_, &count, sizeof count);
      return;
    }
    // Data on the connection that became no SDL event (or an interrupt):
    // sleep on, as SDL's own wait does.
  }
}

}  // namespace plat::window::sdl
