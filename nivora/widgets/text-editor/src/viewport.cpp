/*
 * Converts between scroll positions, document heights and rows, and turns points in the view into
 * text positions. A scroll position is a row plus a distance into it, so a move goes through one
 * plain y: y_documento joins the two parts, the sum is clamped to max_y, and desde_y splits it
 * again. Rows are counted by the layout passed in, so a position kept from a longer layout is cut
 * to the current row count when it is read.
 */
#include "nivora_widget_text_editor/viewport.hpp"

#include <algorithm>
#include <cmath>

#include "plat/base/numeric.hpp"

namespace nivora_widget_text_editor::viewport {
namespace {

using plat::base::saturate_cast;

std::size_t ultima_visible(const Disposicion& layout) {
  const std::size_t v = layout.filas_visibles();
  return v > 0 ? v - 1 : 0;
}

// Rows that fit in a height; an unknown height counts as 200 rows.
std::size_t filas_en(float alto, float alto_fila) {
  // Written as a negation so that a NaN height takes this path too.
  if (!(alto > 0.0F)) return 200;
  return std::max<std::size_t>(1, saturate_cast<std::size_t>(alto / alto_fila));
}

}  // namespace

Desplazamiento Desplazamiento::desde_y(float y, float x, const Disposicion& layout) {
  y = std::fmax(y, 0.0F);  // NaN too
  const float h = layout.alto_fila;
  Desplazamiento out;
  // The small addition keeps a quotient just under a whole number from falling to the row before.
  // Testing y for 0 first avoids 0 / 0 when the row height is 0.
  out.fila = y == 0.0F ? 0 : std::min(ultima_visible(layout), saturate_cast<std::size_t>(y / h + 0.0001F));
  out.offset = std::fmax(y - h * static_cast<float>(std::min(out.fila, layout.filas())), 0.0F);
  out.x = x;
  return out;
}

float Desplazamiento::y_documento(const Disposicion& layout) const {
  return offset + layout.alto_fila * static_cast<float>(std::min(fila, layout.filas()));
}

Desplazamiento Desplazamiento::normalizar(const Disposicion& layout) const {
  return desde_y(y_documento(layout), x, layout);
}

Viewport Viewport::por_lineas(std::size_t lineas, const EditorMetrics& metricas) {
  Viewport out;
  out.metricas = metricas;
  out.alto = std::fmax(static_cast<float>(std::max<std::size_t>(1, lineas)) * metricas.line_height, 0.0F);
  return out;
}

float Viewport::alto_efectivo(const Disposicion& layout) const {
  return alto > 0.0F ? alto : 200.0F * layout.alto_fila;
}

float Viewport::max_y(const Disposicion& layout) const {
  return std::fmax(0.0F, static_cast<float>(layout.filas()) * layout.alto_fila - alto_efectivo(layout));
}

Desplazamiento Viewport::desplazar_y(const Disposicion& layout, float dy) const {
  // The inner fmax turns a NaN sum into 0, which clamp alone would let through.
  const float y = std::clamp(std::fmax(desplazamiento.y_documento(layout) + dy, 0.0F), 0.0F, max_y(layout));
  return Desplazamiento::desde_y(y, desplazamiento.x, layout);
}

Desplazamiento Viewport::asegurar_fila_visible(const Disposicion& layout, std::size_t fila) const {
  const float h = layout.alto_fila;
  const float m = static_cast<float>(margen) * h;
  const float cur = desplazamiento.y_documento(layout);
  const float top = h * static_cast<float>(std::min(fila, layout.filas()));
  // The smallest scroll that shows the row and its margin: row 8 of height 20 in a view of 100,
  // with no margin, gives 160 + 20 - 100 = 80.
  const float bottom = m + top + h - alto_efectivo(layout);
  float y = cur;
  // The top edge is tested first, so it wins when the view is too short for both.
  if (top - m < cur) {
    y = top - m;
  } else if (bottom > cur) {
    y = bottom;
  }
  y = std::clamp(std::fmax(y, 0.0F), 0.0F, max_y(layout));
  return Desplazamiento::desde_y(y, desplazamiento.x, layout);
}

std::size_t Viewport::filas_completas(const Disposicion& layout) const { return filas_en(alto, layout.alto_fila); }

std::size_t Viewport::filas_a_materializar(const Disposicion& layout) const {
  // Two spare rows cover those cut by the top and bottom edges.
  return filas_en(alto, layout.alto_fila) + 2;
}

std::tuple<std::size_t, std::size_t, float> Viewport::rango_visible(const Disposicion& layout) const {
  const Desplazamiento normal = desplazamiento.normalizar(layout);
  const std::size_t first = std::min(normal.fila, ultima_visible(layout));
  const std::size_t end = std::min(layout.filas(), first + filas_a_materializar(layout));
  return {first, end, -normal.offset};
}

nivora_widget_text_editor_core::buffer::Position Viewport::pos_en(
    const Disposicion& layout, const nivora_widget_text_editor_core::buffer::Buffer& buffer,
    const geometria::MedidorTexto& medidor, float x, float y) const {
  const float doc_y = std::fmax(y - kInsetTop + desplazamiento.y_documento(layout), 0.0F);
  const std::size_t fila =
      doc_y == 0.0F ? 0 : std::min(ultima_visible(layout), saturate_cast<std::size_t>(doc_y / layout.alto_fila + 0.0001F));
  const geometria::FilaVisual row = layout.linea_de_fila(fila);
  const std::string line = buffer.line(row.linea);
  const std::string_view texto = geometria::texto_de_fila(line, row);
  const float en_fila = std::fmax(0.0F, desplazamiento.x + x - kInsetLeft);
  std::size_t columna = plat::base::saturating_add(row.inicio, medidor.columna_en_x(texto, en_fila));
  // A line's last row has no fin, so there the column may lie past the end of the text.
  if (row.fin && *row.fin < columna) columna = *row.fin;
  return {row.linea, columna};
}

}  // namespace nivora_widget_text_editor::viewport
