/*
 * Turns a row's state into its colours and glyph text, and upper-cases the title one decoded
 * character at a time.
 */
#include "nivora_widget_context_menu/row.hpp"

#include "plat/base/utf8.hpp"
#include "plat/unicode/properties.hpp"

namespace nivora_widget_context_menu {

RowColours row_colours(const ContextMenuItem& item, bool active, const ContextMenuPalette& p) noexcept {
  const bool checked = item.checked.value_or(false);
  // The order of these tests sets the precedence: disabled beats danger and active, and danger
  // beats active, so an active danger row keeps its danger label and plain shortcut while its
  // glyph still takes the accent.
  if (!item.enabled) return {p.disabled, p.disabled, p.disabled};
  if (item.danger) return {p.danger, p.shortcut, active || checked ? p.accent : p.glyph};
  if (active) return {p.text_active, p.text_active, p.accent};
  return {p.text, p.shortcut, checked ? p.accent : p.glyph};
}

std::string glyph_text(const ContextMenuItem& item) {
  if (item.checked) return *item.checked ? "✓" : "";
  return item.glyph.value_or("");
}

std::string header_text(std::string_view title) {
  // Full mappings: one character may become several ("ß" → "SS", "ﬁ" → "FI").
  std::string out;
  // Only a first guess, since a full mapping can need more bytes than the title has.
  out.reserve(title.size());
  for (std::size_t i = 0; i < title.size();) {
    const plat::base::Decoded d = plat::base::decode_utf8(title, i);
    for (char32_t c : plat::unicode::to_upper(d.code_point)) plat::base::append_utf8(out, c);
    i += d.length;
  }
  return out;
}

}  // namespace nivora_widget_context_menu
