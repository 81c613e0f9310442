// The system's plain-text clipboard behind the editor core's Clipboard.
//
// `SystemClipboard` opens the platform clipboard once, when it is made; when
// that fails (no display, no video driver) it holds no handle and behaves as
// an empty clipboard that ignores writes, and no error is reported. `get`
// gives none when the clipboard holds no text, only the empty text, or bytes
// that are not UTF-8; a failed write is ignored. Copies share the one system
// clipboard. Make, use and drop it on the UI thread only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "nivora_widget_text_editor_core/clipboard.hpp"
#include "plat/window/clipboard.hpp"

namespace nivora_clipboard {

class SystemClipboard final : public nivora_widget_text_editor_core::clipboard::Clipboard {
 public:
  SystemClipboard();
  SystemClipboard(const SystemClipboard&) = default;
  SystemClipboard& operator=(const SystemClipboard&) = default;

  [[nodiscard]] std::optional<std::string> get() override;
  void set(std::string_view text) override;

 private:
  std::optional<plat::window::Clipboard> handle_;
};

}  // namespace nivora_clipboard
