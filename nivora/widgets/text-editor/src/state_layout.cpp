// The state's soft wrap, row moves and scrolling.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "nivora_widget_text_editor/state.hpp"

namespace nivora_widget_text_editor::state {

// --- soft wrap

void EditorState::set_ajuste(bool on) {
  ajuste = on;
  // Without a key or a map, the next preparar_ajuste after turning wrap on measures every line;
  // until then edits have no map to follow.
  if (!on) {
    mapa_ajuste.reset();
    clave_ajuste.reset();
    mapa_entero_.reset();
    cambiadas_.reset();
  }
}

bool EditorState::alternar_ajuste() {
  set_ajuste(!ajuste);
  return ajuste;
}

// Brings the wrap map up to date with the width and the text. Callers run it before disposicion,
// which only reads mapa_ajuste and would otherwise lay out with the old rows.
void EditorState::preparar_ajuste(float ancho, const EditorMetrics& metrics) {
  if (!ajuste) return;
  // Wrapped text has no sideways scroll; this is reset even when the map turns out to be current.
  desplazamiento.x = 0.0F;
  const auto columnas = geometria::ancho_ajuste_cols(ancho, metrics);
  if (!columnas) return;
  const ClaveAjuste clave{*columnas, revision, line_count()};
  if (clave_ajuste == clave) return;
  // After edits at the same width only the lines they touched are measured
  // again; a new width or a whole new text measures every line.
  const bool por_lineas = mapa_entero_ && mapa_entero_->columnas == *columnas;
  if (por_lineas && cambiadas_) {
    mapa_entero_ = std::make_shared<const geometria::MapaAjuste>(
        mapa_entero_->rehecho(cambiadas_->desde, cambiadas_->hasta_mapa, cambiadas_->hasta_texto, buffer));
  }
  // Also catches a patched map whose line count disagrees with the buffer, which is then measured
  // whole. The first test guards the pointer, which may be null when por_lineas is false.
  if (!por_lineas || mapa_entero_->lineas != line_count()) {
    mapa_entero_ = std::make_shared<const geometria::MapaAjuste>(
        geometria::MapaAjuste::entero(*columnas, line_count(), buffer.line_lens(), buffer));
  }
  cambiadas_.reset();
  // When ajusta() is false the layout gets no map, but mapa_entero_ is kept so that the next edit
  // can patch it.
  mapa_ajuste = mapa_entero_->ajusta() ? mapa_entero_ : nullptr;
  clave_ajuste = clave;
}

void EditorState::seguir_ajuste(const CambioDeLineas& cambio) {
  if (!mapa_entero_) return;
  // The lines the edit touched, before and after it, in the text as it was.
  const std::size_t s = cambio.linea;
  const std::size_t hasta = s + cambio.quitadas + 1;
  if (!cambiadas_) {
    cambiadas_ = LineasCambiadas{s, hasta, s + cambio.puestas + 1};
    return;
  }
  LineasCambiadas& c = *cambiadas_;
  // Lines between the old range and this edit are unchanged, so both ends advance by the same
  // amount: 22 - 13 = 9 takes hasta_mapa from 11 to 20. This needs hasta_texto before the next
  // statement changes it.
  if (hasta > c.hasta_texto) c.hasta_mapa += hasta - c.hasta_texto;
  c.hasta_texto = std::max(c.hasta_texto, hasta) - cambio.quitadas + cambio.puestas;
  c.desde = std::min(c.desde, s);
}

Disposicion EditorState::disposicion(const EditorMetrics& metrics) const {
  // The floor keeps the row height above zero, whatever the metrics say.
  Disposicion layout = Disposicion(line_count(), std::fmax(metrics.line_height, 0.1F)).con_ajuste(mapa_ajuste);
  if (!plegados.empty()) layout = std::move(layout).con_pliegues(tramos_plegados());
  return layout;
}

// Moves each caret to the start or end of its visual row. False means that wrap is inactive and
// nothing was moved.
bool EditorState::borde_de_renglon(bool to_start, bool extend) {
  if (!ajuste_activo()) return false;
  const Disposicion layout = disposicion(EditorMetrics{});
  const auto una = [&](Cursor& c) {
    const geometria::FilaVisual row = layout.linea_de_fila(layout.fila_de_pos(c.caret.line, c.caret.column));
    if (to_start) {
      // On a line's first row the row start is the line start, so the ordinary home motion
      // applies; likewise move_end on the last row, which has no fin.
      if (row.inicio == 0) return c.move_home(buffer, extend);
      c.begin_motion(extend);
      c.caret.column = row.inicio;
      c.preferred_col = row.inicio;
    } else {
      if (!row.fin) return c.move_end(buffer, extend);
      c.begin_motion(extend);
      // fin is the first column of the next row, so a caret there would show one row down. For a
      // row from 80 to 160 the caret stops at 159.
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
    // Moving up from the top row goes to the start of the text, and moving down from the last row
    // to its end, rather than doing nothing.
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
    // Adding 1 before negating avoids overflow for the smallest int64 value: -3 becomes 2, then 3.
    const std::size_t magnitude =
        rows < 0 ? static_cast<std::size_t>(-(rows + 1)) + 1 : static_cast<std::size_t>(rows);
    const std::size_t target = rows < 0 ? (magnitude > r ? 0 : r - magnitude) : std::min(last, r + magnitude);
    const geometria::FilaVisual to = layout.linea_de_fila(target);
    // The wanted column is kept relative to the row. Preferred 95 in a row starting at 80 is
    // offset 15; in a row starting at 160 it becomes 175, even if the caret has to stop at 168, so
    // the next move still finds offset 15.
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
  // A const query cannot refresh the wrap map, so the hit test uses the rows as last prepared. The
  // floor keeps the character width positive.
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
  // Only the primary caret is followed, by its visual row, so wrapped rows and closed folds count.
  desplazamiento = view.asegurar_fila_visible(layout, layout.fila_de_pos(cursor.caret.line, cursor.caret.column));
}

void EditorState::scroll_by(std::int32_t lines) {
  const auto target = static_cast<std::int64_t>(std::min<std::size_t>(desplazamiento.fila, INT64_MAX)) + lines;
  // Scrolling by -5 from 3 gives -2, which becomes 0 before the cast to unsigned.
  const std::size_t fila = target <= 0 ? 0 : static_cast<std::size_t>(target);
  desplazamiento.fila = std::min(fila, line_count() - 1);
  desplazamiento.offset = 0.0F;
}

void EditorState::ensure_caret_visible(std::size_t visible_lines) {
  // With no visible lines the formula below would put the top one past the caret.
  if (visible_lines == 0) return;
  const std::size_t line = cursor.caret.line;
  if (line < desplazamiento.fila) {
    desplazamiento.fila = line;
  } else if (line >= desplazamiento.fila + visible_lines) {
    // Scrolls just far enough to make the caret's line the last visible one: caret 30 with 20
    // lines visible gives a top of 11. Buffer lines are counted here, not wrapped rows.
    desplazamiento.fila = line + 1 - visible_lines;
  }
  desplazamiento.fila = std::min(desplazamiento.fila, line_count() - 1);
  desplazamiento.offset = 0.0F;
}

}  // namespace nivora_widget_text_editor::state
