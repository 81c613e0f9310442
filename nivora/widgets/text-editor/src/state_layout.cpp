// The state's soft wrap, row moves, scrolling and folding commands.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "nivora_widget_text_editor/state.hpp"

namespace nivora_widget_text_editor::state {

namespace plegado = core::plegado;

// --- soft wrap

void EditorState::set_ajuste(bool on) {
  ajuste = on;
  if (!on) {
    mapa_ajuste.reset();
    clave_ajuste.reset();
  }
}

bool EditorState::alternar_ajuste() {
  set_ajuste(!ajuste);
  return ajuste;
}

void EditorState::preparar_ajuste(float ancho, const EditorMetrics& metrics) {
  if (!ajuste) return;
  desplazamiento.x = 0.0F;
  const auto columnas = geometria::ancho_ajuste_cols(ancho, metrics);
  if (!columnas) return;
  const ClaveAjuste clave{*columnas, revision, line_count()};
  if (clave_ajuste == clave) return;
  const auto longitudes = buffer.line_lens();
  auto mapa = geometria::MapaAjuste::construir(*columnas, line_count(), longitudes, buffer);
  mapa_ajuste = mapa ? std::make_shared<const geometria::MapaAjuste>(std::move(*mapa)) : nullptr;
  clave_ajuste = clave;
}

Disposicion EditorState::disposicion(const EditorMetrics& metrics) const {
  Disposicion layout = Disposicion(line_count(), std::fmax(metrics.line_height, 0.1F)).con_ajuste(mapa_ajuste);
  if (!plegados.empty()) layout = std::move(layout).con_pliegues(tramos_plegados());
  return layout;
}

bool EditorState::borde_de_renglon(bool to_start, bool extend) {
  if (!ajuste_activo()) return false;
  const Disposicion layout = disposicion(EditorMetrics{});
  const auto una = [&](Cursor& c) {
    const geometria::FilaVisual row = layout.linea_de_fila(layout.fila_de_pos(c.caret.line, c.caret.column));
    if (to_start) {
      if (row.inicio == 0) return c.move_home(buffer, extend);
      c.begin_motion(extend);
      c.caret.column = row.inicio;
      c.preferred_col = row.inicio;
    } else {
      if (!row.fin) return c.move_end(buffer, extend);
      c.begin_motion(extend);
      const std::size_t column = std::max(row.inicio, *row.fin - 1);
      c.caret.column = column;
      c.preferred_col = column;
    }
  };
  una(cursor);
  for (Cursor& extra : extra_cursors) una(extra);
  dedupe_cursors();
  return true;
}

bool EditorState::mover_renglones(std::int64_t rows, bool extend) {
  if (!ajuste_activo()) return false;
  const Disposicion layout = disposicion(EditorMetrics{});
  const std::size_t visibles = layout.filas_visibles();
  const std::size_t last = visibles > 0 ? visibles - 1 : 0;
  const auto una = [&](Cursor& c) {
    c.begin_motion(extend);
    const std::size_t r = layout.fila_de_pos(c.caret.line, c.caret.column);
    const geometria::FilaVisual row = layout.linea_de_fila(r);
    if (rows < 0 && r == 0) {
      c.caret = {0, 0};
      c.preferred_col = 0;
      return;
    }
    if (rows > 0 && r == last) {
      const std::size_t line = buffer.len_lines() - 1;
      c.caret = {line, buffer.line_len_chars(line)};
      c.preferred_col = c.caret.column;
      return;
    }
    const std::size_t magnitude =
        rows < 0 ? static_cast<std::size_t>(-(rows + 1)) + 1 : static_cast<std::size_t>(rows);
    const std::size_t target = rows < 0 ? (magnitude > r ? 0 : r - magnitude) : std::min(last, r + magnitude);
    const geometria::FilaVisual to = layout.linea_de_fila(target);
    const std::size_t offset = c.preferred_col > row.inicio ? c.preferred_col - row.inicio : 0;
    const std::size_t last_column = to.fin ? std::max(to.inicio, *to.fin - 1) : buffer.line_len_chars(to.linea);
    c.preferred_col = to.inicio + offset;
    c.caret = {to.linea, std::min(c.preferred_col, last_column)};
  };
  una(cursor);
  for (Cursor& extra : extra_cursors) una(extra);
  dedupe_cursors();
  return true;
}

// --- viewport and scrolling

Position EditorState::pos_en(const Viewport& view, float x, float y) const {
  const geometria::Monoespaciada medidor(std::fmax(view.metricas.char_width, 0.01F));
  return view.pos_en(disposicion(view.metricas), buffer, medidor, x, y);
}

void EditorState::desplazar_px(const Viewport& view, float dy) {
  preparar_ajuste(view.ancho, view.metricas);
  desplazamiento = view.desplazar_y(disposicion(view.metricas), dy);
}

void EditorState::asegurar_caret_visible(const Viewport& view) {
  preparar_ajuste(view.ancho, view.metricas);
  const Disposicion layout = disposicion(view.metricas);
  desplazamiento = view.asegurar_fila_visible(layout, layout.fila_de_pos(cursor.caret.line, cursor.caret.column));
}

void EditorState::scroll_by(std::int32_t lines) {
  const auto target = static_cast<std::int64_t>(std::min<std::size_t>(desplazamiento.fila, INT64_MAX)) + lines;
  const std::size_t fila = target <= 0 ? 0 : static_cast<std::size_t>(target);
  desplazamiento.fila = std::min(fila, line_count() - 1);
  desplazamiento.offset = 0.0F;
}

void EditorState::ensure_caret_visible(std::size_t visible_lines) {
  if (visible_lines == 0) return;
  const std::size_t line = cursor.caret.line;
  if (line < desplazamiento.fila) {
    desplazamiento.fila = line;
  } else if (line >= desplazamiento.fila + visible_lines) {
    desplazamiento.fila = line + 1 - visible_lines;
  }
  desplazamiento.fila = std::min(desplazamiento.fila, line_count() - 1);
  desplazamiento.offset = 0.0F;
}

// --- folding

bool EditorState::alternar_pliegue(std::size_t line) {
  if (const auto it = std::find(plegados.begin(), plegados.end(), line); it != plegados.end()) {
    plegados.erase(it);
    return true;
  }
  if (!plegado::plegable_desde(buffer, line)) return false;
  plegados.push_back(line);
  std::sort(plegados.begin(), plegados.end());
  rescatar_caret();
  return true;
}

void EditorState::plegar_todo() {
  std::vector<std::size_t> cerrados;
  std::optional<std::size_t> fin;
  for (const plegado::Pliegue& p : plegables()) {
    if (fin && p.inicio <= *fin) continue;
    cerrados.push_back(p.inicio);
    fin = p.fin;
  }
  plegados = std::move(cerrados);
  rescatar_caret();
}

bool EditorState::esta_plegado(std::size_t line) const {
  return std::find(plegados.begin(), plegados.end(), line) != plegados.end();
}

std::vector<std::pair<std::size_t, std::size_t>> EditorState::tramos_plegados() const {
  std::vector<std::pair<std::size_t, std::size_t>> tramos;
  for (std::size_t h : plegados) {
    const auto p = plegado::plegable_desde(buffer, h);
    if (p && p->fin > h) tramos.emplace_back(h + 1, p->fin);
  }
  return tramos;
}

std::vector<plegado::Pliegue> EditorState::plegables() const {
  std::vector<std::string> lineas;
  lineas.reserve(line_count());
  for (std::size_t i = 0; i < line_count(); ++i) lineas.push_back(buffer.line(i));
  return plegado::plegables(std::move(lineas));
}

bool EditorState::hay_plegable_en(std::size_t line) const { return plegado::hay_plegable_en(buffer, line); }

std::optional<plegado::Pliegue> EditorState::plegable_en_linea(std::size_t line) const {
  return plegado::plegable_desde(buffer, line);
}

std::vector<std::size_t> EditorState::lineas_pegajosas(std::size_t line, std::size_t count) const {
  if (count == 0) return {};
  auto cabeceras = plegado::cadena_de_bloques(buffer, line, 2000);
  if (cabeceras.size() > count) cabeceras.erase(cabeceras.begin(), cabeceras.end() - static_cast<std::ptrdiff_t>(count));
  return cabeceras;
}

void EditorState::revelar(std::size_t line) {
  std::vector<std::size_t> abrir;
  for (std::size_t h : plegados) {
    const auto p = plegado::plegable_desde(buffer, h);
    if (p && p->inicio < line && line <= p->fin) abrir.push_back(h);
  }
  if (abrir.empty()) return;
  std::erase_if(plegados, [&](std::size_t h) { return std::find(abrir.begin(), abrir.end(), h) != abrir.end(); });
}

void EditorState::rescatar_caret() {
  const Disposicion layout = disposicion(EditorMetrics{});
  const auto oculto = layout.pliegue_que_oculta(cursor.caret.line);
  if (!oculto) return;
  cursor.set_caret(buffer, oculto->first - 1, 0);
  snap_cursor_off_guards(cursor, 0);
}

}  // namespace nivora_widget_text_editor::state
