// The view tree shared by this binary's benchmarks: rows of 49 cells, a third
// of them labels with distinct texts and the rest small clickable boxes, in a
// 1080 × 760 column. 40 rows make the 2,001-node steady-frame tree; more rows
// scale it (50 nodes a row), optionally grouped into sections that can be
// repaint boundaries. One label's text or one box's colour can be changed, for
// frames that differ from the one before by exactly that.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "nivora_compositor/view/view.hpp"

namespace bench_rejilla {

using V = nivora_compositor::view::View<int>;

inline constexpr int kCeldasPorFila = 49;
inline constexpr nivora_compositor::view::Color kCeldaCambiada{0.9f, 0.3f, 0.2f, 1};

struct Rejilla {
  int filas = 40;
  int filas_por_seccion = 0;  // 0: the rows hang from the root
  bool boundaries = false;    // each section is a repaint boundary
  int etiqueta_cambiada = -1;  // the cell index (row × 100 + column) whose label reads differently
  int celda_cambiada = -1;     // the cell index whose box has another colour
  int variante = 0;            // added to every click message
};

// Nodes of the mounted tree: the root, the sections, 50 per row.
inline std::size_t nodos(const Rejilla& r) {
  const int secciones = r.filas_por_seccion > 0 ? (r.filas + r.filas_por_seccion - 1) / r.filas_por_seccion : 0;
  return 1 + static_cast<std::size_t>(secciones) + static_cast<std::size_t>(r.filas) * (kCeldasPorFila + 1);
}

inline V fila(const Rejilla& opciones, int r) {
  using nivora_compositor::view::Color;
  using nivora_compositor::view::TextAlign;
  using plat::flexgrid::px;
  std::vector<V> cells;
  cells.reserve(kCeldasPorFila);
  for (int c = 0; c < kCeldasPorFila; ++c) {
    const int indice = r * 100 + c;
    if (c % 3 == 0) {
      std::string texto = "celda " + std::to_string(indice);
      if (indice == opciones.etiqueta_cambiada) texto += " ·";
      cells.push_back(V{}.text_aligned(texto, 12, Color::kBlack, TextAlign::Start));
    } else {
      const Color fondo = indice == opciones.celda_cambiada ? kCeldaCambiada : Color::kWhite;
      cells.push_back(V{}.size(px(20), px(20)).background(fondo).on_click(indice + opciones.variante));
    }
  }
  return V{}.row().wrap().gap(2, 2).children(std::move(cells));
}

inline V rejilla(const Rejilla& opciones) {
  using plat::flexgrid::px;
  std::vector<V> hijos;
  if (opciones.filas_por_seccion <= 0) {
    hijos.reserve(static_cast<std::size_t>(opciones.filas));
    for (int r = 0; r < opciones.filas; ++r) hijos.push_back(fila(opciones, r));
  } else {
    for (int inicio = 0; inicio < opciones.filas; inicio += opciones.filas_por_seccion) {
      std::vector<V> filas;
      for (int r = inicio; r < opciones.filas && r < inicio + opciones.filas_por_seccion; ++r)
        filas.push_back(fila(opciones, r));
      V seccion = V{}.column().children(std::move(filas));
      if (opciones.boundaries) seccion = std::move(seccion).repaint_boundary(static_cast<std::uint64_t>(inicio) + 1);
      hijos.push_back(std::move(seccion));
    }
  }
  return V{}.column().size(px(1080), px(760)).children(std::move(hijos));
}

}  // namespace bench_rejilla
