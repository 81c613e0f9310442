// Markdown: block shapes decided by a line's first non-blank character, then
// inline emphasis, links, code and table pipes. An open code fence carries
// over from line to line.
#include "nivora_widget_text_editor_core/sintaxis.hpp"
#include "sintaxis_chars.hpp"

namespace nivora_widget_text_editor_core::sintaxis {

using namespace detalle;

namespace {

// A line of three or more of one mark (with blanks between) from column v.
bool es_separador(std::u32string_view s, std::size_t v) {
  const char32_t c = s[v];
  if (!contiene(U"*-=_", c) || s.size() - v < 3) return false;
  for (std::size_t i = v + 1; i < s.size(); ++i) {
    if (s[i] != c && !es_espacio(s[i])) return false;
  }
  return true;
}

// The next occurrence of one needle, remembered: a search from a later column
// reuses the last answer while it still lies ahead, so a line of a thousand
// unmatched "[" or "*" is scanned once, not once per mark.
class Siguiente {
 public:
  explicit Siguiente(std::u32string aguja) : aguja_(std::move(aguja)) {}

  std::optional<std::size_t> desde(std::u32string_view s, std::size_t desde) {
    if (!buscado_ || desde < desde_ || (hallado_ && *hallado_ < desde)) {
      hallado_ = buscar(s, s.size(), desde, aguja_);
      buscado_ = true;
    }
    desde_ = desde;
    return hallado_;
  }

 private:
  std::u32string aguja_;
  bool buscado_ = false;
  std::size_t desde_ = 0;
  std::optional<std::size_t> hallado_;
};

void en_linea(std::u32string_view s, std::size_t i, std::vector<Span>& spans) {
  const std::size_t n = s.size();
  Siguiente delimitadores[] = {Siguiente(U"*"), Siguiente(U"**"), Siguiente(U"_"), Siguiente(U"__")};
  Siguiente cierre_corchete(U"]");
  while (i < n) {
    const char32_t c = s[i];
    if (c == U'*' || c == U'_') {
      const std::size_t largo = i + 1 < n && s[i + 1] == c ? 2 : 1;
      Siguiente& delimitador = delimitadores[(c == U'_' ? 2 : 0) + (largo - 1)];
      if (const auto p = delimitador.desde(s, i + largo)) {
        spans.push_back({i, *p + largo, TokenKind::Type});
        i = *p + largo;
      } else {
        ++i;
      }
    } else if (c == U'[') {
      const auto cierre = cierre_corchete.desde(s, i + 1);
      if (!cierre) {
        ++i;
        continue;
      }
      spans.push_back({i, *cierre + 1, TokenKind::Function});
      i = *cierre + 1;
      if (i < n && s[i] == U'(') {
        const std::size_t fin = s.find(U')', i + 1);
        const std::size_t e = fin == std::u32string_view::npos ? n : fin + 1;
        spans.push_back({i, e, TokenKind::String});
        i = e;
      }
    } else if (c == U'`') {
      const std::size_t cierre = s.find(U'`', i + 1);
      if (cierre == std::u32string_view::npos) {
        spans.push_back({i, n, TokenKind::String});
        return;
      }
      spans.push_back({i, cierre + 1, TokenKind::String});
      i = cierre + 1;
    } else if (c == U'|') {
      spans.push_back({i, i + 1, TokenKind::Punctuation});
      ++i;
    } else {
      ++i;
    }
  }
}

class Markdown {
 public:
  std::vector<Span> linea(std::u32string_view s) {
    const std::size_t n = s.size();
    const std::size_t v = primer_no_blanco(s);
    const auto toda = [n](TokenKind kind) { return std::vector<Span>{Span{0, n, kind}}; };
    if (v < n && (s[v] == U'`' || s[v] == U'~') && v + 2 < n && s[v + 1] == s[v] && s[v + 2] == s[v]) {
      en_bloque_ = !en_bloque_;
      return toda(TokenKind::Comment);
    }
    if (en_bloque_) return toda(TokenKind::String);
    if (v == n) return toda(TokenKind::Plain);
    if (s[v] == U'>') return toda(TokenKind::Comment);
    if (s[v] == U'#') return toda(TokenKind::Keyword);
    if (es_separador(s, v)) return toda(TokenKind::Punctuation);
    std::vector<Span> spans;
    std::size_t desde = v;
    if (contiene(U"*+-", s[v]) && v + 1 < n && s[v + 1] == U' ') {
      spans.push_back({v, v + 1, TokenKind::Punctuation});
      desde = v + 1;
    } else if (es_digito_ascii(s[v])) {
      std::size_t e = v;
      while (e < n && es_digito_ascii(s[e])) ++e;
      if (e < n && (s[e] == U'.' || s[e] == U')')) {
        spans.push_back({v, e + 1, TokenKind::Punctuation});
        desde = e + 1;
      }
    }
    en_linea(s, desde, spans);
    return highlight::fill_gaps(std::move(spans), n);
  }

 private:
  bool en_bloque_ = false;
};

}  // namespace

Lineas markdown(std::string_view text) { return con_estado<Markdown>(text); }

}  // namespace nivora_widget_text_editor_core::sintaxis
