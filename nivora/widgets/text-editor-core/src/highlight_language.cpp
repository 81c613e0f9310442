/*
 * Turns a cell's language name or a file name into a Language, and a Language back into its label.
 * One constexpr table serves both directions: it is searched by name and indexed by value, so its
 * rows must stay in the order of the values, which is checked while compiling. Input is lowered to
 * match the table's spelling before any comparison. File names are first tried against special
 * names such as "makefile", then by their extension, and whatever is not recognised becomes Text.
 */
#include <array>
#include <initializer_list>
#include <string>
#include <string_view>

#include "nivora_widget_text_editor_core/highlight/language.hpp"

namespace nivora_widget_text_editor_core::highlight {
namespace {

// The C++ and HTML rows fill all fifteen slots, so a sixteenth name in either needs a larger
// array. The views point at string literals and stay valid for the whole run.
struct Entry {
  Language::Kind kind;
  std::string_view label;
  // Lower case; unused slots are empty and never match.
  std::array<std::string_view, 15> names;
};

// Listed in the order of the values; `rotulo` indexes it by value.
constexpr std::array<Entry, Language::kCount> kTable{{
    {Language::Text, "Text", {}},
    {Language::Rust, "Rust", {"rs", "rust"}},
    {Language::Python, "Python", {"py", "pyi", "pyw", "python", "bzl", "bazel", "gyp", "star"}},
    {Language::Wat, "WAT", {"wat", "wasm"}},
    {Language::Js, "JS", {"js", "cjs", "mjs", "jsx", "javascript"}},
    {Language::Ts, "TS", {"ts", "cts", "mts", "tsx", "typescript"}},
    {Language::Go, "Go", {"go"}},
    {Language::C, "C", {"c", "h", "m", "mm"}},
    {Language::Cpp, "C++", {"cc", "cpp", "cxx", "c++", "hh", "hpp", "hxx", "cu", "glsl", "hlsl", "wgsl", "metal",
                            "vert", "frag", "comp"}},
    {Language::Java, "Java", {"java"}},
    {Language::Kotlin, "Kotlin", {"kt", "kts", "kotlin"}},
    {Language::Ruby, "Ruby", {"rb", "ruby"}},
    {Language::Php, "PHP", {"php"}},
    {Language::Swift, "Swift", {"swift"}},
    {Language::Lua, "Lua", {"lua"}},
    {Language::Zig, "Zig", {"zig"}},
    {Language::Haskell, "Haskell", {"hs", "haskell"}},
    {Language::Shell, "Shell", {"sh", "bash", "zsh", "ksh", "fish", "nu", "shell"}},
    {Language::Sql, "SQL", {"sql"}},
    {Language::Rhai, "Rhai", {"rhai"}},
    {Language::Json, "JSON", {"json", "jsonc"}},
    {Language::Ron, "RON", {"ron"}},
    {Language::Toml, "TOML", {"toml", "lock"}},
    {Language::Ini, "INI", {"ini", "cfg", "conf", "env", "properties", "desktop", "service", "gitignore",
                            "dockerignore", "editorconfig", "npmrc"}},
    {Language::Yaml, "YAML", {"yaml", "yml"}},
    {Language::Markdown, "Markdown", {"md", "mdx", "markdown", "org", "adoc", "asciidoc"}},
    {Language::Html, "HTML", {"html", "htm", "vue", "svelte", "astro", "ejs", "erb", "hbs", "j2", "jinja", "jinja2",
                              "liquid", "mustache", "tmpl", "twig"}},
    {Language::Xml, "XML", {"xml", "xhtml", "svg", "xaml", "plist", "csproj", "ui", "storyboard", "gradle.kts"}},
    {Language::Css, "CSS", {"css", "scss", "sass", "less", "styl"}},
    {Language::Diff, "Diff", {"diff", "patch"}},
    {Language::CSharp, "C#", {"cs", "csx"}},
    {Language::Scala, "Scala", {"scala", "sc"}},
    {Language::Dart, "Dart", {"dart"}},
    {Language::Nim, "Nim", {"nim", "nims", "nimble"}},
    {Language::Elixir, "Elixir", {"ex", "exs", "eex", "heex"}},
    {Language::Erlang, "Erlang", {"erl", "hrl"}},
    {Language::Clojure, "Clojure", {"clj", "cljs", "cljc", "edn"}},
    {Language::R, "R", {"r"}},
    {Language::Perl, "Perl", {"pl", "pm", "perl"}},
    {Language::Julia, "Julia", {"jl"}},
    {Language::OCaml, "OCaml", {"ml", "mli"}},
    {Language::Elisp, "Elisp", {"el", "elisp"}},
    {Language::VimScript, "VimScript", {"vim", "vimrc"}},
    {Language::Asm, "Asm", {"s", "asm", "nasm"}},
    {Language::PowerShell, "PowerShell", {"ps1", "psm1", "psd1"}},
    {Language::Batch, "Batch", {"bat", "cmd"}},
    {Language::Make, "Make", {"mk", "mak", "make", "just"}},
    {Language::CMake, "CMake", {"cmake"}},
    {Language::Dockerfile, "Dockerfile", {"dockerfile", "containerfile"}},
    {Language::Nix, "Nix", {"nix"}},
    {Language::Terraform, "Terraform", {"tf", "tfvars", "hcl"}},
    {Language::Protobuf, "Protobuf", {"proto"}},
    {Language::GraphQL, "GraphQL", {"graphql", "gql"}},
    {Language::TeX, "TeX", {"tex", "sty", "cls", "bib"}},
    {Language::Groovy, "Groovy", {"groovy", "gradle"}},
    {Language::Crystal, "Crystal", {"cr"}},
}};

// Guards the indexing in `rotulo`: a row out of place would give some languages another's label. A
// missing row is caught too, since the array's last element would then be value-initialised with
// kind 0, which differs from its index.
constexpr bool table_in_value_order() {
  for (std::size_t i = 0; i < kTable.size(); ++i)
    if (kTable[i].kind != i) return false;
  return true;
}
static_assert(table_in_value_order(), "language table rows follow the values");

// Changes only A to Z, whatever the locale, so the bytes of multi-byte UTF-8 characters pass
// through untouched.
std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

bool one_of(std::string_view name, std::initializer_list<std::string_view> names) {
  for (std::string_view candidate : names)
    if (name == candidate) return true;
  return false;
}

// An empty name is answered before the search because it would equal the unused slots. Rows are
// searched in order and the first match wins, so a name added to two rows would belong to the
// earlier one.
Language lookup_lower(std::string_view lower) {
  if (lower.empty()) return Language::Text;
  for (const Entry& entry : kTable)
    for (std::string_view candidate : entry.names)
      if (lower == candidate) return entry.kind;
  return Language::Text;
}

}  // namespace

// There is no bounds check: `kind_` has to be below `kCount`.
std::string_view Language::rotulo() const { return kTable[kind_].label; }

// The whole name is looked up, with no splitting at dots: "Python" and "PY" both give Python,
// while ".py" gives Text.
Language Language::from_cell_language(std::string_view name) { return lookup_lower(ascii_lower(name)); }

// Expects a bare file name, since "src/makefile" would equal none of the special names. `whole`
// and `stem` are views into `lower`, which therefore has to live until the return.
Language Language::from_file_name(std::string_view name) {
  const std::string lower = ascii_lower(name);
  const std::string_view whole = lower;
  // Without a dot, `find` gives npos and the stem is the whole name; for ".env" the stem is empty.
  const std::string_view stem = whole.substr(0, whole.find('.'));

  // The special names must come before the extension: "Makefile.am" has the stem "makefile" and is
  // Make, whereas its extension "am" is in no row and would give Text.
  if (one_of(whole, {"gnumakefile", "makefile", "justfile", "rakefile"}) || one_of(stem, {"gnumakefile", "makefile"}))
    return Make;
  if (one_of(stem, {"containerfile", "dockerfile"})) return Dockerfile;
  // These names begin with their only dot, so the extension rule below would not split them; they
  // are matched whole, dot included.
  if (one_of(whole, {".env", ".npmrc", ".gitignore", ".gitconfig", ".gitmodules", ".dockerignore", ".editorconfig"}))
    return Ini;
  if (one_of(whole, {".zshrc", ".bashrc", ".zshenv", ".profile", ".bash_profile", "pkgbuild", "apkbuild"}))
    return Shell;
  if (whole == "cmakelists.txt") return CMake;

  // The last dot counts, so "a.test.py" gives "py". A dot in first place starts no extension, and
  // a name without one is looked up whole. "notes." leaves an empty extension, which gives Text.
  const std::size_t dot = whole.rfind('.');
  const bool has_extension = dot != std::string_view::npos && dot != 0;
  return lookup_lower(has_extension ? whole.substr(dot + 1) : whole);
}

}  // namespace nivora_widget_text_editor_core::highlight
