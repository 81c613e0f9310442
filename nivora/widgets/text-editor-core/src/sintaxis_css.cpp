// Style sheets: selectors outside declaration blocks, property names and
// values inside them. An open block comment or declaration block carries over
// to the next line.
#include "nivora_widget_text_editor_core/sintaxis.hpp"
#include "sintaxis_chars.hpp"

namespace nivora_widget_text_editor_core::sintaxis {

using namespace detalle;

namespace {

// One object serves one text, and its lines must come in order, because the two flags hold what
// the previous line left open.
class Css {
 public:
  std::vector<Span> linea(std::u32string_view s) {
    const std::size_t n = s.size();
    std::vector<Span> spans;
    std::size_t i = 0;
    while (i < n) i = paso(s, i, spans);
    return highlight::fill_gaps(std::move(spans), n);
  }

 private:
  // Handles what stands at column i and returns the column to go on from. The order of the tests
  // matters: an open comment is taken before anything else, and a quoted string is stepped over
  // whole, so "//" inside quotes starts no comment.
  std::size_t paso(std::u32string_view s, std::size_t i, std::vector<Span>& spans) {
    const std::size_t n = s.size();
    const auto emitir = [&](std::size_t e, TokenKind kind) {
      spans.push_back({i, e, kind});
      return e;
    };
    if (comentario_) {
      const auto p = buscar(s, n, i, U"*/");
      comentario_ = !p;
      // Without a closing mark the span runs to the end of the line and the flag stays set for the
      // next one.
      return emitir(p ? *p + 2 : n, TokenKind::Comment);
    }
    const char32_t c = s[i];
    const char32_t d = i + 1 < n ? s[i + 1] : 0;
    if (c == U'/' && d == U'*') {
      comentario_ = true;
      // The column does not advance: the next call, with the flag now set, emits the comment from
      // its opening mark on.
      return i;
    }
    if (c == U'"' || c == U'\'') return emitir(fin_cadena(s, n, i), TokenKind::String);
    // Inside a block "#fff" is a color; outside, "#add" falls through to the selector branch
    // below.
    if (c == U'#' && bloque_ && es_hex_ascii(d)) {
      std::size_t e = i + 1;
      while (e < n && es_hex_ascii(s[e])) ++e;
      return emitir(e, TokenKind::Number);
    }
    if (c == U'/' && d == U'/') return emitir(n, TokenKind::Comment);
    if (c == U'@') {
      std::size_t e = i + 1;
      while (e < n && (es_alfanumerico(s[e]) || s[e] == U'-')) ++e;
      return emitir(e, TokenKind::Keyword);
    }
    if (c == U'{' || c == U'}') {
      bloque_ = c == U'{';
      return emitir(i + 1, TokenKind::Punctuation);
    }
    if (es_digito_ascii(c)) {
      std::size_t e = i + 1;
      while (e < n && (es_digito_ascii(s[e]) || es_letra_ascii(s[e]) || s[e] == U'%' || s[e] == U'.')) ++e;
      return emitir(e, TokenKind::Number);
    }
    if (es_letra(c) || contiene(U"$-.#", c)) {
      std::size_t e = i + 1;
      while (e < n && (es_alfanumerico(s[e]) || contiene(U"#$-._", s[e]))) ++e;
      if (!bloque_) return emitir(e, TokenKind::Type);
      std::size_t j = e;
      while (j < n && s[j] == U' ') ++j;
      // In "color : red" a colon follows the spaces after color, which makes it a property name,
      // while red stays an Identifier.
      return emitir(e, j < n && s[j] == U':' ? TokenKind::Function : TokenKind::Identifier);
    }
    if (contiene(U":;,", c)) return emitir(i + 1, TokenKind::Punctuation);
    // No span is added here; fill_gaps later covers the column.
    return i + 1;
  }

  bool comentario_ = false;
  bool bloque_ = false;
};

}  // namespace

Lineas css(std::string_view text) { return con_estado<Css>(text); }

}  // namespace nivora_widget_text_editor_core::sintaxis
