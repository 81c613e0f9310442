// Clipping what a view draws on one line (runs of its text, highlight spans,
// styled spans) to one visual row of that line.
//
// Spans count character columns of the line; runs count bytes of its text.
// Clipped items keep their style unchanged, are shifted to start from the
// row's first column (or byte), and items that become empty are dropped.
// When the row is the whole line (`inicio` 0, no `fin`) the input list itself
// is handed back, borrowed and not copied: the result then lives only as long
// as that list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "nivora_widget_text_editor/geometria.hpp"
#include "nivora_widget_text_editor_core/highlight/span.hpp"
#include "plat/scene/color.hpp"

namespace nivora_widget_text_editor::view {

using geometria::FilaVisual;
using nivora_widget_text_editor_core::highlight::Span;

// One styled run of a line: columns [inicio, fin) and how they are drawn.
struct StyledSpan {
  std::size_t inicio = 0;
  std::size_t fin = 0;  // exclusive
  std::optional<std::string> familia;   // font family; none: the view's face
  plat::scene::Color color;             // text colour
  std::optional<plat::scene::Color> fondo;      // background behind the run
  std::optional<plat::scene::Color> subrayado;  // underline colour
  std::uint16_t peso = 400;             // font weight
  std::uint8_t marcas = 0;              // bit 0 italic, bit 1 strike-through
  friend bool operator==(const StyledSpan&, const StyledSpan&) = default;
};

// One run of a line's text: bytes [inicio, fin) in one colour.
struct TextRun {
  std::size_t inicio = 0;
  std::size_t fin = 0;  // exclusive
  plat::scene::Color color;
  friend bool operator==(const TextRun&, const TextRun&) = default;
};

// A list that is either the caller's own (borrowed) or a new one.
template <class T>
class Recortados {
 public:
  [[nodiscard]] static Recortados prestados(std::span<const T> items) {
    Recortados r;
    r.prestados_ = items;
    return r;
  }
  [[nodiscard]] static Recortados propios(std::vector<T> items) {
    Recortados r;
    r.propios_ = std::move(items);
    return r;
  }
  [[nodiscard]] std::span<const T> items() const noexcept {
    return propios_ ? std::span<const T>(*propios_) : prestados_;
  }
  // True when the items are the input list itself.
  [[nodiscard]] bool es_prestado() const noexcept { return !propios_.has_value(); }

 private:
  std::span<const T> prestados_;
  std::optional<std::vector<T>> propios_;
};

// Runs clipped to the row's bytes in `linea` (the line's text; its trailing
// CRs and LFs do not belong to any row), offsets from the row's first byte.
[[nodiscard]] Recortados<TextRun> runs_de_fila(std::span<const TextRun> runs, std::string_view linea,
                                           const FilaVisual& fila);
// Highlight spans clipped to the row, columns from the row's first column.
[[nodiscard]] Recortados<Span> spans_de_fila(std::span<const Span> spans, const FilaVisual& fila);
// Styled spans clipped to the row, columns from the row's first column.
[[nodiscard]] Recortados<StyledSpan> styled_de_fila(std::span<const StyledSpan> spans, const FilaVisual& fila);

}  // namespace nivora_widget_text_editor::view
