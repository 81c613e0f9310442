// Foldable blocks from indentation alone, with no knowledge of any language: a
// line opens a fold when the next non-blank lines are indented deeper than it.
//
// Indentation width (`sangria`): a space counts 1, a TAB advances to the next
// multiple of 4; the first other character ends the count (VT and FF are such
// characters). A line of only spaces and tabs before its end or its line break
// (LF or CR) is blank and has no width.
//
// A fold (`Pliegue`) runs from its header line `inicio` to its last deeper
// line `fin` (after `inicio`); closing it hides the lines after the header up
// to and including `fin`. Blank lines inside a block are inside its fold,
// blank lines after its last deeper line are not.
//
// The functions read lines from any `LineSource` (the editor's buffer is one),
// one line at a time and only those they need; `plegables` takes the whole
// list of lines at once.
#pragma once

#include <concepts>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nivora_widget_text_editor_core::plegado {

struct Pliegue {
  std::size_t inicio = 0;
  std::size_t fin = 0;
  friend bool operator==(const Pliegue&, const Pliegue&) = default;
};

// What the folding functions read: the number of lines and the text of line i
// (with or without its line break).
template <class S>
concept LineSource = requires(const S& source, std::size_t index) {
  { source.len_lines() } -> std::convertible_to<std::size_t>;
  { source.line(index) } -> std::convertible_to<std::string_view>;
};

// The indentation width of a line; none for a blank line.
[[nodiscard]] std::optional<std::size_t> sangria(std::string_view line) noexcept;

// The fold whose header is line `linea`, if any.
template <LineSource S>
[[nodiscard]] std::optional<Pliegue> plegable_desde(const S& source, std::size_t linea) {
  const std::size_t total = source.len_lines();
  if (linea >= total) return std::nullopt;
  const auto header = sangria(source.line(linea));
  if (!header) return std::nullopt;
  std::optional<std::size_t> fin;
  for (std::size_t i = linea + 1; i < total; ++i) {
    const auto width = sangria(source.line(i));
    if (!width) continue;
    if (*width <= *header) break;
    fin = i;
  }
  if (!fin) return std::nullopt;
  return Pliegue{linea, *fin};
}

// Whether a fold starts at line `linea` (exactly when `plegable_desde` gives
// one, reading only up to the first non-blank line after it).
template <LineSource S>
[[nodiscard]] bool hay_plegable_en(const S& source, std::size_t linea) {
  const std::size_t total = source.len_lines();
  if (linea >= total) return false;
  const auto header = sangria(source.line(linea));
  if (!header) return false;
  for (std::size_t i = linea + 1; i < total; ++i)
    if (const auto width = sangria(source.line(i))) return *width > *header;
  return false;
}

// Every fold of the text, ordered by header line: one pass over the widths
// with a stack of open headers.
[[nodiscard]] std::vector<Pliegue> plegables(std::vector<std::string> lineas);

// The fold of `pliegues` whose header is line `linea`, if any.
[[nodiscard]] std::optional<Pliegue> plegable_en(const std::vector<Pliegue>& pliegues, std::size_t linea);

// The header lines of the blocks that enclose line `linea`, outermost first,
// looking at most `distancia` lines down for the line's own width (from the
// first non-blank line at or after it) and at most `distancia` lines up for
// headers: each header is less indented than the one below it, and a header
// of width 0 is the last.
template <LineSource S>
[[nodiscard]] std::vector<std::size_t> cadena_de_bloques(const S& source, std::size_t linea, std::size_t distancia) {
  const std::size_t total = source.len_lines();
  std::optional<std::size_t> umbral;
  for (std::size_t i = linea; i < total && i - linea < distancia; ++i) {
    umbral = sangria(source.line(i));
    if (umbral) break;
  }
  std::vector<std::size_t> cabeceras;
  if (!umbral) return cabeceras;
  const std::size_t tope = linea > distancia ? linea - distancia : 0;
  for (std::size_t i = linea; i > tope;) {
    --i;
    const auto width = sangria(source.line(i));
    if (!width || *width >= *umbral) continue;
    cabeceras.insert(cabeceras.begin(), i);
    umbral = width;
    if (*width == 0) break;
  }
  return cabeceras;
}

}  // namespace nivora_widget_text_editor_core::plegado
