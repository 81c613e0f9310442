/*
 * Reads and writes the clipboard's text through SDL. `open` acquires the video guard and records
 * the calling thread; `text` and `set_text` both check that thread and the video subsystem before
 * they touch SDL. Text crosses to and from SDL as NUL-terminated strings.
 */
#include "plat/window/clipboard.hpp"

#include <SDL2/SDL.h>

#include <memory>

#include "plat/base/invariant.hpp"
#include "plat/base/utf8.hpp"
#include "plat/window/toplevel.hpp"

namespace plat::window {
namespace {

struct SdlFree {
  void operator()(char* text) const noexcept { SDL_free(text); }
};

}  // namespace

Clipboard::Clipboard(std::shared_ptr<VideoGuard> video, std::thread::id owner)
    : video_(std::move(video)), owner_(owner) {}

std::expected<Clipboard, ClipboardError> Clipboard::open() {
  auto video = VideoGuard::acquire();
  if (!video) return std::unexpected(ClipboardError{video.error()});
  return Clipboard(*std::move(video), std::this_thread::get_id());
}

void Clipboard::require_owner_thread() const {
  INVARIANT(std::this_thread::get_id() == owner_, "clipboard used off the thread that opened it");
  INVARIANT(SDL_WasInit(SDL_INIT_VIDEO) != 0, "video subsystem up while a clipboard handle lives");
}

std::optional<std::string> Clipboard::text() const {
  require_owner_thread();
  // SDL answers a failed read, a clipboard without text and an empty one
  // alike: with an empty string it allocated.
  const std::unique_ptr<char, SdlFree> raw(SDL_GetClipboardText());
  if (raw == nullptr || *raw == '\0') return std::nullopt;
  std::string text(raw.get());
  // Bytes that are not UTF-8 are reported as no text, not repaired.
  if (!base::is_valid_utf8(text)) return std::nullopt;
  return text;
}

bool Clipboard::set_text(std::string_view text) const {
  require_owner_thread();
  // SDL reads up to the first NUL, so "a\0b" would be stored as "a"; such text is refused and the
  // clipboard stays as it was.
  if (text.find('\0') != std::string_view::npos) return false;
  // A view need not end in NUL; the copy adds the terminator.
  const std::string copy(text);
  return SDL_SetClipboardText(copy.c_str()) == 0;
}

}  // namespace plat::window
