#include "nivora_clipboard/system_clipboard.hpp"

namespace nivora_clipboard {

SystemClipboard::SystemClipboard() {
  auto opened = plat::window::Clipboard::open();
  if (opened) handle_ = *std::move(opened);
}

std::optional<std::string> SystemClipboard::get() {
  if (!handle_) return std::nullopt;
  return handle_->text();
}

void SystemClipboard::set(std::string_view text) {
  if (!handle_) return;
  // A write the platform refuses leaves the text off the clipboard; the
  // editor has nothing better to do with it.
  (void)handle_->set_text(text);
}

}  // namespace nivora_clipboard
