/*
 * Checks what two clipboards answer after a text is set: one gives back the latest text, the other
 * stays empty.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "nivora_widget_text_editor_core/clipboard.hpp"

namespace {

using namespace nivora_widget_text_editor_core::clipboard;

TEST(Clipboard, MemoryClipboardHoldsTheLastTextSet) {
  MemClipboard memory;
  // Both tests call through the base reference, so the answers depend on dispatch from Clipboard.
  Clipboard& clipboard = memory;
  EXPECT_EQ(clipboard.get(), std::nullopt) << "nothing before the first set";
  clipboard.set("ab");
  EXPECT_EQ(clipboard.get(), "ab");
  EXPECT_EQ(clipboard.get(), "ab") << "reading does not take the text away";
  clipboard.set("");
  EXPECT_EQ(clipboard.get(), "") << "the empty text is a text";
}

TEST(Clipboard, NullClipboardNeverHoldsAnything) {
  NullClipboard none;
  Clipboard& clipboard = none;
  clipboard.set("ab");
  EXPECT_EQ(clipboard.get(), std::nullopt);
}

}  // namespace
