// The scroll position of an editor view and the viewport that converts
// between pixels, rows and positions.
//
// A scroll position is a top row plus how many px of it are scrolled out;
// its document y is `offset` + row height × the row. Every y is clamped to
// [0, max_y] and every row to the rows that exist; an unknown view height
// (`alto` not above 0) counts as 200 rows. 7 px (top) and 10 px (left) are the
// text's insets inside the view.
#pragma once

#include <cstddef>
#include <tuple>

#include "nivora_widget_text_editor/geometria.hpp"
#include "nivora_widget_text_editor_core/buffer.hpp"

namespace nivora_widget_text_editor::state {
class EditorState;
}

namespace nivora_widget_text_editor::viewport {

using geometria::Disposicion;
using geometria::EditorMetrics;

inline constexpr float kInsetTop = 7.0F;
inline constexpr float kInsetLeft = 10.0F;

struct Desplazamiento {
  std::size_t fila = 0;  // the visible row at the top of the view
  float offset = 0.0F;   // px of that row scrolled out above the view, >= 0
  float x = 0.0F;        // horizontal scroll in px

  friend bool operator==(const Desplazamiento&, const Desplazamiento&) = default;

  [[nodiscard]] static Desplazamiento desde_y(float y, float x, const Disposicion& layout);
  [[nodiscard]] float y_documento(const Disposicion& layout) const;
  [[nodiscard]] Desplazamiento normalizar(const Disposicion& layout) const;
};

struct Viewport {
  Desplazamiento desplazamiento;
  std::size_t margen = 0;  // rows kept visible beyond a row brought into view
  float ancho = 0.0F;
  float alto = 0.0F;  // not above 0: not known yet
  EditorMetrics metricas;

  [[nodiscard]] static Viewport por_lineas(std::size_t lineas, const EditorMetrics& metricas);
  [[nodiscard]] float max_y(const Disposicion& layout) const;
  [[nodiscard]] Desplazamiento desplazar_y(const Disposicion& layout, float dy) const;
  [[nodiscard]] Desplazamiento asegurar_fila_visible(const Disposicion& layout, std::size_t fila) const;
  [[nodiscard]] std::size_t filas_completas(const Disposicion& layout) const;
  [[nodiscard]] std::size_t filas_a_materializar(const Disposicion& layout) const;
  // (first row, end row exclusive, y shift of the first row)
  [[nodiscard]] std::tuple<std::size_t, std::size_t, float> rango_visible(const Disposicion& layout) const;
  // The (line, column) under a view point; the column is not clamped to the
  // line's length.
  [[nodiscard]] nivora_widget_text_editor_core::buffer::Position pos_en(
      const Disposicion& layout, const nivora_widget_text_editor_core::buffer::Buffer& buffer,
      const geometria::MedidorTexto& medidor, float x, float y) const;

 private:
  [[nodiscard]] float alto_efectivo(const Disposicion& layout) const;
};

}  // namespace nivora_widget_text_editor::viewport
