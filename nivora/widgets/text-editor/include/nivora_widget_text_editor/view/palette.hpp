// The default colours of an editor view, and the alpha scaling views use to
// fade them.
#pragma once

#include "plat/scene/color.hpp"

namespace nivora_widget_text_editor::view {

using Color = plat::scene::Color;

// Fourteen colours, in this order; components are the 8-bit values / 255. A
// default-constructed palette is the default one.
struct EditorPalette {
  Color fondo = Color::from_rgba8(16, 20, 28);               // text area background
  Color fondo_linea_actual = Color::from_rgba8(22, 26, 36);  // the caret's line
  Color seleccion = Color::from_rgba8(58, 78, 128);
  Color fondo_margen = Color::from_rgba8(18, 22, 30);        // gutter background
  Color texto = Color::from_rgba8(214, 222, 232);
  Color numero_linea = Color::from_rgba8(140, 152, 170);
  Color numero_linea_actual = Color::from_rgba8(214, 222, 232);
  Color caret = Color::from_rgba8(110, 140, 220);
  Color guia_sangria = Color::from_rgba8(54, 64, 86);        // indentation guides
  Color pareja_corchete = Color::from_rgba8(54, 64, 86);     // box around matching brackets
  // Diagnostics by severity (0 to 3).
  Color error = Color::from_rgba8(220, 110, 110);
  Color aviso = Color::from_rgba8(229, 192, 123);
  Color informacion = Color::from_rgba8(97, 175, 239);
  Color pista = Color::from_rgba8(140, 152, 170);

  friend bool operator==(const EditorPalette&, const EditorPalette&) = default;
};

// The colour with its alpha scaled by `factor` clamped to [0, 1] (NaN counts
// as 0), computed on 8-bit components: each component is rounded to 8 bits,
// the new alpha is factor × (8-bit alpha) truncated, and all four come back
// divided by 255. Opaque white at 0.5 gives alpha 127/255.
[[nodiscard]] Color with_alpha(Color colour, float factor);

}  // namespace nivora_widget_text_editor::view
