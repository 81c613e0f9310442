// Tokenizers of data formats: JSON and RON refine the table scanner's output;
// TOML (and INI), YAML and diff scan each line on their own, with nothing
// carried from one line to the next.
#include "nivora_widget_text_editor_core/sintaxis.hpp"
#include "sintaxis_chars.hpp"

namespace nivora_widget_text_editor_core::sintaxis {

using namespace detalle;

namespace {

constexpr std::u32string_view kTrueFalseNull[] = {U"true", U"false", U"null"};
constexpr std::u32string_view kRonConstantes[] = {U"true", U"false", U"None", U"Some"};
constexpr std::u32string_view kComentarios[] = {U"//"};

// Turns every span of kind `de` whose end is followed, after spaces (U+0020
// only), by ":" into a Function span.
Lineas claves(std::string_view text, Lineas lineas, TokenKind de) {
  // The spans must come from this same text, so that index i names the same line in both.
  const auto textos = highlight::iterate_lines(text);
  std::u32string s;
  for (std::size_t i = 0; i < lineas.size(); ++i) {
    // Span columns count characters, so the line is decoded before it is indexed.
    s = chars::decode(textos[i]);
    for (Span& span : lineas[i]) {
      if (span.kind != de) continue;
      std::size_t j = span.end;
      while (j < s.size() && s[j] == U' ') ++j;
      // In {"a" : "b"} the span of "a" ends at 4, the space is skipped and the colon at 5 makes it
      // a key; "b" is followed by a brace and keeps its kind.
      if (j < s.size() && s[j] == U':') span.kind = TokenKind::Function;
    }
  }
  return lineas;
}

}  // namespace

namespace json {
constinit const Sintaxis JSON{
    .bloque = std::pair<std::u32string_view, std::u32string_view>{U"/*", U"*/"},
    .constantes = kTrueFalseNull,
    .linea = kComentarios,
    .comillas = U"\"",
};
Lineas json(std::string_view text) { return claves(text, tokenizar(text, JSON), TokenKind::String); }
}  // namespace json

namespace ron {
constinit const Sintaxis RON{
    .bloque = std::pair<std::u32string_view, std::u32string_view>{U"/*", U"*/"},
    .constantes = kRonConstantes,
    .linea = kComentarios,
    .comillas = U"\"'",
    .mayuscula_es_tipo = true,
};
// Field names are bare here, so it is Identifier spans that can become keys, as x in "x: 1".
Lineas ron(std::string_view text) { return claves(text, tokenizar(text, RON), TokenKind::Identifier); }
}  // namespace ron

// Scans from column a up to fin and leaves gaps where a character fits no branch; linea_toml fills
// them afterwards.
std::vector<Span> valor_toml(std::u32string_view s, std::size_t fin, std::size_t a) {
  fin = std::min(fin, s.size());
  std::vector<Span> spans;
  std::size_t i = a;
  while (i < fin) {
    const char32_t c = s[i];
    if (c == U'"' || c == U'\'') {
      const std::size_t e = fin_cadena(s, fin, i);
      spans.push_back({i, e, TokenKind::String});
      i = e;
    } else if (c == U'#') {
      // A "#" inside quotes does not get here, since the string branch steps over it; from this
      // one on, the rest is comment.
      spans.push_back({i, fin, TokenKind::Comment});
      break;
    } else if (es_digito_ascii(c)) {
      // Letters and the signs + - . : are taken in as well, so "0xFF", "1e+6" and "07:32:00" each
      // make one span.
      std::size_t e = i + 1;
      while (e < fin && (es_digito_ascii(s[e]) || es_letra_ascii(s[e]) || contiene(U"+-.:", s[e]))) ++e;
      spans.push_back({i, e, TokenKind::Number});
      i = e;
    } else if (es_letra(c)) {
      std::size_t e = i + 1;
      while (e < fin && (es_alfanumerico(s[e]) || s[e] == U'_' || s[e] == U'-')) ++e;
      const std::u32string_view palabra = s.substr(i, e - i);
      spans.push_back({i, e, palabra == U"true" || palabra == U"false" ? TokenKind::Number : TokenKind::Identifier});
      i = e;
    } else if (contiene(U"[]{},", c)) {
      spans.push_back({i, i + 1, TokenKind::Punctuation});
      ++i;
    } else {
      ++i;
    }
  }
  return spans;
}

namespace {

std::vector<Span> linea_toml(std::u32string_view s, bool ini) {
  const std::size_t n = s.size();
  const std::size_t v = primer_no_blanco(s);
  // A blank line gets one Plain span over its full width, 0 to 0 when the line is empty.
  if (v == n) return {Span{0, n, TokenKind::Plain}};
  if (s[v] == U'#' || (ini && s[v] == U';')) return highlight::fill_gaps({Span{v, n, TokenKind::Comment}}, n);
  std::vector<Span> spans;
  // Where the value scan starts. It stays 0 when the line has neither a header nor "=", as inside
  // an array spread over several lines, and the line is then scanned as a value from its start.
  std::size_t resto = 0;
  if (s[v] == U'[') {
    const std::size_t cierre = s.find(U']', v);
    // In "[[a]]" the first "]" is at 3, so the Type span ends at 4 and the last bracket is left to
    // valor_toml. An unclosed header takes the rest of the line.
    resto = cierre == std::u32string_view::npos ? n : cierre + 1;
    spans.push_back({v, resto, TokenKind::Type});
  } else if (const std::size_t igual = s.find(U'='); igual != std::u32string_view::npos) {
    // The first "=" splits the line: in "a = b=c" the key span runs from 0 up to 2, with the space
    // before the sign, and the second "=" belongs to the value.
    spans.push_back({0, igual, TokenKind::Function});
    spans.push_back({igual, igual + 1, TokenKind::Operator});
    resto = igual + 1;
  }
  for (const Span& span : valor_toml(s, n, resto)) spans.push_back(span);
  return highlight::fill_gaps(std::move(spans), n);
}

bool constante_yaml(std::u32string_view palabra) {
  for (std::u32string_view c : {U"true", U"false", U"yes", U"no", U"on", U"off", U"null"}) {
    // The comparison is exact, so "True" is not a constant.
    if (palabra == c) return true;
  }
  return false;
}

std::vector<Span> linea_yaml(std::u32string_view s) {
  const std::size_t n = s.size();
  std::size_t i = primer_no_blanco(s);
  if (i == n) return {Span{0, n, TokenKind::Plain}};
  if (s[i] == U'#') return highlight::fill_gaps({Span{i, n, TokenKind::Comment}}, n);
  std::vector<Span> spans;
  // Sequence markers, possibly several before the value.
  while (i < n && s[i] == U'-' && (i + 1 == n || s[i + 1] == U' ')) {
    // A dash counts as a marker before a space or at the end of the line, so "-5" and "---" do not
    // enter this loop, while "- - a" gives two markers.
    spans.push_back({i, i + 1, TokenKind::Punctuation});
    ++i;
    while (i < n && s[i] == U' ') ++i;
  }
  // The line held markers alone; the tests below read s[i] and need a character there.
  if (i == n) return highlight::fill_gaps(std::move(spans), n);
  // Document markers.
  if ((s[i] == U'-' || s[i] == U'.') && i + 2 < n && s[i + 1] == s[i] && s[i + 2] == s[i]) {
    spans.push_back({i, n, TokenKind::Punctuation});
    return highlight::fill_gaps(std::move(spans), n);
  }
  // A key ends at the first ":" that ends the line or comes before a blank.
  for (std::size_t k = i; k < n; ++k) {
    if (s[k] == U':' && (k + 1 == n || s[k + 1] == U' ' || s[k + 1] == U'\t')) {
      // A ":" right at i leaves no key text, and no empty span is added.
      if (k > i) spans.push_back({i, k, TokenKind::Function});
      spans.push_back({k, k + 1, TokenKind::Operator});
      i = k + 1;
      break;
    }
  }
  // Scans the value, or everything after the markers when no key was found.
  while (i < n) {
    const char32_t c = s[i];
    if (c == U'"' || c == U'\'') {
      const std::size_t e = fin_cadena(s, n, i);
      spans.push_back({i, e, TokenKind::String});
      i = e;
    } else if (c == U'#' && (i == 0 || es_espacio(s[i - 1]))) {
      // Reached at column 0 or after white space; the "#" in "a#b" is passed over and stays plain.
      spans.push_back({i, n, TokenKind::Comment});
      break;
    } else if (c == U'&' || c == U'*') {
      std::size_t e = i + 1;
      while (e < n && (es_alfanumerico(s[e]) || s[e] == U'_' || s[e] == U'-')) ++e;
      // An anchor such as "&base" or an alias such as "*base" makes one span together with its
      // sign.
      spans.push_back({i, e, TokenKind::Type});
      i = e;
    } else if (es_digito_ascii(c)) {
      std::size_t e = i + 1;
      while (e < n && (es_digito_ascii(s[e]) || es_letra_ascii(s[e]) || contiene(U"-.:", s[e]))) ++e;
      spans.push_back({i, e, TokenKind::Number});
      i = e;
    } else if (es_letra(c)) {
      std::size_t e = i + 1;
      while (e < n && (es_alfanumerico(s[e]) || contiene(U"-._", s[e]))) ++e;
      spans.push_back({i, e, constante_yaml(s.substr(i, e - i)) ? TokenKind::Number : TokenKind::Plain});
      i = e;
    } else {
      ++i;
    }
  }
  return highlight::fill_gaps(std::move(spans), n);
}

TokenKind clase_diff(std::u32string_view s) {
  // The three-character tests come first; otherwise "+++" would be taken for an added line and
  // "---" for a removed one.
  if (s.starts_with(U"+++") || s.starts_with(U"---")) return TokenKind::Keyword;
  if (s.starts_with(U"@@")) return TokenKind::Function;
  if (s.starts_with(U"+")) return TokenKind::String;
  if (s.starts_with(U"-")) return TokenKind::Number;
  if (s.starts_with(U"diff ") || s.starts_with(U"index ")) return TokenKind::Type;
  return TokenKind::Plain;
}

}  // namespace

Lineas toml(std::string_view text, bool ini) {
  // Setting ini changes one thing: a line whose first non-blank character is ";" then counts as a
  // comment too.
  return por_lineas(text, [&](std::u32string_view s) { return linea_toml(s, ini); });
}

Lineas yaml(std::string_view text) { return por_lineas(text, linea_yaml); }

Lineas diff(std::string_view text) {
  // The first characters settle the kind of the whole line, so one span covers it, 0 to 0 for an
  // empty line.
  return por_lineas(text, [](std::u32string_view s) { return std::vector<Span>{Span{0, s.size(), clase_diff(s)}}; });
}

}  // namespace nivora_widget_text_editor_core::sintaxis
