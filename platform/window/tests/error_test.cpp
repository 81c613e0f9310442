#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plat/window/error.hpp"

using plat::window::ClipboardError;
using plat::window::Error;

// The texts reach notices and the end-to-end tests verbatim.
TEST(WindowError, EachKindHasItsText) {
  struct Case {
    Error error;
    std::string text;
  };
  const std::vector<Case> cases = {
      {{Error::Kind::VideoInit, "No available video device"}, "SDL video: No available video device"},
      {{Error::Kind::NoDisplay, "offscreen"},
       "SDL video: no display (the offscreen driver is used only when SDL_VIDEODRIVER names it)"},
      {{Error::Kind::CreateWindow, "Window is too large."}, "SDL window: Window is too large."},
      {{Error::Kind::WaitEvent, "broken"}, "SDL_WaitEvent: broken"},
      {{Error::Kind::LoopExists, {}}, "an event loop was already created in this process"},
      {{Error::Kind::NoUserEventType, {}}, "SDL: no user event type left"},
      {{Error::Kind::FakeIdle, {}}, "fake platform: nothing scheduled and nothing posted"},
  };
  for (const auto& [error, text] : cases) EXPECT_EQ(to_string(error), text);
  EXPECT_EQ(to_string(ClipboardError{{Error::Kind::NoDisplay, "dummy"}}),
            "clipboard: SDL video: no display (the dummy driver is used only when SDL_VIDEODRIVER names it)");
}
