/*
 * Splits lines into visual rows and converts between (line, column), visible row and y.
 * `MapaAjuste` holds the soft wrap as two tables: the first row of each line and the column where
 * each row starts. `Disposicion` combines that map with the closed folds, and `reindexar` derives
 * from both the per-fold tables that the lookups search by bisection. `con_ajuste` and
 * `con_pliegues` rebuild those tables themselves; a change to the map or the folds by another
 * route needs `reindexar` too. `fila_de_pos` goes from text to visible row and `linea_de_fila`
 * goes back.
 */
#include "nivora_widget_text_editor/geometria.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "chars.hpp"
#include "plat/base/numeric.hpp"
#include "plat/base/utf8.hpp"
#include "plat/unicode/properties.hpp"

namespace nivora_widget_text_editor::geometria {
namespace {

using plat::base::saturate_cast;

// Strips the whole run of trailing CR and LF, so that columns and cuts count only the line's own
// characters.
std::string_view sin_salto(std::string_view linea) {
  while (!linea.empty() && (linea.back() == '\n' || linea.back() == '\r')) linea.remove_suffix(1);
  return linea;
}

// Saturates instead of wrapping around, because the map stores rows and columns in 32 bits.
std::uint32_t a_u32(std::size_t v) noexcept {
  return static_cast<std::uint32_t>(std::min<std::size_t>(v, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace

float Monoespaciada::ancho(std::string_view text) const { return static_cast<float>(detail::char_count(text)) * ancho_caracter; }

float Monoespaciada::x_de_columna(std::string_view /*line*/, std::size_t column) const {
  return static_cast<float>(column) * ancho_caracter;
}

// Rounds to the nearest boundary between characters: at 8 px each, x = 11 gives column 1 and x =
// 12 gives column 2. The negated test also sends NaN to 0.
std::size_t Monoespaciada::columna_en_x(std::string_view /*line*/, float x) const {
  if (!(x > 0.0F)) return 0;
  return saturate_cast<std::size_t>(x / ancho_caracter + 0.5F);
}

// No value means no usable width, NaN included. With 8 px characters, 420 px gives (420 - 20) / 8
// = 50 columns, and 60 px gives 5, raised to the minimum of 8.
std::optional<std::size_t> ancho_ajuste_cols(float ancho, const EditorMetrics& metricas) {
  const float util = ancho - 20.0F;
  if (!(util > 0.0F) || !(metricas.char_width > 0.01F)) return std::nullopt;
  return std::max<std::size_t>(8, saturate_cast<std::size_t>(util / metricas.char_width));
}

// Returns the column where each row after the first starts; empty when the line fits. "hola mundo
// cruel" at 8 columns gives {5, 11}: "hola ", "mundo ", "cruel".
std::vector<std::size_t> cortes_de_linea(std::string_view linea, std::size_t columnas) {
  std::vector<std::size_t> cortes;
  linea = sin_salto(linea);
  if (columnas == 0 || detail::char_count(linea) <= columnas) return cortes;
  // White space of each character, decoded once.
  std::vector<bool> blanco;
  blanco.reserve(linea.size());
  for (std::size_t at = 0; at < linea.size();) {
    const auto d = plat::base::decode_utf8(linea, at);
    blanco.push_back(plat::unicode::is_white_space(d.code_point));
    at += d.length;
  }
  const std::size_t fin = blanco.size();
  for (std::size_t inicio = 0;;) {
    // More than `columnas` characters remain from `inicio` on each pass, so `tope` stays inside
    // `blanco`. This relies on `char_count` and `decode_utf8` dividing the text alike.
    const std::size_t tope = inicio + columnas;
    std::size_t corte = tope;
    // Looks backwards for the last blank in the row and cuts after it, so the blank stays at the
    // row's end. Without one the word is split at `tope`. Either way the cut lies beyond `inicio`,
    // so the loop advances.
    for (std::size_t i = tope; i-- > inicio;) {
      if (blanco[i]) {
        corte = i + 1;
        break;
      }
    }
    cortes.push_back(corte);
    if (fin - corte <= columnas) break;
    inicio = corte;
  }
  return cortes;
}

// Walks from the start of the line, so the cost grows with the column. A column past the end gives
// the line's size.
std::size_t byte_de_columna(std::string_view linea, std::size_t columna) {
  std::size_t at = 0;
  for (std::size_t n = 0; n < columna && at < linea.size(); ++n) at += plat::base::decode_utf8(linea, at).length;
  return std::min(at, linea.size());
}

std::string_view texto_de_fila(std::string_view linea, const FilaVisual& fila) {
  linea = sin_salto(linea);
  if (fila.inicio == 0 && !fila.fin) return linea;
  const std::size_t desde = byte_de_columna(linea, fila.inicio);
  // The `max` keeps the length below from wrapping around if the row's end lies before its start.
  const std::size_t hasta = fila.fin ? std::max(desde, byte_de_columna(linea, *fila.fin)) : linea.size();
  return linea.substr(desde, hasta - desde);
}

namespace {

// Appends the rows of line i, `longitud` characters long.
void anadir_linea(MapaAjuste& mapa, std::size_t i, std::size_t longitud,
                  const nivora_widget_text_editor_core::buffer::Buffer& buffer) {
  // The row index is taken before the push, so it names the row about to be added. Even an empty
  // line gets one row, starting at column 0, and a line that fits is never read from the buffer.
  mapa.primera_fila.push_back(a_u32(mapa.inicio_fila.size()));
  mapa.inicio_fila.push_back(0);
  if (longitud <= mapa.columnas) return;
  for (std::size_t corte : cortes_de_linea(buffer.line(i), mapa.columnas)) mapa.inicio_fila.push_back(a_u32(corte));
}

}  // namespace

// Lines of 3, 16 and 2 characters, the second cut at 5 and 11, give `primera_fila` {0, 1, 4, 5}
// and `inicio_fila` {0, 0, 5, 11, 0}. The extra last entry closes the final line, so the rows of
// line l run from `primera_fila[l]` up to `primera_fila[l + 1]`, exclusive.
MapaAjuste MapaAjuste::entero(std::size_t columnas, std::size_t lineas, std::span<const std::size_t> longitudes,
                              const nivora_widget_text_editor_core::buffer::Buffer& buffer) {
  MapaAjuste mapa;
  mapa.columnas = columnas;
  mapa.lineas = lineas;
  mapa.primera_fila.reserve(lineas + 1);
  mapa.inicio_fila.reserve(lineas);
  for (std::size_t i = 0; i < lineas; ++i) anadir_linea(mapa, i, i < longitudes.size() ? longitudes[i] : 0, buffer);
  mapa.primera_fila.push_back(a_u32(mapa.inicio_fila.size()));
  return mapa;
}

std::optional<MapaAjuste> MapaAjuste::construir(std::size_t columnas, std::size_t lineas,
                                                std::span<const std::size_t> longitudes,
                                                const nivora_widget_text_editor_core::buffer::Buffer& buffer) {
  if (columnas == 0 || lineas == 0) return std::nullopt;
  MapaAjuste mapa = entero(columnas, lineas, longitudes, buffer);
  if (!mapa.ajusta()) return std::nullopt;
  return mapa;
}

// Replaces old lines [desde, hasta_viejo) with lines [desde, hasta_nuevo) of `buffer`, which must
// already hold the edited text. Only those lines are measured and cut again; rows before and after
// are copied.
MapaAjuste MapaAjuste::rehecho(std::size_t desde, std::size_t hasta_viejo, std::size_t hasta_nuevo,
                               const nivora_widget_text_editor_core::buffer::Buffer& buffer) const {
  // The clamps give desde <= hasta_viejo <= lineas and desde <= hasta_nuevo, which the unsigned
  // subtractions below depend on.
  hasta_viejo = std::min(hasta_viejo, lineas);
  desde = std::min(desde, hasta_viejo);
  hasta_nuevo = std::max(desde, std::min(hasta_nuevo, buffer.len_lines()));
  MapaAjuste mapa;
  mapa.columnas = columnas;
  mapa.lineas = lineas - (hasta_viejo - desde) + (hasta_nuevo - desde);
  const std::uint32_t fila_desde = primera_fila[desde];
  const std::uint32_t fila_hasta = primera_fila[hasta_viejo];
  mapa.primera_fila.reserve(mapa.lineas + 1);
  mapa.inicio_fila.reserve(inicio_fila.size() - (fila_hasta - fila_desde) + (hasta_nuevo - desde));
  mapa.primera_fila.assign(primera_fila.begin(), primera_fila.begin() + static_cast<std::ptrdiff_t>(desde));
  mapa.inicio_fila.assign(inicio_fila.begin(), inicio_fila.begin() + fila_desde);
  for (std::size_t i = desde; i < hasta_nuevo; ++i) anadir_linea(mapa, i, buffer.line_len_chars(i), buffer);
  // The rows after the edit keep their starts; their first rows shift.
  const std::uint32_t nueva_fila_hasta = a_u32(mapa.inicio_fila.size());
  // Runs through `lineas` itself to carry the closing entry over. If the edited block ended at row
  // 4 and now ends at row 6, a line that began at row 9 begins at row 11.
  for (std::size_t j = hasta_viejo; j <= lineas; ++j)
    mapa.primera_fila.push_back(primera_fila[j] - fila_hasta + nueva_fila_hasta);
  mapa.inicio_fila.insert(mapa.inicio_fila.end(), inicio_fila.begin() + fila_hasta, inicio_fila.end());
  return mapa;
}

// `fmax` also replaces a NaN height, so `fila_en_y` never divides by zero.
Disposicion::Disposicion(std::size_t n, float alto) : lineas(n), alto_fila(std::fmax(alto, 0.1F)) {}

Disposicion Disposicion::con_ajuste(std::shared_ptr<const MapaAjuste> mapa) && {
  // A map built for another number of lines is dropped, because the lookups index it by line.
  ajuste = (mapa && mapa->lineas == lineas) ? std::move(mapa) : nullptr;
  reindexar();
  return std::move(*this);
}

Disposicion Disposicion::con_pliegues(std::vector<std::pair<std::size_t, std::size_t>> rangos) && {
  const std::size_t last = lineas > 0 ? lineas - 1 : 0;
  std::erase_if(rangos, [&](const auto& r) { return r.second < r.first || r.first == 0 || r.first > last; });
  for (auto& r : rangos) r.second = std::min(r.second, last);
  std::stable_sort(rangos.begin(), rangos.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  pliegues.clear();
  for (const auto& r : rangos) {
    // Adjacent ranges merge as well as overlapping ones: {3, 5} and {6, 8} become {3, 8}. The line
    // before each remaining range is therefore visible.
    if (!pliegues.empty() && r.first <= pliegues.back().second + 1) {
      pliegues.back().second = std::max(pliegues.back().second, r.second);
    } else {
      pliegues.push_back(r);
    }
  }
  reindexar();
  return std::move(*this);
}

// Fills four parallel tables, one entry per fold. Unwrapped, with folds {2, 3} and {6, 8} in 10
// lines: `fila_oculta` {2, 6}, `ocultas` {2, 3}, `ocultas_antes` {0, 2} and `fila_visible` {2, 4}.
void Disposicion::reindexar() {
  ocultas_antes.clear();
  fila_oculta.clear();
  ocultas.clear();
  fila_visible.clear();
  std::size_t suma = 0;
  for (const auto& [a, b] : pliegues) {
    std::size_t v = 0;
    std::size_t w = 0;
    if (ajuste) {
      v = ajuste->primera_fila[std::min(a, ajuste->lineas)];
      w = ajuste->primera_fila[std::min(b + 1, ajuste->lineas)];
    } else {
      v = std::min(a, lineas);
      w = std::min(b + 1, lineas);
    }
    const std::size_t n = w > v ? w - v : 0;
    ocultas_antes.push_back(suma);
    fila_oculta.push_back(v);
    ocultas.push_back(n);
    fila_visible.push_back(v >= suma ? v - suma : 0);
    suma += n;
  }
}

std::size_t Disposicion::total_filas() const { return ajuste ? ajuste->inicio_fila.size() : lineas; }

std::size_t Disposicion::filas_ocultas() const { return ocultas.empty() ? 0 : ocultas.back() + ocultas_antes.back(); }

std::size_t Disposicion::filas_visibles() const {
  const std::size_t t = total_filas();
  const std::size_t h = filas_ocultas();
  return t > h ? t - h : 0;
}

std::size_t Disposicion::filas() const { return std::max<std::size_t>(1, filas_visibles()); }

float Disposicion::alto_total() const { return alto_fila * static_cast<float>(filas()); }

// `filas()` itself is accepted as a row, which gives the bottom edge of the last one.
float Disposicion::y_de(std::size_t fila) const { return alto_fila * static_cast<float>(std::min(fila, filas())); }

std::size_t Disposicion::fila_en_y(float y) const {
  if (!(y > 0.0F)) return 0;
  const std::size_t v = filas_visibles();
  // The small addend keeps a y on a row boundary from falling into the row above through float
  // rounding.
  return std::min(v > 0 ? v - 1 : 0, saturate_cast<std::size_t>(y / alto_fila + 0.0001F));
}

std::optional<std::pair<std::size_t, std::size_t>> Disposicion::pliegue_que_oculta(std::size_t linea) const {
  // Folds are sorted and disjoint, so only the last one starting at or before the line can contain
  // it.
  auto it = std::upper_bound(pliegues.begin(), pliegues.end(), linea,
                             [](std::size_t l, const auto& r) { return l < r.first; });
  if (it == pliegues.begin()) return std::nullopt;
  --it;
  if (linea > it->second) return std::nullopt;
  return *it;
}

std::size_t Disposicion::fila_de_pos(std::size_t linea, std::size_t columna) const {
  std::size_t l = std::min(linea, lineas > 0 ? lineas - 1 : 0);
  std::size_t c = columna;
  if (const auto oculto = pliegue_que_oculta(l)) {
    l = oculto->first - 1;  // ranges never start at line 0
    c = 0;
  }
  std::size_t fila = l;
  if (ajuste) {
    const auto desde = ajuste->inicio_fila.begin() + ajuste->primera_fila[l];
    const auto hasta = ajuste->inicio_fila.begin() + ajuste->primera_fila[l + 1];
    // Each line's first start is 0, so the search passes at least one entry and the subtraction of
    // 1 stays within the line. With starts 0, 5, 11, column 5 belongs to the second row.
    const auto it = std::upper_bound(desde, hasta, c, [](std::size_t col, std::uint32_t s) { return col < s; });
    fila = static_cast<std::size_t>(it - ajuste->inicio_fila.begin()) - 1;
  }
  if (!fila_oculta.empty()) {
    const auto it = std::upper_bound(fila_oculta.begin(), fila_oculta.end(), fila);
    if (it != fila_oculta.begin()) {
      const auto j = static_cast<std::size_t>(it - fila_oculta.begin()) - 1;
      const std::size_t menos = ocultas_antes[j] + std::min(fila - fila_oculta[j], ocultas[j]);
      fila = fila > menos ? fila - menos : 0;
    }
  }
  const std::size_t v = filas_visibles();
  return std::min(fila, v > 0 ? v - 1 : 0);
}

FilaVisual Disposicion::linea_de_fila(std::size_t fila) const {
  const std::size_t v = filas_visibles();
  std::size_t r = std::min(fila, v > 0 ? v - 1 : 0);
  if (!fila_visible.empty()) {
    const auto it = std::upper_bound(fila_visible.begin(), fila_visible.end(), r);
    if (it != fila_visible.begin()) {
      const auto j = static_cast<std::size_t>(it - fila_visible.begin()) - 1;
      // Adds back the rows hidden by this fold and those before it: visible row 4 becomes 4 + 3 +
      // 2 = 9.
      r += ocultas[j] + ocultas_antes[j];
    }
  }
  const std::size_t t = total_filas();
  r = std::min(r, t > 0 ? t - 1 : 0);
  return linea_de_fg(lineas, ajuste.get(), r);
}

FilaVisual Disposicion::linea_de_fg(std::size_t lineas, const MapaAjuste* mapa, std::size_t fila) {
  if (!mapa || mapa->inicio_fila.empty()) return {std::min(fila, lineas > 0 ? lineas - 1 : 0), 0, std::nullopt};
  const std::size_t r = std::min(fila, mapa->inicio_fila.size() - 1);
  // The closing entry is left out of the search, so the result is a line that exists.
  const auto primeras = std::span(mapa->primera_fila).first(mapa->lineas);
  const auto it = std::upper_bound(primeras.begin(), primeras.end(), r,
                                   [](std::size_t row, std::uint32_t first) { return row < first; });
  const auto linea = static_cast<std::size_t>(it - primeras.begin()) - 1;
  FilaVisual out{linea, mapa->inicio_fila[r], std::nullopt};
  // An end is set only when the next row belongs to the same line; no end means the row runs to
  // the line's end.
  if (r + 1 < mapa->primera_fila[linea + 1]) out.fin = mapa->inicio_fila[r + 1];
  return out;
}

}  // namespace nivora_widget_text_editor::geometria
