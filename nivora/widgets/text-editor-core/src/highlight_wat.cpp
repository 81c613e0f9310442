// WebAssembly text: s-expressions of keywords, value types, dotted
// instructions, "$" names, numbers, strings and ";;" comments. Nothing
// carries over between lines.
#include "highlight_wat.hpp"

#include "sintaxis_chars.hpp"

namespace nivora_widget_text_editor_core::highlight::detalle {

namespace {

using sintaxis::detalle::contiene;
using sintaxis::detalle::es_digito_ascii;
using sintaxis::detalle::es_espacio;
using sintaxis::detalle::es_hex_ascii;
using sintaxis::detalle::es_letra_ascii;

constexpr std::u32string_view kPalabras[] = {
    U"module", U"func", U"param", U"result", U"local", U"global", U"export", U"import", U"memory",
    U"data", U"table", U"elem", U"type", U"start", U"block", U"loop", U"if", U"then", U"else", U"end",
    U"br", U"br_if", U"br_table", U"return", U"call", U"call_indirect"};
constexpr std::u32string_view kTipos[] = {U"i32", U"i64", U"f32", U"f64", U"v128", U"funcref", U"externref", U"anyref"};

bool es_idchar(char32_t c) {
  return es_letra_ascii(c) || es_digito_ascii(c) || contiene(U"!#$%&'*+-./:<=>?@\\^_`|~", c);
}

bool en(std::span<const std::u32string_view> lista, std::u32string_view palabra) {
  for (std::u32string_view w : lista) {
    if (w == palabra) return true;
  }
  return false;
}

std::vector<Span> linea(std::u32string_view s) {
  const std::size_t n = s.size();
  std::vector<Span> spans;
  std::size_t i = 0;
  const auto emitir = [&](std::size_t e, TokenKind kind) {
    spans.push_back({i, e, kind});
    i = e;
  };
  while (i < n) {
    const char32_t c = s[i];
    const char32_t d = i + 1 < n ? s[i + 1] : 0;
    if (es_espacio(c)) {
      std::size_t e = i + 1;
      while (e < n && es_espacio(s[e])) ++e;
      emitir(e, TokenKind::Plain);
    } else if (c == U'"') {
      emitir(sintaxis::detalle::fin_cadena(s, n, i), TokenKind::String);
    } else if (c == U'$') {
      std::size_t e = i + 1;
      while (e < n && es_idchar(s[e])) ++e;
      emitir(e, TokenKind::Identifier);
    } else if (c == U'(' || c == U')') {
      emitir(i + 1, TokenKind::Punctuation);
    } else if (es_digito_ascii(c) || (c == U'-' && es_digito_ascii(d))) {
      std::size_t e = i + 1;
      while (e < n && (es_hex_ascii(s[e]) || s[e] == U'.' || s[e] == U'x')) ++e;
      emitir(e, TokenKind::Number);
    } else if (c == U';' && d == U';') {
      emitir(n, TokenKind::Comment);
    } else if (es_letra_ascii(c) || c == U'_') {
      std::size_t e = i + 1;
      while (e < n && es_idchar(s[e])) ++e;
      const std::u32string_view palabra = s.substr(i, e - i);
      TokenKind kind = TokenKind::Identifier;
      if (en(kPalabras, palabra)) {
        kind = TokenKind::Keyword;
      } else if (en(kTipos, palabra)) {
        kind = TokenKind::Type;
      } else if (contiene(palabra, U'.')) {
        kind = TokenKind::Function;
      }
      emitir(e, kind);
    } else {
      emitir(i + 1, TokenKind::Operator);
    }
  }
  return fill_gaps(std::move(spans), n);
}

}  // namespace

std::vector<std::vector<Span>> wat_lines(std::string_view text) { return sintaxis::detalle::por_lineas(text, linea); }

}  // namespace nivora_widget_text_editor_core::highlight::detalle
