// The painted body of the widget set's pop-up panels (the context menu and
// its submenu, the open list of the select field): a rounded rectangle filled
// with a soft vertical gradient around one base colour, and an optional
// one-pixel highlight line along the top edge.
//
// `PanelStyle` is a plain value; the painter returned by
// `panel_signature_painter` keeps its own copy, so it never refers to the
// caller's palette. Painting never fails: an empty or non-finite rectangle
// draws nothing, a radius larger than half the shorter side draws a pill, a
// lift that is not finite counts as 0, and a NaN radius or strength draws no
// highlight line. Stateless; painters run on the UI thread.
#pragma once

#include "nivora_compositor/view/handlers.hpp"
#include "plat/scene/color.hpp"

namespace plat::scene {
class Scene;
}

namespace nivora_widget_panel {

using Color = plat::scene::Color;

struct PanelStyle {
  Color base{};                   // base fill
  Color highlight{};              // top highlight line
  double radius = 0;              // corner radius of the body, logical px
  float highlight_strength = 0;   // multiplies the highlight's alpha; ≤ 0 turns the line off
  float lift = 0;                 // added to (top) and taken from (bottom) the base's red, green and blue

  // `base` with `lift` added to red, green and blue, each clamped to 0..1.
  [[nodiscard]] Color bg_top() const noexcept;
  // `base` with `lift` taken from red, green and blue, each clamped to 0..1.
  [[nodiscard]] Color bg_bot() const noexcept;

  friend bool operator==(const PanelStyle&, const PanelStyle&) = default;
};

// Draws the panel surface of `style` into the rectangle (x, y, w, h).
void paint_panel(plat::scene::Scene& scene, const PanelStyle& style, float x, float y, float w, float h);

// The painter for View::paint_with that draws the surface into the node's
// rectangle.
[[nodiscard]] nivora_compositor::view::PainterFn panel_signature_painter(PanelStyle style);

}  // namespace nivora_widget_panel
