// Colours and measures of a scroll bar. The three numbers are carried for the
// scroll view that draws the bar; nothing in this library reads them.
#pragma once

#include "plat/scene/color.hpp"

namespace nivora_widget_scroll {

struct ScrollPalette {
  plat::scene::Color track = plat::scene::Color::from_rgba8(18, 22, 30);
  plat::scene::Color thumb = plat::scene::Color::from_rgba8(46, 54, 70);
  plat::scene::Color thumb_active = plat::scene::Color::from_rgba8(110, 140, 220);
  float bar_width = 10.0f;
  float min_thumb = 48.0f;
  float idle_alpha = 0.55f;

  // The defaults above.
  [[nodiscard]] static ScrollPalette by_default() noexcept { return {}; }
  friend bool operator==(const ScrollPalette&, const ScrollPalette&) = default;
};

}  // namespace nivora_widget_scroll
