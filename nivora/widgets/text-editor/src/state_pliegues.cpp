// The state's folding commands, and how closed folds follow the edits.
#include <algorithm>

#include "nivora_widget_text_editor/state.hpp"

namespace nivora_widget_text_editor::state {

namespace plegado = core::plegado;

namespace {

// The closed fold `f` after the edit, or none when the edit opens it: an
// edit wholly above its header moves it, one after its hidden lines or inside
// its header line leaves it; one that removes the header line, splits it, or
// reaches into the hidden lines opens it.
std::optional<plegado::Pliegue> tras_cambio(plegado::Pliegue f, const CambioDeLineas& c) {
  const std::size_t s = c.linea;
  const std::size_t fin = c.linea + c.quitadas;  // the edit's last line before it
  const auto movido = [&] {
    return plegado::Pliegue{f.inicio - c.quitadas + c.puestas, f.fin - c.quitadas + c.puestas};
  };
  if (s > f.fin) return f;
  if (fin < f.inicio) return movido();
  if (fin > f.inicio) return std::nullopt;
  if (s < f.inicio) {
    // The break before the header went: the header is whole only when the
    // removal ended right at its start.
    if (c.quitadas_enteras) return movido();
    return std::nullopt;
  }
  // Within the header line: lines put before its text move it down.
  if (c.puestas == 0) return f;
  if (c.desde_inicio) return movido();
  return std::nullopt;
}

}  // namespace

bool EditorState::alternar_pliegue(std::size_t line) {
  const auto mismo = [line](const plegado::Pliegue& p) { return p.inicio == line; };
  if (const auto it = std::find(plegados.begin(), plegados.end(), line); it != plegados.end()) {
    plegados.erase(it);
    std::erase_if(alcances_, mismo);
    return true;
  }
  // A fold read since the last edit closes again on that reading: opening and
  // closing it costs the same, however many lines it hides.
  const auto pliegue = leido_ && leido_->inicio == line ? leido_ : leer_pliegue(line);
  if (!pliegue) return false;
  plegados.insert(std::upper_bound(plegados.begin(), plegados.end(), line), line);
  std::erase_if(alcances_, mismo);
  alcances_.insert(std::upper_bound(alcances_.begin(), alcances_.end(), line,
                                    [](std::size_t h, const plegado::Pliegue& p) { return h < p.inicio; }),
                   *pliegue);
  rescatar_caret();
  return true;
}

void EditorState::plegar_todo() {
  std::vector<std::size_t> cerrados;
  std::vector<plegado::Pliegue> alcances;
  std::optional<std::size_t> fin;
  for (const plegado::Pliegue& p : plegables()) {
    if (fin && p.inicio <= *fin) continue;
    cerrados.push_back(p.inicio);
    alcances.push_back(p);
    fin = p.fin;
  }
  plegados = std::move(cerrados);
  alcances_ = std::move(alcances);
  rescatar_caret();
}

bool EditorState::esta_plegado(std::size_t line) const {
  return std::find(plegados.begin(), plegados.end(), line) != plegados.end();
}

std::optional<plegado::Pliegue> EditorState::alcance_de(std::size_t h) const {
  const auto it = std::lower_bound(alcances_.begin(), alcances_.end(), h,
                                   [](const plegado::Pliegue& p, std::size_t line) { return p.inicio < line; });
  if (it != alcances_.end() && it->inicio == h) return *it;
  const auto pliegue = leer_pliegue(h);
  if (pliegue) alcances_.insert(it, *pliegue);
  return pliegue;
}

std::optional<plegado::Pliegue> EditorState::leer_pliegue(std::size_t h) const {
  auto pliegue = plegado::plegable_desde(buffer, h);
  if (pliegue) leido_ = pliegue;
  return pliegue;
}

std::vector<std::pair<std::size_t, std::size_t>> EditorState::tramos_plegados() const {
  std::vector<std::pair<std::size_t, std::size_t>> tramos;
  for (std::size_t h : plegados) {
    const auto p = alcance_de(h);
    if (p && p->fin > h) tramos.emplace_back(h + 1, p->fin);
  }
  return tramos;
}

void EditorState::seguir_pliegues(const CambioDeLineas& cambio) {
  if (plegados.empty()) {
    alcances_.clear();
    return;
  }
  std::vector<std::size_t> cerrados;
  std::vector<plegado::Pliegue> alcances;
  for (std::size_t h : plegados) {
    const auto it = std::lower_bound(alcances_.begin(), alcances_.end(), h,
                                     [](const plegado::Pliegue& p, std::size_t line) { return p.inicio < line; });
    const bool conocido = it != alcances_.end() && it->inicio == h;
    // A header set directly and never laid out has no range yet: only its
    // own line counts.
    const auto despues = tras_cambio(conocido ? *it : plegado::Pliegue{h, h}, cambio);
    if (!despues) continue;
    cerrados.push_back(despues->inicio);
    if (conocido) alcances.push_back(*despues);
  }
  plegados = std::move(cerrados);
  alcances_ = std::move(alcances);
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
  if (cabeceras.size() > count)
    cabeceras.erase(cabeceras.begin(), cabeceras.end() - static_cast<std::ptrdiff_t>(count));
  return cabeceras;
}

void EditorState::revelar(std::size_t line) {
  std::vector<std::size_t> abrir;
  for (std::size_t h : plegados) {
    const auto p = alcance_de(h);
    if (p && p->inicio < line && line <= p->fin) abrir.push_back(h);
  }
  if (abrir.empty()) return;
  const auto abierto = [&](std::size_t h) { return std::find(abrir.begin(), abrir.end(), h) != abrir.end(); };
  std::erase_if(plegados, abierto);
  std::erase_if(alcances_, [&](const plegado::Pliegue& p) { return abierto(p.inicio); });
}

void EditorState::rescatar_caret() {
  const Disposicion layout = disposicion(EditorMetrics{});
  const auto oculto = layout.pliegue_que_oculta(cursor.caret.line);
  if (!oculto) return;
  cursor.set_caret(buffer, oculto->first - 1, 0);
  snap_cursor_off_guards(cursor, 0);
}

void EditorState::salir_de_pliegue(const Disposicion& layout, Cursor& target, std::size_t line_before,
                                   bool horizontal) const {
  const auto oculto = layout.pliegue_que_oculta(target.caret.line);
  if (!oculto) return;
  const auto [first, last] = *oculto;
  const bool down = target.caret.line > line_before;
  if (down && last + 1 < buffer.len_lines()) {
    const std::size_t len = buffer.line_len_chars(last + 1);
    target.caret = {last + 1, horizontal ? 0 : std::min(len, target.preferred_col)};
  } else {
    // Up, or down past a fold that runs to the end: the header (its end, as
    // a motion down from the last line goes to its end).
    const std::size_t len = buffer.line_len_chars(first - 1);
    target.caret = {first - 1, horizontal || down ? len : std::min(len, target.preferred_col)};
  }
  if (horizontal) target.preferred_col = target.caret.column;
}

}  // namespace nivora_widget_text_editor::state
