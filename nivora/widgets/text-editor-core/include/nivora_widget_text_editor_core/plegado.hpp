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
// one line at a time and only those they need; a source that hands out its
// text in pieces (`TextoEnTrozos`, the buffer again) is read piece by piece
// where many lines are read in order. `plegables` takes the whole list of
// lines at once.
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

// Reads the indentation of lines from a text handed over in pieces, in order,
// the first piece beginning at the start of a line: each piece gives the
// widths of the lines whose width it settles, in line order, one entry per
// line (none for a blank line). A line is settled by its first character
// that is neither a space nor a tab, or by its break; a line still in its
// indentation when the text ends is blank. Pieces must begin on character
// boundaries and never part a CR LF pair (the buffer's pieces do not).
class LectorDeSangrias {
 public:
  [[nodiscard]] const std::vector<std::optional<std::size_t>>& leer(std::string_view trozo);

 private:
  std::vector<std::optional<std::size_t>> anchos_;
  std::size_t ancho_ = 0;
  bool en_sangria_ = true;
};

// A line source that also hands out its text in pieces (the buffer does):
// the byte where a line starts, and the piece holding a byte with that
// piece's first byte.
template <class S>
concept TextoEnTrozos = LineSource<S> && requires(const S& source, std::size_t index) {
  { source.len_bytes() } -> std::convertible_to<std::size_t>;
  { source.line_to_byte(index) } -> std::convertible_to<std::size_t>;
  { source.chunk_at_byte(index).text } -> std::convertible_to<std::string_view>;
  { source.chunk_at_byte(index).start } -> std::convertible_to<std::size_t>;
};

// Calls `sigue(i, width of line i)` for the lines from `desde` on, in order,
// until it returns false or the text ends. A source in pieces is read piece
// by piece, so a walk over many lines costs their bytes, with no lookup and
// no copy per line.
template <LineSource S, class F>
void recorrer_sangrias(const S& source, std::size_t desde, F&& sigue) {
  const std::size_t total = source.len_lines();
  if (desde >= total) return;
  if constexpr (TextoEnTrozos<S>) {
    LectorDeSangrias lector;
    std::size_t linea = desde;
    const std::size_t fin = source.len_bytes();
    for (std::size_t byte = source.line_to_byte(desde); byte < fin;) {
      const auto trozo = source.chunk_at_byte(byte);
      const std::string_view texto = trozo.text;
      if (texto.empty()) break;
      for (const std::optional<std::size_t>& ancho : lector.leer(texto.substr(byte - trozo.start)))
        if (!sigue(linea++, ancho)) return;
      byte = trozo.start + texto.size();
    }
    // The lines left unsettled (the last one, still in its indentation) are blank.
    for (; linea < total; ++linea)
      if (!sigue(linea, std::optional<std::size_t>{})) return;
  } else {
    for (std::size_t i = desde; i < total; ++i)
      if (!sigue(i, sangria(source.line(i)))) return;
  }
}

// The fold whose header is line `linea`, if any. It reads every line of the
// fold and the one that ends it, in order.
template <LineSource S>
[[nodiscard]] std::optional<Pliegue> plegable_desde(const S& source, std::size_t linea) {
  if (linea >= source.len_lines()) return std::nullopt;
  const auto header = sangria(source.line(linea));
  if (!header) return std::nullopt;
  std::optional<std::size_t> fin;
  recorrer_sangrias(source, linea + 1, [&](std::size_t i, std::optional<std::size_t> width) {
    if (!width) return true;
    if (*width <= *header) return false;
    fin = i;
    return true;
  });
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
