// Where the SDL loop sleeps when its windows are on X11. SDL's own wait wakes
// from another thread by sending a message through the X server and back,
// which costs more than the rest of a post's way to the application; here the
// loop sleeps in poll() on the display connection and an eventfd that posts
// signal directly.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <memory>

namespace plat::window::sdl {

class X11Sleep {
 public:
  // Null when no eventfd can be made: the loop then keeps SDL's own wait.
  static std::shared_ptr<X11Sleep> create();
  ~X11Sleep();
  X11Sleep(const X11Sleep&) = delete;
  X11Sleep& operator=(const X11Sleep&) = delete;

  // Takes the display connection from the first window that is on X11; it
  // lives as long as the video subsystem, which the loop holds.
  void attach(SDL_Window* window);
  [[nodiscard]] bool ready() const { return display_ != nullptr; }

  // Any thread: ends a current or the next sleep.
  void wake() noexcept;

  // Pumps SDL and sleeps until SDL has an event queued, wake() is called or
  // `timeout_ms` passes (negative: no limit). Requires ready().
  void sleep(std::int64_t timeout_ms);

 private:
  explicit X11Sleep(int event_fd) : event_fd_(event_fd) {}
  bool has_sdl_events() const;

  int event_fd_;
  void* display_ = nullptr;  // the Display* SDL reads its events from
};

}  // namespace plat::window::sdl
