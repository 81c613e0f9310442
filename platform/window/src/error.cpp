/*
 * Turns window and clipboard errors into readable messages; the stream operators print what
 * to_string returns, and a clipboard error puts its own prefix before the full message of the
 * video error it holds.
 */
#include "plat/window/error.hpp"

#include <ostream>

namespace plat::window {

std::string to_string(const Error& error) {
  switch (error.kind) {
    case Error::Kind::VideoInit: return "SDL video: " + error.detail;
    case Error::Kind::NoDisplay:
      return "SDL video: no display (the " + error.detail + " driver is used only when SDL_VIDEODRIVER names it)";
    case Error::Kind::CreateWindow: return "SDL window: " + error.detail;
    case Error::Kind::WaitEvent: return "SDL_WaitEvent: " + error.detail;
    case Error::Kind::LoopExists: return "an event loop was already created in this process";
    case Error::Kind::NoUserEventType: return "SDL: no user event type left";
    case Error::Kind::FakeIdle: return "fake platform: nothing scheduled and nothing posted";
  }
  // Reached only when kind matches none of the cases above, which have no default; the bare detail
  // is then the whole message.
  return error.detail;
}

std::ostream& operator<<(std::ostream& out, const Error& error) { return out << to_string(error); }

std::string to_string(const ClipboardError& error) { return "clipboard: " + to_string(error.video); }

std::ostream& operator<<(std::ostream& out, const ClipboardError& error) { return out << to_string(error); }

}  // namespace plat::window
