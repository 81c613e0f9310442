// The clipboard as the editor core sees it: plain text in, plain text out.
//
// The key dispatcher calls `set` for copy and cut and `get` for paste, always
// through a `Clipboard&`, so the same editing code runs with the system
// clipboard (nivora_clipboard::SystemClipboard), an in-memory one or none.
// No operation reports an error: a read that fails is none (a paste then
// inserts nothing) and a write that fails leaves the text off the clipboard.
// Used on the UI thread only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nivora_widget_text_editor_core::clipboard {

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // The clipboard's text, or none.
  [[nodiscard]] virtual std::optional<std::string> get() = 0;
  // Puts `text` on the clipboard.
  virtual void set(std::string_view text) = 0;

 protected:
  Clipboard() = default;
  Clipboard(const Clipboard&) = default;
  Clipboard& operator=(const Clipboard&) = default;
};

// Holds nothing: copy and cut are lost and paste inserts nothing.
class NullClipboard final : public Clipboard {
 public:
  [[nodiscard]] std::optional<std::string> get() override { return std::nullopt; }
  void set(std::string_view) override {}
};

// Holds one text in memory, none until the first `set`.
class MemClipboard final : public Clipboard {
 public:
  [[nodiscard]] std::optional<std::string> get() override { return held_; }
  void set(std::string_view text) override { held_ = std::string(text); }

 private:
  std::optional<std::string> held_;
};

}  // namespace nivora_widget_text_editor_core::clipboard
