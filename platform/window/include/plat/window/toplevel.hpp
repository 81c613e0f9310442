// Windows of the windowing library (SDL2), as the GPU surfaces need them.
//
// A `Window` is always created for OpenGL drawing (every window can be a GPU
// surface). The video subsystem is brought up by the first window and stays up
// until the process ends. With no display, SDL quietly falls back to its
// offscreen driver; that fallback is refused unless SDL_VIDEODRIVER names
// "offscreen" or "dummy" itself, so a missing display is an error and not an
// invisible window.
//
// Threads: create, use and drop windows on the UI thread only.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "plat/window/error.hpp"

namespace plat::window {

class RedrawRequests;

struct WindowOptions {
  std::string title;
  std::uint32_t width = 800;   // logical pixels
  std::uint32_t height = 600;  // logical pixels
  bool visible = true;
  bool resizable = true;
};

struct PhysicalSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const PhysicalSize&, const PhysicalSize&) = default;
};

// The video subsystem, started once per process. Windows hold it; the GPU layer
// holds it for its hidden helper window.
class VideoGuard {
 public:
  [[nodiscard]] static std::expected<std::shared_ptr<VideoGuard>, Error> acquire();
  ~VideoGuard();
  VideoGuard(const VideoGuard&) = delete;
  VideoGuard& operator=(const VideoGuard&) = delete;
  // Name of the driver in use ("x11", "wayland", "offscreen", ...).
  [[nodiscard]] std::string driver() const;

 private:
  VideoGuard() = default;
};

class Window {
 public:
  [[nodiscard]] static std::expected<std::shared_ptr<Window>, Error> create(const WindowOptions& options);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // The drawable size in physical pixels (may be 0 × 0 while minimised).
  [[nodiscard]] PhysicalSize inner_size() const;
  [[nodiscard]] std::uint32_t id() const;
  [[nodiscard]] std::string title() const;
  void set_title(const std::string& title);
  void show();
  void hide();
  // Asks the platform for a new inner size in logical pixels.
  void request_inner_size(std::uint32_t width, std::uint32_t height);

  // Event-loop operations (window_ops.cpp).
  // Asks the loop that made the window for one RedrawRequested; requests
  // coalesce until it is delivered. Without a loop, nothing happens.
  void request_redraw();
  // The loop that delivers this window's redraws; set by the loop's
  // `create_window`.
  void attach_redraw_requests(std::weak_ptr<RedrawRequests> requests);
  [[nodiscard]] bool visible() const;
  void set_minimized(bool minimized);
  // Borderless fullscreen on the window's display (true), or back (false).
  void set_fullscreen(bool fullscreen);
  // Raises the window and asks for the keyboard focus.
  void focus_window();
  // Allows or stops input-method composition (text input) on the window.
  void set_ime_allowed(bool allowed);
  // Shows the cursor of the standard CSS name ("default", "pointer", "text",
  // "grab", "zoom-in", ...): SDL's system cursor where it has one of that
  // shape, else a drawn one. An unknown name, or a cursor the platform cannot
  // make, leaves the arrow; that is no error.
  void set_cursor(std::string_view css_name);

  struct Native;  // the SDL window, for the platform layers only (native.hpp)
  [[nodiscard]] Native& native() const { return *native_; }

 private:
  explicit Window(std::unique_ptr<Native> native);
  std::unique_ptr<Native> native_;
  std::weak_ptr<RedrawRequests> redraws_;
};

}  // namespace plat::window
