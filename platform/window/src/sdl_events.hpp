// Translation of SDL's events into the project's window events. SDL-side
// internals of platform-window.
#pragma once

#include <SDL2/SDL.h>

#include <string_view>
#include <utility>
#include <vector>

#include "plat/window/event.hpp"
#include "plat/window/redraw.hpp"

namespace plat::window::sdl {

// A key held down: the logical key its press was given, which its release
// reports again.
struct HeldKey {
  WindowId window = 0;
  SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN;
  LogicalKey key;
};

// Where the input method's composition stands. An input method clears its
// pre-edit right before committing it, so a cleared composition still waits
// for its commit.
enum class Composition : std::uint8_t { Idle, Editing, Cleared };

// Keeps what translation needs between events: the last modifier state per
// window, so that a change is reported once, and the keys held down.
struct TranslationState {
  std::vector<std::pair<WindowId, ModifierState>> modifiers;
  std::vector<HeldKey> held;
  Composition composition = Composition::Idle;
};

// The event type that tells the loop text input was started or stopped on a
// window (data1 = 1 for started), so that the input method's Enabled and
// Disabled events reach the window like the others.
[[nodiscard]] Uint32 ime_state_event_type();
// Queues that notice for `id`.
void post_ime_state(WindowId id, bool enabled);

// The byte offset of character `chars` into UTF-8 `text` (its length when
// the text is shorter).
[[nodiscard]] std::size_t byte_offset(std::string_view text, std::size_t chars);

// Appends the window events that `event` stands for (none for events the
// runtime does not use) and records the redraws it implies (exposure, show,
// resize).
void translate(const SDL_Event& event, TranslationState& state, RedrawRequests& redraws,
               std::vector<std::pair<WindowId, WindowEvent>>& out);

}  // namespace plat::window::sdl
