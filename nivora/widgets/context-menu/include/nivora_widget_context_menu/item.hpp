// One row of a context menu, and the colours and shape of the menu.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "nivora_widget_panel/panel.hpp"
#include "plat/scene/color.hpp"

namespace nivora_widget_context_menu {

using Color = plat::scene::Color;

struct ContextMenuItem {
  std::string label;                      // row text, also its accessible label
  std::vector<ContextMenuItem> submenu;   // non-empty: the row opens a submenu
  std::optional<std::string> shortcut;    // key hint at the right end
  std::optional<std::string> glyph;       // symbol of the glyph column when `checked` is absent
  bool enabled = true;                    // a disabled row is muted and reacts to nothing
  bool separator = false;                 // a thin divider; every other field is ignored
  bool danger = false;                    // the label uses the palette's danger colour
  std::optional<bool> checked;            // true "✓", false an empty glyph column, absent `glyph`
};

struct ContextMenuPalette {
  Color hover_bg{};     // enabled row under the pointer
  Color active_bg{};    // enabled row whose index is `active`
  Color text{};         // label of a normal enabled row
  Color text_active{};  // label and shortcut of the active row (unless it is a danger row)
  Color shortcut{};     // shortcut of normal and danger rows
  Color disabled{};     // label, shortcut and glyph of a disabled row
  Color danger{};       // label of an enabled danger row
  Color header{};       // header text
  Color glyph{};        // glyph of a row neither checked nor active
  Color accent{};       // glyph of checked or active rows; accent bar of the active row
  Color panel_bg{};     // outer panel box
  Color separator{};    // separator lines
  Color backdrop{};     // full-window backdrop
  nivora_widget_panel::PanelStyle panel{};  // body of the panel
  double radius = 0;    // corner radius of the outer box; the body uses radius − 1
};

}  // namespace nivora_widget_context_menu
