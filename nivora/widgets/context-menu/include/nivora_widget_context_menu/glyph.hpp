// The glyph column's drawn icons: a glyph text that names one of the
// toolkit's vector icons (nivora_icons::Icon::from_glyph) is shown as that
// icon, in a 15 × 15 px box with stroke width 1.6 in the glyph colour, so the
// symbol looks alike whatever fonts a system has; any other text is shown as
// text.
#pragma once

#include <optional>
#include <string_view>

#include "nivora_compositor/view/view.hpp"
#include "nivora_icons/icon.hpp"
#include "nivora_icons/paint.hpp"
#include "plat/scene/color.hpp"

namespace nivora_widget_context_menu {

inline constexpr float kGlyphIconSide = 15;
inline constexpr float kGlyphIconStroke = 1.6f;

// The icon box for `glyph`, or none when the glyph names no icon.
template <class Msg>
[[nodiscard]] std::optional<nivora_compositor::view::View<Msg>> glyph_icon(std::string_view glyph,
                                                                            plat::scene::Color colour) {
  namespace fg = plat::flexgrid;
  const std::optional<nivora_icons::Icon> icon = nivora_icons::Icon::from_glyph(glyph);
  if (!icon) return std::nullopt;
  return nivora_compositor::view::View<Msg>{}
      .size(fg::px(kGlyphIconSide), fg::px(kGlyphIconSide))
      .shrink(0)
      .child(nivora_icons::icon_view<Msg>(*icon, colour, kGlyphIconStroke));
}

}  // namespace nivora_widget_context_menu
