// The notice banner: a one-line strip, as wide as its parent and 30 px high,
// that tells the user something in one of four tones. A coloured stripe on
// the left, the text in the tone's accent colour on the tone's background.
// Role Alert, labelled with the text; it reacts to nothing.
#pragma once

#include <cstdint>
#include <string_view>

#include "nivora_compositor/view/view.hpp"
#include "plat/scene/color.hpp"

namespace nivora_widget_banner {

using Color = plat::scene::Color;
using nivora_compositor::view::View;

enum class BannerKind : std::uint8_t {
  Info = 0,     // accent 192, 208, 224 on 29, 42, 58
  Success = 1,  // accent 192, 224, 160 on 45, 58, 42
  Warning = 2,  // accent 240, 224, 160 on 74, 58, 26
  Error = 3,    // accent 255, 208, 208 on 74, 32, 32
};

// Colour of the text and the stripe.
[[nodiscard]] Color banner_accent(BannerKind kind) noexcept;
[[nodiscard]] Color banner_background(BannerKind kind) noexcept;

template <class Msg>
[[nodiscard]] View<Msg> banner_view(BannerKind kind, std::string_view text) {
  namespace fg = plat::flexgrid;
  const Color accent = banner_accent(kind);
  View<Msg> stripe = View<Msg>{}.size(fg::px(3), fg::percent(100)).shrink(0).background(accent);
  // The text sits in a padded box: the painter draws a text node's text at
  // the node's corner, so the padding belongs to the box around it.
  View<Msg> body = View<Msg>{}
                       .row()
                       .size(fg::percent(100), fg::percent(100))
                       .padding(6, 12, 6, 12)
                       .align_items(fg::AlignItems::Center)
                       .child(View<Msg>{}
                                  .text_aligned(text, 11, accent, nivora_compositor::view::TextAlign::Start)
                                  .grow(1)
                                  .shrink(1));
  return View<Msg>{}
      .row()
      .size(fg::percent(100), fg::px(30))
      .align_items(fg::AlignItems::Center)
      .background(banner_background(kind))
      .radius(3)
      .clip()
      .role(nivora_compositor::view::SemanticRole::Alert)
      .aria_label(text)
      .children(std::move(stripe), std::move(body));
}

}  // namespace nivora_widget_banner
