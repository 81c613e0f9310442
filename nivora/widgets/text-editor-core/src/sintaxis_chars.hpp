// Character classes, string scanning and the line loop shared by the
// scanning tokenizers. Lines are scanned as arrays of characters, so every
// column is a character index.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "chars.hpp"
#include "nivora_widget_text_editor_core/highlight/span.hpp"

namespace nivora_widget_text_editor_core::sintaxis::detalle {

using highlight::Span;
using highlight::TokenKind;

// ASCII answers first: the Unicode tables are only asked about the rest.
[[nodiscard]] inline bool es_espacio(char32_t c) noexcept {
  if (c < 0x80) return c == U' ' || (c >= U'\t' && c <= U'\r');
  return plat::unicode::is_white_space(c);
}
[[nodiscard]] inline bool es_letra_ascii(char32_t c) noexcept { return (c | 0x20) >= U'a' && (c | 0x20) <= U'z'; }
[[nodiscard]] inline bool es_digito_ascii(char32_t c) noexcept { return c >= U'0' && c <= U'9'; }
[[nodiscard]] inline bool es_hex_ascii(char32_t c) noexcept {
  return es_digito_ascii(c) || ((c | 0x20) >= U'a' && (c | 0x20) <= U'f');
}
// The Alphabetic property.
[[nodiscard]] inline bool es_letra(char32_t c) noexcept {
  if (c < 0x80) return es_letra_ascii(c);
  return plat::unicode::is_alphabetic(c);
}
// The Alphabetic or Numeric property.
[[nodiscard]] inline bool es_alfanumerico(char32_t c) noexcept {
  if (c < 0x80) return es_letra_ascii(c) || es_digito_ascii(c);
  return plat::unicode::is_alphanumeric(c);
}
[[nodiscard]] inline bool es_mayuscula(char32_t c) noexcept {
  if (c < 0x80) return c >= U'A' && c <= U'Z';
  return plat::unicode::is_uppercase(c);
}
[[nodiscard]] inline bool contiene(std::u32string_view lista, char32_t c) noexcept {
  return lista.find(c) != std::u32string_view::npos;
}

// The end (exclusive) of a string opened by the quote at `m`: the first
// matching quote after it closes it, a backslash with a character after it
// skips both, and an unclosed string ends at `n`.
[[nodiscard]] inline std::size_t fin_cadena(std::u32string_view linea, std::size_t n, std::size_t m) noexcept {
  const char32_t q = linea[m];
  for (std::size_t i = m + 1; i < n;) {
    if (linea[i] == U'\\' && i + 1 < n) {
      i += 2;
    } else if (linea[i] == q) {
      return i + 1;
    } else {
      ++i;
    }
  }
  return n;
}

// The first column at or after `desde` that is not white space; `n` if none.
[[nodiscard]] inline std::size_t primer_no_blanco(std::u32string_view linea, std::size_t desde = 0) noexcept {
  while (desde < linea.size() && es_espacio(linea[desde])) ++desde;
  return desde;
}

// Runs `por_linea(characters)` on every line of `text` and collects the
// results. The line's characters stay valid for the call only.
template <typename F>
[[nodiscard]] std::vector<std::vector<Span>> por_lineas(std::string_view text, F&& por_linea) {
  std::vector<std::vector<Span>> lineas;
  std::u32string caracteres;
  for (std::string_view linea : highlight::iterate_lines(text)) {
    caracteres = chars::decode(linea);
    lineas.push_back(por_linea(std::u32string_view(caracteres)));
  }
  return lineas;
}

// The lines of `text` through one fresh `Estado`, whose `linea(characters)`
// carries what a line leaves open over to the next.
template <class Estado>
[[nodiscard]] std::vector<std::vector<Span>> con_estado(std::string_view text) {
  Estado estado;
  return por_lineas(text, [&](std::u32string_view linea) { return estado.linea(linea); });
}

}  // namespace nivora_widget_text_editor_core::sintaxis::detalle
