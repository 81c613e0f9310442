// Drawing laid-out text into a vector scene: every glyph run with its face
// (shared with the scene, never copied per draw), size and brush, plus its
// underline and strikethrough rectangles from the face's metrics. Drawing only
// reads the layout and cannot fail.
#pragma once
#include "nivora_text/measure.hpp"
#include "nivora_text/typesetter.hpp"
#include "plat/geom/affine.hpp"
#include "plat/scene/brush.hpp"
#include "plat/scene/recording.hpp"

namespace nivora_text {

// Draws the block: its layout translated to `origin`, filled with `colour`.
void draw_block(plat::scene::Scene& scene, Typesetter& typesetter, const TextBlock& block);

// A plain layout in one colour, translated by (x, y) or under a transform.
void draw_layout(plat::scene::Scene& scene, const Layout& layout, Color colour, double x, double y);
void draw_layout_xf(plat::scene::Scene& scene, const Layout& layout, Color colour, const plat::geom::Affine& transform);
// A plain layout with any brush under a transform.
void draw_layout_brush_xf(plat::scene::Scene& scene, const Layout& layout, const plat::scene::Brush& brush,
                          const plat::geom::Affine& transform);

// A rich layout, each run (glyphs and decorations) in its own `RunBrush`
// colour; a run without one is drawn opaque black.
void draw_layout_runs(plat::scene::Scene& scene, const Layout& layout, double x, double y);
void draw_layout_runs_xf(plat::scene::Scene& scene, const Layout& layout, const plat::geom::Affine& transform);

// The scene's font handle for a face: one per face for the whole process.
[[nodiscard]] plat::scene::FontData scene_font(const plat::fonts::FaceRef& face);

}  // namespace nivora_text
