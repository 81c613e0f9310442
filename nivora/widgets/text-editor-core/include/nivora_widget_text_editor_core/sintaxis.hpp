// The scanning tokenizers of the highlighter: one table-driven scanner driven
// by a constant language descriptor, and hand-written tokenizers for data
// formats (JSON, RON, TOML and INI, YAML, diff), Markdown, markup (HTML and
// XML) and style sheets.
//
// Every tokenizer takes a whole text and returns one span list per line as
// `highlight::iterate_lines` splits it. Columns count characters, never bytes;
// each line's list is gap-filled (`highlight::fill_gaps`): in column order,
// without overlap or holes, from 0 to the line's length. The diff tokenizer
// gives exactly one span per line. Nothing fails: a text that is not valid
// UTF-8 is read with each bad byte as one U+FFFD character. State carried
// from line to line (an open block comment, a triple-quoted string, a code
// fence, an open tag) lasts for one call only; all functions are pure and
// thread-safe.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "nivora_widget_text_editor_core/highlight/span.hpp"

namespace nivora_widget_text_editor_core::sintaxis {

using highlight::Span;
using highlight::TokenKind;
using Lineas = std::vector<std::vector<Span>>;

// A language descriptor for `tokenizar`. Constant data: the lists point into
// static arrays.
struct Sintaxis {
  std::optional<std::pair<std::u32string_view, std::u32string_view>> bloque;  // block comment
  std::span<const std::u32string_view> palabras;    // keywords: Keyword
  std::span<const std::u32string_view> tipos;       // type names: Type
  std::span<const std::u32string_view> constantes;  // constant words: Number
  std::span<const std::u32string_view> linea;       // line-comment markers
  std::u32string_view comillas;       // characters that open and close a string
  std::u32string_view extra_cuerpo;   // identifier characters besides letters, digits, "_"
  std::u32string_view extra_inicio;   // identifier starts besides letters, "_"
  std::u32string_view sigilos;        // marks joined with a following identifier as Function
  bool comillas_triples = false;      // a tripled quote opens a string that may span lines
  bool ignora_caja = false;           // word lists match ignoring ASCII case
  bool mayuscula_es_tipo = false;     // unclassified capitalised identifiers are Type
  bool directivas = false;            // "#" + letters before any word token is a directive
};

// The descriptors of the table-driven languages (one per block of the
// descriptor file). JS serves JS and TS, C serves C and C++, JAVA serves Java
// and Kotlin, ERRE serves R, HCL serves Terraform.
extern const Sintaxis JS, GO, C, JAVA, RUBY, PHP, SWIFT, LUA, ZIG, HASKELL, SHELL, SQL, RHAI, CSHARP,
    SCALA, DART, NIM, ELIXIR, ERLANG, CLOJURE, ERRE, PERL, JULIA, OCAML, ELISP, VIMSCRIPT, ASM,
    POWERSHELL, BATCH, MAKE, CMAKE, DOCKERFILE, NIX, HCL, PROTO, GRAPHQL, TEX, GROOVY, CRYSTAL;

// The table-driven scanner: the spans of every line of `text` under `desc`.
[[nodiscard]] Lineas tokenizar(std::string_view text, const Sintaxis& desc);

// The first column in [desde, fin) at which all of `aguja` occurs before
// `fin`; none when it cannot fit there.
[[nodiscard]] std::optional<std::size_t> buscar(std::u32string_view linea, std::size_t fin, std::size_t desde,
                                                std::u32string_view aguja);

// Whether `palabra` equals an entry of `lista`, exactly or, with
// `ignora_caja`, ignoring ASCII letter case.
[[nodiscard]] bool clasificar(std::u32string_view palabra, std::span<const std::u32string_view> lista,
                              bool ignora_caja);

// Identifier tests: a start is a letter (Alphabetic), "_" or a character of
// `extra_inicio`; a continuation is also a digit (Numeric) or a character of
// `extra_cuerpo`.
[[nodiscard]] bool inicio_ident(char32_t c, std::u32string_view extra_inicio);
[[nodiscard]] bool cuerpo_ident(char32_t c, const Sintaxis& desc);

namespace json {
// Block and line comments, the double quote, constants true, false, null.
extern const Sintaxis JSON;
// The table scanner with `JSON`; a string followed (after spaces) by ":" is a
// key, Function.
[[nodiscard]] Lineas json(std::string_view text);
}  // namespace json

namespace ron {
// Comments, both quotes, constants true, false, None, Some; capitals are Type.
extern const Sintaxis RON;
// The table scanner with `RON`; an identifier followed (after spaces) by ":"
// is a field name, Function.
[[nodiscard]] Lineas ron(std::string_view text);
}  // namespace ron

// TOML, or INI with `ini` (where ";" also opens a comment line): section
// headers, keys before the first "=", and values by `valor_toml`.
[[nodiscard]] Lineas toml(std::string_view text, bool ini);

// The spans of a TOML value from column `desde` to `fin` of `linea`, not
// gap-filled: strings, "#" comments, numbers and dates, words (true and false
// as Number) and the punctuation "[]{},".
[[nodiscard]] std::vector<Span> valor_toml(std::u32string_view linea, std::size_t fin, std::size_t desde);

// YAML: comments, sequence and document markers, keys, strings, anchors and
// aliases, numbers and the constant words.
[[nodiscard]] Lineas yaml(std::string_view text);

// Unified diff: one span per line, by how the line begins.
[[nodiscard]] Lineas diff(std::string_view text);

// Markdown: code fences, headings, quotes, breaks, list markers, emphasis,
// links, inline code and table pipes.
[[nodiscard]] Lineas markdown(std::string_view text);

// HTML and XML: tags, attributes, attribute values, comments and character
// references; an open comment or tag carries over to the next line.
[[nodiscard]] Lineas marcado(std::string_view text);

// Style sheets: selectors, at-rules, property names, values, hex colours,
// strings and comments; an open block comment or declaration block carries
// over to the next line.
[[nodiscard]] Lineas css(std::string_view text);

}  // namespace nivora_widget_text_editor_core::sintaxis
