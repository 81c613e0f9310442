// HTML and XML: tags with their attributes, comments and character
// references. An open comment or an open tag carries over to the next line.
#include "nivora_widget_text_editor_core/sintaxis.hpp"
#include "sintaxis_chars.hpp"

namespace nivora_widget_text_editor_core::sintaxis {

using namespace detalle;

namespace {

bool es_nombre(char32_t c) { return es_alfanumerico(c) || contiene(U"-:_", c); }

class Marcado {
 public:
  // Each pass either moves i forward or, on "<!--", only switches state, so the loop ends. The two
  // flags are never set together: fuera opens a comment and runs only when no tag is open. An
  // empty line skips the loop and leaves both flags as they were.
  std::vector<Span> linea(std::u32string_view s) {
    const std::size_t n = s.size();
    std::vector<Span> spans;
    std::size_t i = 0;
    while (i < n) {
      if (comentario_) {
        const auto p = buscar(s, n, i, U"-->");
        // Without "-->" the span runs to the end of the line and comentario_ stays set. In
        // "<!--a-->" the search gives 5, so the span is 0 to 8.
        const std::size_t e = p ? *p + 3 : n;
        spans.push_back({i, e, TokenKind::Comment});
        comentario_ = !p;
        i = e;
      } else if (etiqueta_) {
        i = en_etiqueta(s, i, spans);
      } else {
        i = fuera(s, i, spans);
      }
    }
    return highlight::fill_gaps(std::move(spans), n);
  }

 private:
  std::size_t en_etiqueta(std::u32string_view s, std::size_t i, std::vector<Span>& spans) {
    const std::size_t n = s.size();
    const char32_t c = s[i];
    if (c == U'"' || c == U'\'') {
      const std::size_t e = fin_cadena(s, n, i);
      spans.push_back({i, e, TokenKind::String});
      return e;
    }
    if (c == U'/' || c == U'=') {
      spans.push_back({i, i + 1, TokenKind::Operator});
      return i + 1;
    }
    if (c == U'>') {
      spans.push_back({i, i + 1, TokenKind::Punctuation});
      etiqueta_ = false;
      return i + 1;
    }
    if (es_letra(c) || c == U'_') {
      std::size_t e = i + 1;
      while (e < n && es_nombre(s[e])) ++e;
      spans.push_back({i, e, TokenKind::Function});
      return e;
    }
    // Blanks and other characters get no span here; fill_gaps covers them.
    return i + 1;
  }

  std::size_t fuera(std::u32string_view s, std::size_t i, std::vector<Span>& spans) {
    const std::size_t n = s.size();
    const char32_t c = s[i];
    if (c == U'&') {
      // A reference closes with ";" within the next eleven characters.
      for (std::size_t j = i + 1; j < n && j <= i + 11; ++j) {
        if (s[j] == U';') {
          spans.push_back({i, j + 1, TokenKind::Number});
          return j + 1;
        }
      }
      // Only the "&" is passed over, so a "<" soon after it still opens a tag.
      return i + 1;
    }
    if (c != U'<') return i + 1;
    if (s.substr(i + 1).starts_with(U"!--")) {
      comentario_ = true;
      // Returns the column unchanged so that the comment branch in linea paints from the "<",
      // opener included.
      return i;
    }
    // For "</p>", e is 2 and nombre 3: "</" is punctuation, "p" the keyword, and ">" is left to
    // en_etiqueta.
    std::size_t e = i + 1;
    if (e < n && contiene(U"!/?", s[e])) ++e;
    spans.push_back({i, e, TokenKind::Punctuation});
    std::size_t nombre = e;
    while (nombre < n && es_nombre(s[nombre])) ++nombre;
    if (nombre > e) spans.push_back({e, nombre, TokenKind::Keyword});
    etiqueta_ = true;
    return nombre;
  }

  bool comentario_ = false;
  bool etiqueta_ = false;
};

}  // namespace

Lineas marcado(std::string_view text) { return con_estado<Marcado>(text); }

}  // namespace nivora_widget_text_editor_core::sintaxis
