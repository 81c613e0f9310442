// Drawing icons: paint_icon strokes one icon into a vector scene, icon_view
// makes a view node that does so in its own rectangle.
//
// An icon fills the largest square centred in the rectangle: the grid is
// scaled by side / 24, so the line drawn is stroke_width × side / 24 pixels
// wide (stroke 2 at 48 px gives 4 px lines). Strokes use round joins and caps,
// miter limit 4, no dashes, a solid brush, and no clip: a stroke may reach
// half its width beyond the icon square.
//
// Bad rectangles draw nothing and never put a non-finite number into the
// scene: a side (the smaller of width and height; where exactly one of them
// is NaN, the other) that is not finite or not above 0, and a position or
// offset that is not finite. On an axis whose length is NaN the icon square
// starts at the rectangle's edge.
//
// UI thread (the thread that owns the scene); nothing is cached between calls.
#pragma once

#include <utility>

#include "nivora_compositor/view/view.hpp"
#include "nivora_icons/icon.hpp"
#include "nivora_layout/computed_layout.hpp"
#include "plat/flexgrid/style.hpp"
#include "plat/scene/color.hpp"
#include "plat/scene/recording.hpp"

namespace nivora_icons {

// Strokes `icon` into `scene`, fitted to `rect` (logical pixels), in
// `colour` with lines `stroke_width` grid units wide.
void paint_icon(plat::scene::Scene& scene, const nivora_layout::Rect& rect, Icon icon, plat::scene::Color colour,
                float stroke_width);

// A node 100 % wide and 100 % high of its parent whose painter draws `icon`
// with paint_icon in the node's rectangle. Nothing else is set: no handler,
// role, label, background or children; the caller's parent gives size and
// place. The painter holds the icon, colour and width by value.
template <class Msg>
[[nodiscard]] nivora_compositor::view::View<Msg> icon_view(Icon icon, plat::scene::Color colour,
                                                          float stroke_width) {
  return nivora_compositor::view::View<Msg>{}
      .size(plat::flexgrid::percent(100), plat::flexgrid::percent(100))
      .paint_with([icon, colour, stroke_width](plat::scene::Scene& scene, nivora_text::Typesetter&, float x, float y,
                                               float w, float h) {
        paint_icon(scene, nivora_layout::Rect{x, y, w, h}, icon, colour, stroke_width);
      });
}

}  // namespace nivora_icons
