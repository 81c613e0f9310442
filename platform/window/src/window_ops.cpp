#include <SDL2/SDL.h>

#include "plat/window/native.hpp"
#include "sdl_events.hpp"
#include "plat/window/redraw.hpp"
#include "plat/window/toplevel.hpp"

namespace plat::window {

void Window::request_redraw() {
  if (auto requests = redraws_.lock()) requests->request(id());
}

void Window::attach_redraw_requests(std::weak_ptr<RedrawRequests> requests) { redraws_ = std::move(requests); }

bool Window::visible() const { return (SDL_GetWindowFlags(native_->window) & SDL_WINDOW_SHOWN) != 0; }

void Window::set_minimized(bool minimized) {
  if (minimized) SDL_MinimizeWindow(native_->window);
  else SDL_RestoreWindow(native_->window);
}

void Window::set_fullscreen(bool fullscreen) {
  SDL_SetWindowFullscreen(native_->window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void Window::focus_window() { SDL_RaiseWindow(native_->window); }

void Window::set_ime_allowed(bool allowed) {
  // SDL's text input is process-wide: it follows the focused window.
  if (allowed) SDL_StartTextInput();
  else SDL_StopTextInput();
  sdl::post_ime_state(id(), allowed);
}

}  // namespace plat::window
