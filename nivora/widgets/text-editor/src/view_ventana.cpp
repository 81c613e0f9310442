/*
 * Maps lines and columns of the text to rows counted from the top of a window of rows, and back.
 * The layout answers which row holds a position; the window then subtracts its first row and drops
 * what falls outside. Hidden lines yield no result.
 */
#include "nivora_widget_text_editor/view/ventana.hpp"

#include <algorithm>

#include "plat/base/numeric.hpp"

namespace nivora_widget_text_editor::view {

using plat::base::saturating_add;

bool Ventana::en_ventana(std::size_t fila) const noexcept {
  return fila >= primera && fila < saturating_add(primera, cuantas);
}

FilaVisual Ventana::fila_de(std::size_t i) const { return disposicion.linea_de_fila(saturating_add(primera, i)); }

std::pair<std::size_t, std::size_t> Ventana::rango_lineas() const {
  // Without this, cuantas - 1 would wrap round to the largest size.
  if (cuantas == 0) return {0, 0};
  return {linea_de(0), linea_de(cuantas - 1)};
}

std::vector<Tramo> Ventana::tramos(std::size_t linea, std::size_t desde, std::size_t hasta) const {
  std::vector<Tramo> out;
  if (desde >= hasta || disposicion.esta_oculta(linea)) return out;
  // hasta is exclusive, so hasta - 1 keeps a range that ends at a wrap point off the next row.
  const std::size_t ultima = disposicion.fila_de_pos(linea, hasta - 1);
  for (std::size_t fila = disposicion.fila_de_pos(linea, desde); fila <= ultima; ++fila) {
    const FilaVisual r = disposicion.linea_de_fila(fila);
    if (r.linea != linea) break;
    const std::size_t s = std::max(desde, r.inicio);
    const std::size_t e = r.fin ? std::min(hasta, *r.fin) : hasta;
    // The last field is true on the line's final row, which has no fin.
    if (s < e && en_ventana(fila)) out.push_back(Tramo{fila - primera, s - r.inicio, e - r.inicio, !r.fin});
  }
  return out;
}

std::optional<std::pair<std::size_t, std::size_t>> Ventana::ubicar(std::size_t linea, std::size_t columna) const {
  if (disposicion.esta_oculta(linea)) return std::nullopt;
  const std::size_t fila = disposicion.fila_de_pos(linea, columna);
  if (!en_ventana(fila)) return std::nullopt;
  const FilaVisual r = disposicion.linea_de_fila(fila);
  return std::pair{fila - primera, columna > r.inicio ? columna - r.inicio : 0};
}

}  // namespace nivora_widget_text_editor::view
