// Translation of SDL's events into the project's window events. SDL-side
// internals of platform-window.
#pragma once

#include <SDL2/SDL.h>

#include <utility>
#include <vector>

#include "plat/window/event.hpp"
#include "plat/window/redraw.hpp"

namespace plat::window::sdl {

// Keeps what translation needs between events: the last modifier state per
// window, so that a change is reported once.
struct TranslationState {
  std::vector<std::pair<WindowId, ModifierState>> modifiers;
};

// Appends the window events that `event` stands for (none for events the
// runtime does not use) and records the redraws it implies (exposure, show,
// resize).
void translate(const SDL_Event& event, TranslationState& state, RedrawRequests& redraws,
               std::vector<std::pair<WindowId, WindowEvent>>& out);

}  // namespace plat::window::sdl
