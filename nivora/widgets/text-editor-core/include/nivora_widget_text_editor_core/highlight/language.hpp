// The highlighter's languages: 56 values, their labels, and how a file name or
// a language name (the tag of a fenced code block) selects one.
//
// Names are compared after lower-casing ASCII letters only; nothing fails, and
// any name not listed selects Text. `from_file_name` knows a few whole file
// names (makefiles, dockerfiles, shell and git dot-files, CMakeLists.txt) and
// otherwise looks up the text after the last "." (a leading "." alone does not
// start an extension: ".bashrc" is looked up whole).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace nivora_widget_text_editor_core::highlight {

class Language {
 public:
  // The numbers are the languages' fixed values.
  enum Kind : std::uint8_t {
    Text = 0, Rust = 1, Python = 2, Wat = 3, Js = 4, Ts = 5, Go = 6, C = 7, Cpp = 8, Java = 9,
    Kotlin = 10, Ruby = 11, Php = 12, Swift = 13, Lua = 14, Zig = 15, Haskell = 16, Shell = 17,
    Sql = 18, Rhai = 19, Json = 20, Ron = 21, Toml = 22, Ini = 23, Yaml = 24, Markdown = 25,
    Html = 26, Xml = 27, Css = 28, Diff = 29, CSharp = 30, Scala = 31, Dart = 32, Nim = 33,
    Elixir = 34, Erlang = 35, Clojure = 36, R = 37, Perl = 38, Julia = 39, OCaml = 40, Elisp = 41,
    VimScript = 42, Asm = 43, PowerShell = 44, Batch = 45, Make = 46, CMake = 47, Dockerfile = 48,
    Nix = 49, Terraform = 50, Protobuf = 51, GraphQL = 52, TeX = 53, Groovy = 54, Crystal = 55,
  };
  static constexpr std::size_t kCount = 56;

  constexpr Language(Kind kind = Text) : kind_(kind) {}  // NOLINT: a Kind is a Language
  [[nodiscard]] constexpr Kind kind() const { return kind_; }

  // The label shown for the language ("Text", "C++", "C#", ...).
  [[nodiscard]] std::string_view rotulo() const;

  [[nodiscard]] static Language from_file_name(std::string_view name);
  [[nodiscard]] static Language from_cell_language(std::string_view name);

  friend constexpr bool operator==(Language, Language) = default;

 private:
  Kind kind_;
};

}  // namespace nivora_widget_text_editor_core::highlight

template <>
struct std::hash<nivora_widget_text_editor_core::highlight::Language> {
  std::size_t operator()(nivora_widget_text_editor_core::highlight::Language language) const noexcept {
    return language.kind();
  }
};
