/*
 * Turns a text input's state into what is drawn. shown_for picks the text, colour and caret data,
 * and caret_painter wraps caret data in a painter that keeps its own copy. Caret and selection
 * positions are measured at paint time, with the typesetter and box the painter is called with.
 * Data also flows back: each caret paint stores the box width through a pointer shared with the
 * input state.
 */
#include "nivora_widget_text_input/view.hpp"

#include <algorithm>
#include <cmath>

#include "nivora_widget_text_input/measure.hpp"
#include "plat/geom/rect.hpp"
#include "plat/geom/shapes.hpp"
#include "plat/scene/recording.hpp"
#include "prefix.hpp"

namespace nivora_widget_text_input {
using detail::char_count;

namespace {

void fill_rect(plat::scene::Scene& scene, Color colour, double x0, double y0, double x1, double y1) {
  scene.fill(plat::scene::FillRule::NonZero, plat::geom::Affine::identity(), colour, std::nullopt,
             plat::geom::Rect{x0, y0, x1, y1});
}

}  // namespace

// Darker backgrounds get a stronger highlight: black gives 0.16 and white 0.06, so components
// within 0..1 stay under the 0.18 cap. A NaN component ends at 0.18, since fmin returns its other
// argument.
float relief_strength(Color background) {
  const float l = 0.2126F * background.r + 0.7152F * background.g + 0.0722F * background.b;
  return std::fmin((1.0F - l) * 0.1F + 0.06F, 0.18F);
}

nivora_compositor::view::PainterFn relief_painter(float radius, float strength) {
  return nivora_compositor::view::PainterFn(
      [radius, strength](plat::scene::Scene& scene, nivora_text::Typesetter&, float x, float y, float w, float h) {
        // Written as negated comparisons so that a NaN size is turned away too.
        if (!(w > 0.0F) || !(h > 0.0F)) return;
        const plat::geom::Rect rect{x, y, double{x} + w, double{y} + h};
        // The radius stops at half the shorter side: 20 on a 100 by 24 box becomes 12.
        const double r = std::fmin(std::fabs(radius), std::fmin(w, h) / 2.0);
        const plat::scene::Gradient gradient{
            plat::scene::LinearGradient{{x, y}, {x, double{y} + h}},
            plat::scene::Extend::Pad,
            {{0.0F, Color{1, 1, 1, strength}, plat::scene::ColorSpace::Srgb},
             {0.5F, Color{1, 1, 1, 0}, plat::scene::ColorSpace::Srgb},
             {1.0F, Color{0, 0, 0, 20.0F / 255.0F}, plat::scene::ColorSpace::Srgb}}};
        scene.fill(plat::scene::FillRule::NonZero, plat::geom::Affine::identity(), gradient, std::nullopt,
                   plat::geom::RoundedRect::uniform(rect, r));
      });
}

// Stores the width before any early return, so a box too narrow for a caret still reports its
// size.
void paint_caret(plat::scene::Scene& scene, nivora_text::Typesetter& typesetter, const CaretPaint& paint, float x,
                 float y, float w, float h) {
  *paint.box_width = w;
  const float left = x + 10.0F;
  const float right = x + w - 10.0F;
  // A row too narrow for the text area (or a width that is not a number) has
  // no room for a caret: clamping with crossed bounds would draw it outside.
  if (!(right >= left) || !std::isfinite(h)) return;
  // Where the text's first character falls once scrolled. With x 0, scroll 30 and 90 px of text
  // before the caret, origin is -20 and the caret lands at 70.
  const float origin = left - paint.scroll;
  const float cy = y + h / 2.0F;
  const auto width_of = [&](std::size_t k) {
    return detail::prefix_with([&](std::string_view t) { return ancho_con_ts(typesetter, t); }, paint.shown, k);
  };
  const auto [start, end] = paint.selection;
  if (start < end) {
    const float x0 = std::clamp(origin + width_of(start), left, right);
    const float x1 = std::clamp(origin + width_of(end), left, right);
    // A selection scrolled wholly out of view has both ends clamped to the same edge, and nothing
    // is filled.
    if (x1 > x0) fill_rect(scene, paint.selection_colour, x0, cy - 8.0, x1, cy + 8.0);
  }
  // Drawn after the selection so the caret stays on top of it.
  if (paint.show_caret) {
    const float cx = std::clamp(origin + width_of(paint.caret), left, right);
    fill_rect(scene, paint.caret_colour, cx, cy - 8.0, cx + 1.5, cy + 8.0);
  }
}

nivora_compositor::view::PainterFn caret_painter(CaretPaint paint) {
  return nivora_compositor::view::PainterFn(
      [paint = std::move(paint)](plat::scene::Scene& scene, nivora_text::Typesetter& typesetter, float x, float y,
                                 float w, float h) { paint_caret(scene, typesetter, paint, x, y, w, h); });
}

namespace detail {

Shown shown_for(const TextInputState& state, std::string_view placeholder, bool focused,
                const TextInputPalette& palette) {
  Shown out;
  out.focused = focused;
  // Only the parts of a long text the box can show are laid out; positions
  // below count from the start of the part the caret is measured in.
  TextInputState::Partes partes = state.partes_visibles(!focused);
  const bool empty = state.is_empty();
  out.text = empty ? std::string(placeholder) : std::move(partes.glifos.texto);
  if (!empty) out.bidi_levels = std::move(partes.niveles);
  out.desplazamiento = empty ? 0.0F : partes.desplazamiento;
  out.colour = empty ? palette.placeholder : palette.text_color;
  if (!focused) return out;
  const TextInputState::Tramo& tramo = partes.logico;
  // Counted here because the text tramo refers to is moved out further down.
  const std::size_t chars = char_count(tramo.texto);
  const auto& editor = state.editor;
  // Turns a column of the whole line into one within the stretch, clamped to its ends: with desde
  // 100 and 40 characters, 90 gives 0, 120 gives 20 and 200 gives 40.
  const auto en_tramo = [&](std::size_t i) { return std::min(i > tramo.desde ? i - tramo.desde : 0, chars); };
  out.caret.box_width = state.box_width;
  out.caret.caret = en_tramo(editor.cursor.caret.column);
  const auto [from, to] = editor.cursor.selection_range(editor.buffer);
  out.caret.selection = {en_tramo(from), en_tramo(to)};
  out.caret.scroll = partes.scroll;
  // The caret is measured in the logical text, not in out.text, which may hold the placeholder.
  out.caret.shown = std::move(partes.logico.texto);
  out.caret.selection_colour = palette.selection.with_alpha(0.4F);
  out.caret.caret_colour = palette.caret_color;
  out.caret.show_caret = palette.show_caret;
  return out;
}

}  // namespace detail
}  // namespace nivora_widget_text_input
