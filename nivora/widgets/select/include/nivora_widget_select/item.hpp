// The options of a select field, what its open list shows, and its colours.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <variant>

#include "nivora_compositor/view/types.hpp"
#include "nivora_widget_badge/badge.hpp"
#include "nivora_widget_panel/panel.hpp"
#include "plat/scene/color.hpp"

namespace nivora_widget_select {

using Color = plat::scene::Color;
using nivora_widget_badge::BadgeKind;
using nivora_widget_badge::SelectBadge;

struct SelectItem {
  std::string label;                        // option text, also its accessible label
  std::optional<std::string> secondary;     // smaller second line; makes the row taller
  std::optional<std::string> glyph;         // gutter symbol when there is no image
  std::optional<SelectBadge> badge;         // at the row's right end
  std::optional<nivora_compositor::view::ImageBrush> image;  // gutter picture
  bool enabled = true;                      // a disabled option is muted and not clickable
};

// What the open list shows: a loading row, an error row, or the options
// (borrowed from the caller for the duration of the build).
struct SelectStatus {
  struct Loading {};
  struct Error {
    std::string message;
  };
  struct Ready {
    std::span<const SelectItem> items;
  };
  std::variant<Loading, Error, Ready> value;
};

struct SelectPalette {
  Color field{};          // closed trigger and search line
  Color field_open{};     // open trigger; the trigger's hover fill
  Color status_bg{};      // loading, empty and error rows
  Color option_hover{};   // enabled option under the pointer; retry button
  Color option_active{};  // active enabled option; retry button under the pointer
  Color text{};           // option, trigger, search and retry texts
  Color text_active{};    // label of the active option
  Color muted{};          // disabled labels, secondary lines, gutter glyphs, arrow, status rows, search symbol
  Color placeholder{};    // trigger and search placeholders
  Color error{};          // error symbol and message
  Color accent{};         // check mark, accent bar, gutter glyph of the active option
  Color panel_bg{};       // panel box; border of the closed trigger
  Color border_open{};    // border of the open trigger
  Color backdrop{};       // full-window backdrop
  nivora_widget_panel::PanelStyle panel{};  // body of the panel
  double radius = 0;      // corner radius of the panel box; the body uses max(radius − 1, 0)
};

}  // namespace nivora_widget_select
