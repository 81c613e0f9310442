/*
 * Measures how wide a text, or its first n characters, is drawn, and turns an x position back into
 * a character column. Each measurement ends in medir_con, which typesets one block. Callers either
 * bring their own typesetter or let with_measure_ts supply one, and the prefix functions differ
 * only in that choice. They share detail::prefix_with, so trailing blanks count the same way on
 * both routes.
 */
#include "nivora_widget_text_input/measure.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "nivora_text/measure.hpp"
#include "plat/base/utf8.hpp"
#include "plat/unicode/properties.hpp"
#include "prefix.hpp"

namespace nivora_widget_text_input {
using detail::char_count;

namespace detail {

std::string_view first_chars(std::string_view text, std::size_t n) {
  std::size_t at = 0;
  // Steps by decoded length, so the cut never lands inside a well-formed character: for "éa" and n
  // = 1 it stops at byte 2.
  for (std::size_t k = 0; k < n && at < text.size(); ++k) at += plat::base::decode_utf8(text, at).length;
  return text.substr(0, std::min(at, text.size()));
}

float prefix_with(const std::function<float(std::string_view)>& measure, std::string_view text, std::size_t n) {
  if (n == 0) return 0.0F;
  const std::string_view prefix = first_chars(text, n);
  if (prefix.empty()) return 0.0F;
  // Only the last character decides the route: "a b" with n = 2 gives the prefix "a ", measured as
  // the width of "a 0" less that of "0".
  const char32_t c = plat::base::decode_utf8_before(prefix, prefix.size()).code_point;
  if (!plat::unicode::is_white_space(c)) return measure(prefix);
  // A layout's width leaves out trailing blanks: measure them before a digit.
  return measure(std::string(prefix) + "0") - measure("0");
}

}  // namespace detail

float medir_con(nivora_text::Typesetter& typesetter, std::string_view text, const Metricas& metricas) {
  nivora_text::TextBlock block;
  if (metricas.family) block.family = *metricas.family;
  block.text = text;
  block.size = metricas.size;
  block.line_height = 1.2F;
  return nivora_text::measure(typesetter, block).first;
}

float measure_prefix(nivora_text::Typesetter& typesetter, std::string_view text, std::size_t n,
                     const Metricas& metricas) {
  return detail::prefix_with([&](std::string_view t) { return medir_con(typesetter, t, metricas); }, text, n);
}

float medir_crudo(std::string_view text, const Metricas& metricas) {
  return nivora_text::with_measure_ts(
      [&](nivora_text::Typesetter& typesetter) { return medir_con(typesetter, text, metricas); });
}

float prefix_width_m(std::string_view text, std::size_t n, const Metricas& metricas) {
  return detail::prefix_with([&](std::string_view t) { return medir_crudo(t, metricas); }, text, n);
}

float prefix_width(std::string_view text, std::size_t n) { return prefix_width_m(text, n, Metricas{}); }

std::size_t col_from_x_pad_m(std::string_view text, float x, float pad, const Metricas& metricas) {
  // fmax turns a NaN or a position left of the pad into 0, which gives column 0. With 8 px
  // characters, x = 30 and pad = 11 leave 19: the third prefix (24) is the first one wider, but
  // the middle of 16 and 24 is 20, past 19, so the column is 2.
  return detail::column_by_width<float>(char_count(text), std::fmax(x - pad, 0.0F),
                                        [&](std::size_t i) { return prefix_width_m(text, i, metricas); });
}

float ancho_con_ts(nivora_text::Typesetter& typesetter, std::string_view text) {
  return medir_con(typesetter, text, Metricas{.family = std::nullopt, .size = 13.0F});
}

}  // namespace nivora_widget_text_input
