// Lines into visual rows: soft wrapping (`MapaAjuste`), rows hidden by closed
// folds, and the row layout (`Disposicion`) that combines both.
//
// Rows all have the same height, so rows and y coordinates convert by
// multiplication. Every row, line and column handed in is clamped to what
// exists; nothing fails. Metrics that are zero, negative or NaN never divide:
// the row height is at least 0.1 px, a character width not above 0.01 px
// builds no wrap map, and every float-to-integer step saturates (NaN gives 0).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nivora_widget_text_editor_core/buffer.hpp"

namespace nivora_widget_text_editor::geometria {

// The text metrics of an editor view. The geometry reads `line_height` and
// `char_width`; `gutter_width` belongs to the view.
struct EditorMetrics {
  float font_size = 12.0F;
  float line_height = 16.8F;
  float char_width = 7.2F;
  float gutter_width = 42.0F;
  friend bool operator==(const EditorMetrics&, const EditorMetrics&) = default;
};

// Measures the text of one line.
class MedidorTexto {
 public:
  virtual ~MedidorTexto() = default;
  [[nodiscard]] virtual float ancho(std::string_view text) const = 0;
  [[nodiscard]] virtual float x_de_columna(std::string_view line, std::size_t column) const = 0;
  // The column nearest to x (not clamped to the line).
  [[nodiscard]] virtual std::size_t columna_en_x(std::string_view line, float x) const = 0;

 protected:
  MedidorTexto() = default;
  MedidorTexto(const MedidorTexto&) = default;
  MedidorTexto& operator=(const MedidorTexto&) = default;
};

// Every character `ancho_caracter` px wide.
class Monoespaciada final : public MedidorTexto {
 public:
  explicit Monoespaciada(float ancho) : ancho_caracter(ancho) {}
  [[nodiscard]] float ancho(std::string_view text) const override;
  [[nodiscard]] float x_de_columna(std::string_view line, std::size_t column) const override;
  [[nodiscard]] std::size_t columna_en_x(std::string_view line, float x) const override;
  float ancho_caracter;
};

// The soft-wrap map: where every line's rows start. Built once, then shared
// read-only by the state and the layouts made from it.
class MapaAjuste {
 public:
  // None when `columnas` or `lineas` is 0, or when no line is longer than
  // `columnas` (unwrapped text needs no map). `longitudes` are the line
  // lengths in characters; a line without an entry is not wrapped.
  [[nodiscard]] static std::optional<MapaAjuste> construir(std::size_t columnas, std::size_t lineas,
                                                           std::span<const std::size_t> longitudes,
                                                           const nivora_widget_text_editor_core::buffer::Buffer& buffer);

  // The map of every line, also when none is longer than `columnas`, so
  // that edits can rebuild it line by line (`columnas` and `lineas` above 0).
  [[nodiscard]] static MapaAjuste entero(std::size_t columnas, std::size_t lineas,
                                         std::span<const std::size_t> longitudes,
                                         const nivora_widget_text_editor_core::buffer::Buffer& buffer);
  // This map after its lines [desde, hasta_viejo) became the lines
  // [desde, hasta_nuevo) of `buffer`: only those are measured again, the
  // rows of the other lines are copied.
  [[nodiscard]] MapaAjuste rehecho(std::size_t desde, std::size_t hasta_viejo, std::size_t hasta_nuevo,
                                   const nivora_widget_text_editor_core::buffer::Buffer& buffer) const;
  // Whether some line takes more than one row.
  [[nodiscard]] bool ajusta() const noexcept { return inicio_fila.size() > lineas; }

  std::vector<std::uint32_t> primera_fila;  // per line its first row; then the total
  std::vector<std::uint32_t> inicio_fila;   // per row its first column
  std::size_t columnas = 0;
  std::size_t lineas = 0;
};

// One visual row: a line and the columns [inicio, fin) it shows; `fin` is
// absent on the last row of a line.
struct FilaVisual {
  std::size_t linea = 0;
  std::size_t inicio = 0;
  std::optional<std::size_t> fin;
  friend bool operator==(const FilaVisual&, const FilaVisual&) = default;
};

// The wrap width in columns of a view: none when the view is not wider than
// 20 px or the character width is not above 0.01; otherwise at least 8.
[[nodiscard]] std::optional<std::size_t> ancho_ajuste_cols(float ancho, const EditorMetrics& metricas);

// The start columns of a line's continuation rows at wrap width `columnas`:
// right after the last white space that fits, else a hard break.
[[nodiscard]] std::vector<std::size_t> cortes_de_linea(std::string_view linea, std::size_t columnas);

// Byte offset of a column's character; the byte length at or past the end.
[[nodiscard]] std::size_t byte_de_columna(std::string_view linea, std::size_t columna);

// The part of the line (its trailing CRs and LFs dropped) that the row shows.
[[nodiscard]] std::string_view texto_de_fila(std::string_view linea, const FilaVisual& fila);

// The rows of a text for one frame or one operation: soft wrapping and the
// line ranges hidden by closed folds.
class Disposicion {
 public:
  Disposicion(std::size_t lineas, float alto_fila);

  // Attaches the map when it was built for as many lines; reindexes.
  [[nodiscard]] Disposicion con_ajuste(std::shared_ptr<const MapaAjuste> mapa) &&;
  // Validates, merges and stores hidden line ranges (first, last); reindexes.
  [[nodiscard]] Disposicion con_pliegues(std::vector<std::pair<std::size_t, std::size_t>> rangos) &&;
  void reindexar();

  [[nodiscard]] std::size_t fila_de_pos(std::size_t linea, std::size_t columna) const;
  [[nodiscard]] std::size_t fila_de_linea(std::size_t linea) const { return fila_de_pos(linea, 0); }
  [[nodiscard]] FilaVisual linea_de_fila(std::size_t fila) const;
  // The row `fila` among all rows (hidden ones included).
  [[nodiscard]] static FilaVisual linea_de_fg(std::size_t lineas, const MapaAjuste* mapa, std::size_t fila);
  [[nodiscard]] bool esta_oculta(std::size_t linea) const { return pliegue_que_oculta(linea).has_value(); }
  [[nodiscard]] std::optional<std::pair<std::size_t, std::size_t>> pliegue_que_oculta(std::size_t linea) const;

  // Visible rows, at least 1.
  [[nodiscard]] std::size_t filas() const;
  [[nodiscard]] float alto_total() const;
  [[nodiscard]] float y_de(std::size_t fila) const;
  [[nodiscard]] std::size_t fila_en_y(float y) const;

  // Rows in all (T), hidden (H) and visible (V, may be 0).
  [[nodiscard]] std::size_t total_filas() const;
  [[nodiscard]] std::size_t filas_ocultas() const;
  [[nodiscard]] std::size_t filas_visibles() const;

  std::vector<std::pair<std::size_t, std::size_t>> pliegues;
  std::vector<std::size_t> ocultas_antes;
  std::vector<std::size_t> fila_oculta;
  std::vector<std::size_t> ocultas;
  std::vector<std::size_t> fila_visible;
  std::size_t lineas;
  std::shared_ptr<const MapaAjuste> ajuste;
  float alto_fila;
};

}  // namespace nivora_widget_text_editor::geometria
