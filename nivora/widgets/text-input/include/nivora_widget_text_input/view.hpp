// The view of a single-line text input: a rounded box whose padding ring is
// the border, an inner row with the text (or a placeholder), and, while
// focused, the selection band and the caret painted on the over layer with a
// horizontal scroll that keeps the caret in view.
//
// Stateless: focus comes from the caller, and the one value written back is
// the inner row's width, into the state's shared `box_width` cell, by the
// painter (the next build's scroll and click mapping read it). Presses,
// drags and secondary clicks come back as `TextInputEvent`s through the
// caller's `on_event`. The box is 100 % of the available width and 34 px
// high; an inner row narrower than 20 px shows no caret or band.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "nivora_compositor/view/handlers.hpp"
#include "nivora_compositor/view/shared_fn.hpp"
#include "nivora_compositor/view/view.hpp"
#include "nivora_widget_text_input/state.hpp"
#include "plat/scene/color.hpp"

namespace nivora_widget_text_input {

using Color = plat::scene::Color;
using nivora_compositor::view::SharedFn;
using nivora_compositor::view::View;

[[nodiscard]] constexpr Color rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return Color{r / 255.0F, g / 255.0F, b / 255.0F, 1.0F};
}

struct TextInputPalette {
  Color bg = rgb(16, 20, 28);
  Color bg_focus = rgb(20, 26, 38);
  Color border = rgb(46, 54, 70);
  Color border_focus = rgb(110, 140, 220);
  Color text_color = rgb(214, 222, 232);
  Color placeholder = rgb(95, 105, 122);
  Color caret_color = rgb(214, 222, 232);
  Color selection = rgb(58, 78, 128);  // drawn at alpha 0.4
  double shadow_blur = 4.0;
  std::uint8_t shadow_alpha = 44;
  double shadow_dy = 1.5;
  float radius = 8.0F;
  bool show_caret = true;
  bool raised = true;
};

// What the over-layer painter draws, captured when the view is built.
struct CaretPaint {
  std::shared_ptr<float> box_width;
  std::string shown;
  std::size_t caret = 0;                             // characters before the caret
  std::pair<std::size_t, std::size_t> selection{};  // character indices, start <= end
  float scroll = 0;
  Color selection_colour{};
  Color caret_colour{};
  bool show_caret = true;
};

// The relief gradient of the inner row: white at alpha `strength` at the top,
// clear in the middle, black at 20/255 at the bottom.
[[nodiscard]] nivora_compositor::view::PainterFn relief_painter(float radius, float strength);
// Stores the row's width, then draws the selection band and the caret.
[[nodiscard]] nivora_compositor::view::PainterFn caret_painter(CaretPaint paint);
void paint_caret(plat::scene::Scene& scene, nivora_text::Typesetter& typesetter, const CaretPaint& paint, float x,
                 float y, float w, float h);
// The relief strength for an inner background: min((1 − L) × 0.1 + 0.06, 0.18).
[[nodiscard]] float relief_strength(Color background);

namespace detail {
// What the view shows and where, for one build.
struct Shown {
  std::string text;
  nivora_text::GivenBidiLevels bidi_levels;  // those of the whole line, for a part of it
  float desplazamiento = 0;  // how far the text's layout moves left (right when negative)
  Color colour;
  CaretPaint caret;
  bool focused = false;
};
[[nodiscard]] Shown shown_for(const TextInputState& state, std::string_view placeholder, bool focused,
                              const TextInputPalette& palette);
}  // namespace detail

template <class Msg>
[[nodiscard]] View<Msg> text_input_view_full(const TextInputState& state, std::string_view placeholder, bool focused,
                                             const TextInputPalette& palette,
                                             std::function<Msg(TextInputEvent)> on_event) {
  namespace fg = plat::flexgrid;
  namespace cv = nivora_compositor::view;
  const SharedFn<Msg(TextInputEvent)> emit(std::move(on_event));
  detail::Shown shown = detail::shown_for(state, placeholder, focused, palette);
  const float border = focused ? 2.0F : 1.0F;
  const Color inner_bg = focused ? palette.bg_focus : palette.bg;

  View<Msg> text = View<Msg>{}
                       .text_aligned(shown.text, 13.0F, shown.colour, cv::TextAlign::Start)
                       .nowrap()
                       .size(fg::percent(100), fg::auto_length);
  if (shown.bidi_levels.paragraph) {
    text = std::move(text).bidi_levels(*shown.bidi_levels.paragraph, std::move(shown.bidi_levels.levels));
  }
  if (shown.desplazamiento != 0.0F) text = std::move(text).transform(cv::Affine::translate(-shown.desplazamiento, 0.0));

  View<Msg> row = View<Msg>{}
                      .row()
                      .size(fg::percent(100), fg::percent(100))
                      .padding(0, 10, 0, 10)
                      .align_items(fg::AlignItems::Center)
                      .radius(palette.radius - 1.0)
                      .background(inner_bg)
                      .clip();
  if (palette.raised) row = std::move(row).paint_with(relief_painter(palette.radius - 1.0F, relief_strength(inner_bg)));
  if (focused) row = std::move(row).paint_over(caret_painter(std::move(shown.caret)));
  row = std::move(row).child(std::move(text));

  View<Msg> box = View<Msg>{}
                      .size(fg::percent(100), fg::px(34))
                      .padding(border)
                      .radius(palette.radius)
                      .background(focused ? palette.border_focus : palette.border)
                      .role(cv::SemanticRole::TextInput)
                      .aria_value(state.mask ? std::make_shared<const std::string>() : state.texto_accesible())
                      .aria_description(state.is_empty() ? std::string(placeholder) : std::string())
                      .cursor(cv::CursorKind::Text)
                      .on_click_at([emit](float x, float, float, float) -> std::optional<Msg> {
                        return emit(TextInputEvent{event::Click{x}});
                      })
                      .draggable_at([emit](bool end, float dx, float, float ox, float) -> std::optional<Msg> {
                        if (end) return emit(TextInputEvent{event::DragEnd{}});
                        return emit(TextInputEvent{event::Drag{ox, dx}});
                      })
                      .on_right_click_screen([emit](float x, float y, float, float) -> std::optional<Msg> {
                        return emit(TextInputEvent{event::RightClick{x, y}});
                      });
  if (palette.raised) {
    const unsigned alpha = focused ? std::min(255U, palette.shadow_alpha + 16U) : palette.shadow_alpha;
    box = std::move(box).shadow(cv::BoxShadow{Color{0, 0, 0, static_cast<float>(alpha) / 255.0F},
                                              focused ? palette.shadow_blur * 1.5 : palette.shadow_blur, 0.0,
                                              palette.shadow_dy, -1.0});
  }
  return std::move(box).child(std::move(row));
}

}  // namespace nivora_widget_text_input
