// What one row of a context menu shows: the colours of its label, shortcut
// and glyph for its state, its glyph column text, and the header text.
#pragma once

#include <string>
#include <string_view>

#include "nivora_widget_context_menu/item.hpp"

namespace nivora_widget_context_menu {

// The colours of one row's label, shortcut and glyph.
struct RowColours {
  Color label;
  Color shortcut;
  Color glyph;
};
[[nodiscard]] RowColours row_colours(const ContextMenuItem& item, bool active, const ContextMenuPalette& palette) noexcept;

// The glyph column's text: "✓" when checked, empty when unchecked, else the
// glyph (empty when absent).
[[nodiscard]] std::string glyph_text(const ContextMenuItem& item);

// The header as shown: the title upper-cased with the full Unicode mappings
// ("straße" → "STRASSE", "é" → "É"); invalid UTF-8 shows as U+FFFD.
[[nodiscard]] std::string header_text(std::string_view title);

}  // namespace nivora_widget_context_menu
