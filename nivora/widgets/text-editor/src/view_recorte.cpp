#include <algorithm>

#include "nivora_widget_text_editor/view/recorte.hpp"

namespace nivora_widget_text_editor::view {
namespace {

bool linea_entera(const FilaVisual& fila) { return fila.inicio == 0 && !fila.fin; }

// Items whose [get start, get end) range is intersected with [desde, hasta),
// shifted left by `desde`; empty ones dropped.
template <class T, class Start, class End>
std::vector<T> recortar(std::span<const T> items, std::size_t desde, std::optional<std::size_t> hasta, Start start,
                        End end) {
  std::vector<T> out;
  for (const T& item : items) {
    const std::size_t s = std::max(item.*start, desde);
    const std::size_t e = hasta ? std::min(item.*end, *hasta) : item.*end;
    if (s >= e) continue;
    T& kept = out.emplace_back(item);
    kept.*start = s - desde;
    kept.*end = e - desde;
  }
  return out;
}

}  // namespace

Recortados<TextRun> runs_de_fila(std::span<const TextRun> runs, std::string_view linea, const FilaVisual& fila) {
  if (linea_entera(fila)) return Recortados<TextRun>::prestados(runs);
  // The row's bytes, found as the slice of the line that the row shows.
  const std::string_view texto = geometria::texto_de_fila(linea, fila);
  const auto desde = static_cast<std::size_t>(texto.data() - linea.data());
  return Recortados<TextRun>::propios(recortar(runs, desde, desde + texto.size(), &TextRun::inicio, &TextRun::fin));
}

Recortados<Span> spans_de_fila(std::span<const Span> spans, const FilaVisual& fila) {
  if (linea_entera(fila)) return Recortados<Span>::prestados(spans);
  return Recortados<Span>::propios(recortar(spans, fila.inicio, fila.fin, &Span::start, &Span::end));
}

Recortados<StyledSpan> styled_de_fila(std::span<const StyledSpan> spans, const FilaVisual& fila) {
  if (linea_entera(fila)) return Recortados<StyledSpan>::prestados(spans);
  return Recortados<StyledSpan>::propios(
      recortar(spans, fila.inicio, fila.fin, &StyledSpan::inicio, &StyledSpan::fin));
}

}  // namespace nivora_widget_text_editor::view
