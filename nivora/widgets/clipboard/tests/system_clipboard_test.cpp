#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "nivora_clipboard/nivora_clipboard.hpp"

namespace {

using nivora_clipboard::SystemClipboard;
using nivora_widget_text_editor_core::clipboard::Clipboard;

bool set_in_env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// A display or a video driver named outright gives the adapter a handle; with
// neither, SDL would fall back to an invisible driver, which is refused.
bool platform_clipboard_expected() { return set_in_env("DISPLAY") || set_in_env("SDL_VIDEODRIVER"); }

TEST(SystemClipboard, ReadsWhatWasSetOrNoneWithoutAPlatformClipboard) {
  SystemClipboard system;
  Clipboard& clipboard = system;  // the editor reaches it only through the interface
  clipboard.set("línea 1\nlínea 2 · ✓");
  if (platform_clipboard_expected()) {
    EXPECT_EQ(clipboard.get(), "línea 1\nlínea 2 · ✓");
    EXPECT_EQ(clipboard.get(), "línea 1\nlínea 2 · ✓") << "a read leaves the text in place";
  } else {
    EXPECT_EQ(clipboard.get(), std::nullopt);
  }
}

TEST(SystemClipboard, EmptyTextReadsAsNone) {
  SystemClipboard clipboard;
  clipboard.set("algo");
  clipboard.set("");
  EXPECT_EQ(clipboard.get(), std::nullopt);
}

TEST(SystemClipboard, CopiesReachTheSameClipboard) {
  SystemClipboard first;
  SystemClipboard second = first;
  first.set("uno");
  SystemClipboard third;
  third.set("dos");
  const std::optional<std::string> expected =
      platform_clipboard_expected() ? std::optional<std::string>("dos") : std::nullopt;
  EXPECT_EQ(first.get(), expected);
  EXPECT_EQ(second.get(), expected);
}

}  // namespace
