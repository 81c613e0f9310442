// The SDL handle behind a window, for the other platform layers (the GPU layer
// draws into it). Code above platform/ never includes this header.
#pragma once

#include <SDL2/SDL.h>

#include <memory>

#include "plat/window/toplevel.hpp"

namespace plat::window {

struct Window::Native {
  SDL_Window* window = nullptr;
  std::shared_ptr<VideoGuard> video;
};

// Creates a hidden OpenGL window that is no `Window` (the GPU layer's helper
// that holds its one context). Destroy it with SDL_DestroyWindow.
[[nodiscard]] SDL_Window* create_hidden_gl_window();

}  // namespace plat::window
