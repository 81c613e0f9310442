// The dispatch from a language to its tokenizer.
#include "highlight_wat.hpp"
#include "nivora_widget_text_editor_core/highlight/highlighter.hpp"
#include "nivora_widget_text_editor_core/sintaxis.hpp"

namespace nivora_widget_text_editor_core::highlight {

namespace {

// The descriptor of a table-driven language; none for the others.
const sintaxis::Sintaxis* descriptor(Language language) {
  namespace s = sintaxis;
  // Related languages share one descriptor, so a change made to the table for JS also changes TS,
  // and likewise for C with C++ and Java with Kotlin.
  switch (language.kind()) {
    case Language::Js: case Language::Ts: return &s::JS;
    case Language::Go: return &s::GO;
    case Language::C: case Language::Cpp: return &s::C;
    case Language::Java: case Language::Kotlin: return &s::JAVA;
    case Language::Ruby: return &s::RUBY;
    case Language::Php: return &s::PHP;
    case Language::Swift: return &s::SWIFT;
    case Language::Lua: return &s::LUA;
    case Language::Zig: return &s::ZIG;
    case Language::Haskell: return &s::HASKELL;
    case Language::Shell: return &s::SHELL;
    case Language::Sql: return &s::SQL;
    case Language::Rhai: return &s::RHAI;
    case Language::CSharp: return &s::CSHARP;
    case Language::Scala: return &s::SCALA;
    case Language::Dart: return &s::DART;
    case Language::Nim: return &s::NIM;
    case Language::Elixir: return &s::ELIXIR;
    case Language::Erlang: return &s::ERLANG;
    case Language::Clojure: return &s::CLOJURE;
    case Language::R: return &s::ERRE;
    case Language::Perl: return &s::PERL;
    case Language::Julia: return &s::JULIA;
    case Language::OCaml: return &s::OCAML;
    case Language::Elisp: return &s::ELISP;
    case Language::VimScript: return &s::VIMSCRIPT;
    case Language::Asm: return &s::ASM;
    case Language::PowerShell: return &s::POWERSHELL;
    case Language::Batch: return &s::BATCH;
    case Language::Make: return &s::MAKE;
    case Language::CMake: return &s::CMAKE;
    case Language::Dockerfile: return &s::DOCKERFILE;
    case Language::Nix: return &s::NIX;
    case Language::Terraform: return &s::HCL;
    case Language::Protobuf: return &s::PROTO;
    case Language::GraphQL: return &s::GRAPHQL;
    case Language::TeX: return &s::TEX;
    case Language::Groovy: return &s::GROOVY;
    case Language::Crystal: return &s::CRYSTAL;
    // Null is an ordinary answer, not an error: it covers the kinds with a scanner of their own in
    // `tokenized`, the two parsed into trees, and plain text.
    default: return nullptr;
  }
}

// The lines of a language without a syntax tree, from its tokenizer.
LineSpans::Lines tokenized(Language language, std::string_view text) {
  // Languages with a dedicated scanner return straight from this switch; the rest leave it by
  // `default` and are looked up among the descriptors. A language listed in both places would use
  // its scanner, and its descriptor would never be read.
  switch (language.kind()) {
    case Language::Wat: return detalle::wat_lines(text);
    case Language::Json: return sintaxis::json::json(text);
    case Language::Ron: return sintaxis::ron::ron(text);
    // TOML and INI go through the same scanner and differ only in the flag, so a change to that
    // scanner has to be checked against both.
    case Language::Toml: return sintaxis::toml(text, false);
    case Language::Ini: return sintaxis::toml(text, true);
    case Language::Yaml: return sintaxis::yaml(text);
    case Language::Diff: return sintaxis::diff(text);
    case Language::Markdown: return sintaxis::markdown(text);
    case Language::Html: case Language::Xml: return sintaxis::marcado(text);
    case Language::Css: return sintaxis::css(text);
    default: break;
  }
  // The descriptor is dereferenced only after the null test. A kind with neither scanner nor
  // descriptor, such as Text, still gets one Plain span for each line, so callers receive lines
  // for every language.
  if (const sintaxis::Sintaxis* desc = descriptor(language)) return sintaxis::tokenizar(text, *desc);
  return plain_lines(text);
}

}  // namespace

// Picks between the two ways of colouring. Rust and Python go to the tree-sitter path with their
// classifier passed along, which is how `rust_kind` and `python_kind` come to be used; `owner`
// matters only there. Every other language is scanned by `tokenized`, whose lines are wrapped in a
// LineSpans, and `owner` is ignored. A new tree-based language needs a case here and a classifier
// of the same signature.
LineSpans Highlighter::highlight(Language language, std::string_view text, TreeOwner owner) {
  switch (language.kind()) {
    case Language::Rust: return highlight_treesitter(language, text, rust_kind, owner);
    case Language::Python: return highlight_treesitter(language, text, python_kind, owner);
    default: return LineSpans(tokenized(language, text));
  }
}

}  // namespace nivora_widget_text_editor_core::highlight
