// Measuring text away from painting: blocks of plain text and the width of a
// label, with the caller's typesetter or this thread's own.
//
// `MEASURE_TS` is one typesetter per thread, made on the thread's first
// measurement and dropped with the thread; its cache persists between calls.
// It is borrowed exclusively for one measurement: measuring again from inside
// a measurement on the same thread is a programming error and stops the
// program.
#pragma once
#include <optional>
#include <string_view>
#include <utility>

#include "nivora_text/style.hpp"
#include "nivora_text/typesetter.hpp"
#include "plat/scene/color.hpp"

namespace nivora_text {

// A colour of four f32 components, red, green, blue, alpha (sRGB, 0..1): the
// vector scene's own colour.
using Color = plat::scene::Color;

// A positioned, coloured plain text. Borrows its text.
struct TextBlock {
  std::optional<std::string_view> family;  // CSS font-family list; none: the default face
  std::optional<float> max_width;
  std::string_view text;
  Color colour;
  double origin_x = 0;  // where the layout's top-left corner goes
  double origin_y = 0;
  float size = 16;
  float line_height = 1.2f;
  bool italic = false;
  TextAlign align = TextAlign::Start;
};

// The block's layout (cached path: weight 400, no decorations or spacing).
[[nodiscard]] Layout layout_block(Typesetter& typesetter, const TextBlock& block);
// (width, height) of the block's layout; an empty text has width 0.
[[nodiscard]] std::pair<float, float> measure(Typesetter& typesetter, const TextBlock& block);

// Width of a text in the default face at `size` (line height 1.2, weight 400,
// unwrapped), measured with this thread's typesetter. An empty text is 0 and
// never creates the typesetter.
[[nodiscard]] float text_width(std::string_view text, float size);
// The same with a given typesetter.
[[nodiscard]] float text_width_with(Typesetter& typesetter, std::string_view text, float size);

namespace measure_ts {
// This thread's typesetter, made on first use; every borrow needs its give_back.
Typesetter& borrow();
void give_back() noexcept;
// Whether this thread has made its typesetter.
[[nodiscard]] bool exists() noexcept;
}  // namespace measure_ts

template <class F>
decltype(auto) with_measure_ts(F&& use) {
  struct Borrow {
    Typesetter& typesetter = measure_ts::borrow();
    ~Borrow() { measure_ts::give_back(); }
  } borrow;
  return std::forward<F>(use)(borrow.typesetter);
}

}  // namespace nivora_text
