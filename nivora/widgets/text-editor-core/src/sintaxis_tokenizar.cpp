// The table-driven scanner: one left-to-right pass per line, the first rule
// that applies at each column making one span.
#include <algorithm>

#include "nivora_widget_text_editor_core/sintaxis.hpp"
#include "sintaxis_chars.hpp"

namespace nivora_widget_text_editor_core::sintaxis {

using namespace detalle;

// Finds the first match at or after desde that ends no later than fin. The bound is written as a
// sum, so a desde past the end gives nullopt instead of wrapping an unsigned subtraction.
std::optional<std::size_t> buscar(std::u32string_view linea, std::size_t fin, std::size_t desde,
                                  std::u32string_view aguja) {
  fin = std::min(fin, linea.size());
  if (aguja.size() > fin) return std::nullopt;
  for (std::size_t p = desde; p + aguja.size() <= fin; ++p) {
    if (linea.substr(p, aguja.size()) == aguja) return p;
  }
  return std::nullopt;
}

namespace {

// Folds A to Z only; accented letters still compare exactly, even when case is ignored.
[[nodiscard]] char32_t ascii_minuscula(char32_t c) noexcept { return c >= U'A' && c <= U'Z' ? c + 32 : c; }

}  // namespace

bool clasificar(std::u32string_view palabra, std::span<const std::u32string_view> lista, bool ignora_caja) {
  for (std::u32string_view entrada : lista) {
    // Equal lengths are required before std::equal below, which is given no end for palabra and
    // would read past it. Ruling out an empty word also makes both front() calls valid.
    if (entrada.size() != palabra.size() || palabra.empty()) continue;
    if (!ignora_caja) {
      if (entrada.front() == palabra.front() && entrada == palabra) return true;
      continue;
    }
    if (std::equal(entrada.begin(), entrada.end(), palabra.begin(),
                   [](char32_t a, char32_t b) { return ascii_minuscula(a) == ascii_minuscula(b); })) {
      return true;
    }
  }
  return false;
}

bool inicio_ident(char32_t c, std::u32string_view extra_inicio) {
  return c == U'_' || es_letra(c) || contiene(extra_inicio, c);
}

// Characters that may start an identifier may also continue it, so extra_inicio need not be
// repeated in extra_cuerpo.
bool cuerpo_ident(char32_t c, const Sintaxis& desc) {
  return c == U'_' || es_alfanumerico(c) || contiene(desc.extra_cuerpo, c) || contiene(desc.extra_inicio, c);
}

namespace {

// What one line leaves open for the next.
struct Pendiente {
  enum class Que { Nada, Bloque, Triple } que = Que::Nada;
  // Read only when que is Triple: the quote that must appear three times to close the string.
  char32_t comilla = 0;
};

// Keeps what a line leaves open in pendiente_, so one object must be given the lines of a text in
// order.
class Escaner {
 public:
  explicit Escaner(const Sintaxis& desc) : desc_(desc) {}

  std::vector<Span> linea(std::u32string_view s) {
    const std::size_t n = s.size();
    std::vector<Span> spans;
    std::size_t m = 0;
    // A line wholly inside the open construct is its single span, also when empty.
    if (!continuar(s, n, spans, m)) return spans;
    // Stays true across blanks and block comments, so an indented "#" can still begin a directive.
    bool directiva = true;
    while (m < n) {
      if (!paso(s, n, m, directiva, spans)) break;
    }
    return highlight::fill_gaps(std::move(spans), n);
  }

 private:
  // Rule 1: the block comment or triple-quoted string left open by the line
  // before. False when it takes the whole line.
  bool continuar(std::u32string_view s, std::size_t n, std::vector<Span>& spans, std::size_t& m) {
    if (pendiente_.que == Pendiente::Que::Nada) return true;
    // Declared outside the branch because cierre is only a view and must still point at live text
    // when buscar runs.
    std::u32string triple;
    std::u32string_view cierre;
    TokenKind kind = TokenKind::Comment;
    if (pendiente_.que == Pendiente::Que::Bloque) {
      // Que::Bloque is set only after paso has found desc_.bloque present, so it can be
      // dereferenced here.
      cierre = desc_.bloque->second;
    } else {
      triple.assign(3, pendiente_.comilla);
      cierre = triple;
      kind = TokenKind::String;
    }
    const auto p = buscar(s, n, 0, cierre);
    if (!p) {
      spans.push_back({0, n, kind});
      return false;
    }
    m = *p + cierre.size();
    spans.push_back({0, m, kind});
    pendiente_ = {};
    return true;
  }

  // One token at column m; false when the rest of the line is taken.
  bool paso(std::u32string_view s, std::size_t n, std::size_t& m, bool& directiva, std::vector<Span>& spans) {
    const char32_t c = s[m];
    // Spans start at m and move it to their end, so they adjoin with no overlap. A path that
    // returns true must advance m, or the loop in linea would not end.
    const auto emitir = [&](std::size_t fin, TokenKind kind) {
      spans.push_back({m, fin, kind});
      m = fin;
    };
    if (es_espacio(c)) {
      std::size_t fin = m;
      while (fin < n && es_espacio(s[fin])) ++fin;
      emitir(fin, TokenKind::Plain);
      return true;
    }
    // Tested before the line marks so that a line mark that begins the block opener, as "--"
    // begins "--[[", does not take the rest of the line first.
    if (desc_.bloque && s.substr(m).starts_with(desc_.bloque->first)) {
      const auto p = buscar(s, n, m + desc_.bloque->first.size(), desc_.bloque->second);
      if (!p) {
        emitir(n, TokenKind::Comment);
        pendiente_.que = Pendiente::Que::Bloque;
        return false;
      }
      emitir(*p + desc_.bloque->second.size(), TokenKind::Comment);
      return true;
    }
    for (std::u32string_view marca : desc_.linea) {
      if (s.substr(m).starts_with(marca)) {
        emitir(n, TokenKind::Comment);
        return false;
      }
    }
    if (contiene(desc_.comillas, c)) {
      // Must come before the ordinary string case, which would take the first of the three quotes
      // as a complete opener.
      if (desc_.comillas_triples && m + 2 < n && s[m + 1] == c && s[m + 2] == c) {
        const std::u32string triple(3, c);
        const auto p = buscar(s, n, m + 3, triple);
        if (!p) {
          emitir(n, TokenKind::String);
          pendiente_ = {Pendiente::Que::Triple, c};
          return false;
        }
        emitir(*p + 3, TokenKind::String);
        return true;
      }
      emitir(fin_cadena(s, n, m), TokenKind::String);
      return true;
    }
    // A dot starts a number only before a digit and not right after a word character: ".5" is one
    // number, while in "a.5" the dot is an operator.
    if (es_digito_ascii(c) ||
        (c == U'.' && m + 1 < n && es_digito_ascii(s[m + 1]) && (m == 0 || !(es_alfanumerico(s[m - 1]) || s[m - 1] == U'_')))) {
      std::size_t fin = m + 1;
      while (fin < n) {
        const char32_t d = s[fin];
        // Letters, digits, underscores and dots are taken loosely, so "0xFF" and "1.5f" are single
        // spans. A dot followed by another dot ends the number, which keeps the "1" of "1..n"
        // apart from the range.
        if (es_digito_ascii(d) || es_letra_ascii(d) || d == U'_' || (d == U'.' && (fin + 1 >= n || s[fin + 1] != U'.'))) {
          ++fin;
        } else {
          break;
        }
      }
      emitir(fin, TokenKind::Number);
      return true;
    }
    // The sigil and its name form one span. A sigil with no identifier after it falls through to
    // the rules below.
    if (contiene(desc_.sigilos, c) && m + 1 < n && inicio_ident(s[m + 1], desc_.extra_inicio)) {
      emitir(fin_ident(s, n, m + 1), TokenKind::Function);
      return true;
    }
    if (desc_.directivas && directiva && c == U'#') {
      std::size_t fin = m + 1;
      while (fin < n && es_letra_ascii(s[fin])) ++fin;
      emitir(fin, TokenKind::Keyword);
      directiva = false;
      return true;
    }
    // A word or symbol reached here ends the chance of a directive for the rest of the line.
    directiva = false;
    if (inicio_ident(c, desc_.extra_inicio)) {
      const std::size_t fin = fin_ident(s, n, m);
      emitir(fin, clase_palabra(s, n, s.substr(m, fin - m), fin));
      return true;
    }
    constexpr std::u32string_view kPuntuacion = U"()[]{},;";
    emitir(m + 1, contiene(kPuntuacion, c) ? TokenKind::Punctuation : TokenKind::Operator);
    return true;
  }

  // Takes the character at desde unchecked: callers have already tested it with inicio_ident. The
  // result is therefore at least desde + 1, and the word is never empty.
  std::size_t fin_ident(std::u32string_view s, std::size_t n, std::size_t desde) const {
    std::size_t fin = desde + 1;
    while (fin < n && cuerpo_ident(s[fin], desc_)) ++fin;
    return fin;
  }

  // The word lists come first, so a listed "if" before "(" stays a keyword. The call test precedes
  // the capital test, so an unlisted "Foo (" is a function even when capitals mark types.
  TokenKind clase_palabra(std::u32string_view s, std::size_t n, std::u32string_view palabra, std::size_t fin) const {
    if (clasificar(palabra, desc_.palabras, desc_.ignora_caja)) return TokenKind::Keyword;
    if (clasificar(palabra, desc_.tipos, desc_.ignora_caja)) return TokenKind::Type;
    if (clasificar(palabra, desc_.constantes, desc_.ignora_caja)) return TokenKind::Number;
    std::size_t siguiente = fin;
    while (siguiente < n && s[siguiente] == U' ') ++siguiente;
    if (siguiente < n && s[siguiente] == U'(') return TokenKind::Function;
    if (desc_.mayuscula_es_tipo && es_mayuscula(palabra.front())) return TokenKind::Type;
    return TokenKind::Identifier;
  }

  // Held by reference: the description must outlive the scanner.
  const Sintaxis& desc_;
  Pendiente pendiente_;
};

}  // namespace

// The scanner lives outside the lambda so that an open comment or string carries from one line to
// the next.
Lineas tokenizar(std::string_view text, const Sintaxis& desc) {
  Escaner escaner(desc);
  return por_lineas(text, [&](std::u32string_view linea) { return escaner.linea(linea); });
}

}  // namespace nivora_widget_text_editor_core::sintaxis
