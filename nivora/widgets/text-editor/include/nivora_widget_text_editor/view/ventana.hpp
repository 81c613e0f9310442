// The window of visible rows an editor view shows: rows `primera` to
// `primera + cuantas - 1` of a row layout, numbered from 0 inside the window.
//
// A `Ventana` borrows its `Disposicion` and must not outlive it. Rows and
// lines are clamped by the layout; nothing fails.
#pragma once

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "nivora_widget_text_editor/geometria.hpp"

namespace nivora_widget_text_editor::view {

using geometria::Disposicion;
using geometria::FilaVisual;

// The part of a column range that one window row shows.
struct Tramo {
  std::size_t fila = 0;   // window row
  std::size_t desde = 0;  // columns within the row, [desde, hasta)
  std::size_t hasta = 0;
  bool ultima_de_linea = false;  // the row is its line's last
  friend bool operator==(const Tramo&, const Tramo&) = default;
};

struct Ventana {
  const Disposicion& disposicion;
  std::size_t primera = 0;  // first visible row shown
  std::size_t cuantas = 0;  // rows shown

  // (line of the first window row, line of the last); (0, 0) without rows.
  [[nodiscard]] std::pair<std::size_t, std::size_t> rango_lineas() const;
  // Columns [desde, hasta) of `linea` split by window row, in row order;
  // nothing for an empty range, a hidden line, or rows outside the window.
  [[nodiscard]] std::vector<Tramo> tramos(std::size_t linea, std::size_t desde, std::size_t hasta) const;
  // (window row, column within the row) of a position; none when its line is
  // hidden or its row is outside the window.
  [[nodiscard]] std::optional<std::pair<std::size_t, std::size_t>> ubicar(std::size_t linea,
                                                                           std::size_t columna) const;
  // The contents of window row i, and its line.
  [[nodiscard]] FilaVisual fila_de(std::size_t i) const;
  [[nodiscard]] std::size_t linea_de(std::size_t i) const { return fila_de(i).linea; }

 private:
  [[nodiscard]] bool en_ventana(std::size_t fila) const noexcept;
};

}  // namespace nivora_widget_text_editor::view
