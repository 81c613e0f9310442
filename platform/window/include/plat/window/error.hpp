// Why the windowing library could not do what was asked: a kind and, where
// the platform gave one, its own text. `to_string` is the one-line text that
// notices and logs print.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

namespace plat::window {

struct Error {
  enum class Kind : std::uint8_t {
    // SDL's video subsystem did not start; `detail` is SDL's reason.
    // "SDL video: <detail>"
    VideoInit,
    // Only SDL's offscreen or dummy driver was found and SDL_VIDEODRIVER did
    // not name it; `detail` is the driver's name.
    // "SDL video: no display (the <detail> driver is used only when SDL_VIDEODRIVER names it)"
    NoDisplay,
    // SDL did not make the window; `detail` is SDL's reason.
    // "SDL window: <detail>"
    CreateWindow,
    // Waiting for the next event failed; `detail` is SDL's reason.
    // "SDL_WaitEvent: <detail>"
    WaitEvent,
    // A second SDL event loop in one process.
    // "an event loop was already created in this process"
    LoopExists,
    // SDL had no custom event type left for the loop's wake-ups.
    // "SDL: no user event type left"
    NoUserEventType,
    // The fake platform would sleep forever: no step, no post, no redraw.
    // "fake platform: nothing scheduled and nothing posted"
    FakeIdle,
  };
  Kind kind = Kind::VideoInit;
  std::string detail;  // see the kinds above; empty for the others
  friend bool operator==(const Error&, const Error&) = default;
};
[[nodiscard]] std::string to_string(const Error& error);
std::ostream& operator<<(std::ostream& out, const Error& error);

// Why `Clipboard::open` failed: the video subsystem it needs.
// "clipboard: " + to_string(video)
struct ClipboardError {
  Error video;
  friend bool operator==(const ClipboardError&, const ClipboardError&) = default;
};
[[nodiscard]] std::string to_string(const ClipboardError& error);
std::ostream& operator<<(std::ostream& out, const ClipboardError& error);

}  // namespace plat::window
