// The system clipboard's plain text, through the windowing library.
//
// `Clipboard::open` brings the video subsystem up the way windows do (a silent
// fallback to SDL's offscreen or dummy driver is refused unless
// SDL_VIDEODRIVER names it) and fails with the video error when that is not
// possible.
// A handle is cheap to copy; every copy reaches the same system clipboard.
//
// Reading gives none when the clipboard holds no text, holds the empty text,
// holds bytes that are not UTF-8, or cannot be read at all: the windowing
// library reports all of these the same way. Writing reports whether the
// platform took the text; a text holding a NUL character cannot be handed to
// the platform and is refused.
//
// Threads: the handle is used only on the thread that opened it (the UI
// thread); the windowing library serves other programs' requests for our
// clipboard text while that thread pumps its events. Using a handle on another
// thread stops the program.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "plat/window/error.hpp"

namespace plat::window {

class VideoGuard;

class Clipboard {
 public:
  [[nodiscard]] static std::expected<Clipboard, ClipboardError> open();

  // The clipboard's plain text, or none (see above).
  [[nodiscard]] std::optional<std::string> text() const;
  // Replaces the clipboard's content by `text`; false when the platform
  // refused it.
  [[nodiscard]] bool set_text(std::string_view text) const;

 private:
  Clipboard(std::shared_ptr<VideoGuard> video, std::thread::id owner);
  void require_owner_thread() const;

  std::shared_ptr<VideoGuard> video_;
  std::thread::id owner_;
};

}  // namespace plat::window
