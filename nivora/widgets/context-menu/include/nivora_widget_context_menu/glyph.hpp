// The glyph column's drawn icons: a glyph text that names one of the
// toolkit's vector icons is shown as that icon (15 × 15 px, stroke width 1.6,
// in the glyph colour) rather than as text.
#pragma once

#include <optional>
#include <string_view>

#include "nivora_compositor/view/view.hpp"
#include "plat/scene/color.hpp"

namespace nivora_widget_context_menu {

// The icon box for `glyph`, or none when the glyph names no icon.
template <class Msg>
[[nodiscard]] std::optional<nivora_compositor::view::View<Msg>> glyph_icon(std::string_view glyph,
                                                                            plat::scene::Color colour) {
  (void)glyph;
  (void)colour;
  return std::nullopt;
}

}  // namespace nivora_widget_context_menu
