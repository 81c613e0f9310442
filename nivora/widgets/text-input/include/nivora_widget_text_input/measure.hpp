// Widths of text for the text input and the multi-line area, measured away
// from painting with this thread's measuring typesetter (made on the thread's
// first measurement, borrowed for one measurement at a time; measuring from
// inside a measurement stops the program).
//
// Widths are logical px; columns count characters. A NaN or infinite size
// measures as the typesetter lays such text out (as nothing).
#pragma once

#include <cstddef>
#include <string_view>

#include "nivora_widget_text_input/metricas.hpp"

namespace nivora_text {
class Typesetter;
}

namespace nivora_widget_text_input {

// Width of `text` at the metrics' size and family, line height 1.2, weight
// 400, unwrapped.
[[nodiscard]] float medir_crudo(std::string_view text, const Metricas& metricas);
// Width of the first `n` characters; trailing blanks count.
[[nodiscard]] float prefix_width_m(std::string_view text, std::size_t n, const Metricas& metricas);
[[nodiscard]] float prefix_width(std::string_view text, std::size_t n);
// The column of `text` nearest to x, the text starting `pad` px in: a point
// on a character's middle goes after it.
[[nodiscard]] std::size_t col_from_x_pad_m(std::string_view text, float x, float pad, const Metricas& metricas);
// Width of `text` with the given typesetter: the metrics' size and family,
// line height 1.2, weight 400, unwrapped.
[[nodiscard]] float medir_con(nivora_text::Typesetter& typesetter, std::string_view text, const Metricas& metricas);
// Width of the first `n` characters with the given typesetter, trailing
// blanks counted.
[[nodiscard]] float measure_prefix(nivora_text::Typesetter& typesetter, std::string_view text, std::size_t n,
                                   const Metricas& metricas);
// Width of `text` at size 13 in the default face with the given typesetter.
[[nodiscard]] float ancho_con_ts(nivora_text::Typesetter& typesetter, std::string_view text);

}  // namespace nivora_widget_text_input
