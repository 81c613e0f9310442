/*
 * Draws the side rail and the panel beside it. riel shows one tooth per tab and sends Msg::Diente
 * when one is chosen; costado then fills the panel according to modelo.diente, building the game
 * tab here and leaving the other two to ayuda and mundos. Nothing here changes the model: buttons,
 * text box and level selector only send messages, and the views are built again from the Modelo.
 * The text typed in the box is read by leer_garuna, which also decides the line shown under the
 * buttons.
 */
#include "tolvex_garuna_nivora/costado.hpp"

#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "nivora_widget_dock_rail/dock_rail.hpp"
#include "nivora_widget_select/select.hpp"
#include "nivora_widget_text_input/view.hpp"
#include "plat/geom/bez_path.hpp"
#include "plat/geom/rect.hpp"
#include "tolvex_garuna_cli/hex.hpp"
#include "tolvex_garuna_nivora/ayuda_vista.hpp"
#include "tolvex_garuna_nivora/mundos_vista.hpp"
#include "tolvex_garuna_nivora/overlay.hpp"
#include "tolvex_garuna_nivora/textos_panel.hpp"
#include "vistas_interno.hpp"

namespace tolvex_garuna_nivora {

using namespace vistas;
using plat::geom::Affine;
using plat::geom::Rect;

// Accepts decimal digits with an optional leading plus, after trimming: "+42" gives 42, "-5" and
// "4 2" are Invalida, and blank text is Vacia, which is kept apart from an error.
GarunaEscrita leer_garuna(std::string_view texto) noexcept {
  std::string_view t = tolvex_garuna_cli::recortar(texto);
  if (t.empty()) return {GarunaEscrita::Vacia{}};
  if (t == "+" || t == "-") return {GarunaEscrita::Invalida{}};
  // from_chars does not accept a leading plus, so it is taken off first.
  if (t.front() == '+') t.remove_prefix(1);
  for (const char c : t) {
    if (c < '0' || c > '9') return {GarunaEscrita::Invalida{}};
  }
  std::uint64_t valor = 0;
  const auto [fin, error] = std::from_chars(t.data(), t.data() + t.size(), valor, 10);
  // A number past 64 bits is refused, not wrapped: 18446744073709551615 is read, while
  // 18446744073709551616 sets the error.
  if (t.empty() || error != std::errc{} || fin != t.data() + t.size()) return {GarunaEscrita::Invalida{}};
  return {valor};
}

GarunaEscrita garuna_escrita(const Modelo& modelo) noexcept { return leer_garuna(texto_de_caja(modelo)); }

// Built once on the first call and kept for the whole run, so campo_de_nivel can hand out a
// pointer to an entry.
const std::array<nivora_widget_select::SelectItem, 5>& opciones_de_nivel() {
  static const std::array<nivora_widget_select::SelectItem, 5> opciones = [] {
    std::array<nivora_widget_select::SelectItem, 5> o;
    for (std::size_t i = 0; i < o.size(); ++i) o[i].label = std::string(NIVELES[i]);
    return o;
  }();
  return opciones;
}

std::size_t indice_de_nivel(std::uint64_t garuna) noexcept {
  // The top three bits give 0 to 7, and 5, 6 and 7 fold back to 0, 1 and 2. A garuna of 2^63 gives
  // 4, and the largest one gives 7, so index 2.
  const std::size_t v = garuna >> 61;
  return v < 5 ? v : v - 5;
}

// Draws the icon from fractions of the box, so it scales with it: 0 is a framed page with three
// lines, 1 two panels side by side, 2 a list of three marked rows. Any other number draws nothing.
void pintar_glifo_diente(plat::scene::Scene& scene, std::uint8_t diente, const Color& color, float x, float y,
                         float w, float h) {
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h)) return;
  // Corners are given as fractions: with x = 10 and w = 20, 0.2 lands on 14.
  const auto r = [&](double x0, double y0, double x1, double y1) {
    return Rect{x + x0 * w, y + y0 * h, x + x1 * w, y + y1 * h};
  };
  const auto relleno = [&](const Rect& rect) {
    scene.fill(plat::scene::FillRule::NonZero, Affine::identity(), color, std::nullopt, rect);
  };
  plat::scene::Stroke trazo;
  trazo.width = 1.3;
  trazo.join = plat::scene::Join::Round;
  trazo.start_cap = plat::scene::Cap::Round;
  trazo.end_cap = plat::scene::Cap::Round;
  trazo.miter_limit = 4.0;
  const auto contorno = [&](const Rect& rect) { scene.stroke(trazo, Affine::identity(), color, std::nullopt, rect); };
  switch (diente) {
    case 0:
      contorno(r(0.2, 0.2, 0.8, 0.8));
      for (const double y0 : {0.32, 0.48, 0.64}) relleno(r(0.3, y0, 0.7, y0 + 0.06));
      break;
    case 1:
      contorno(r(0.16, 0.26, 0.48, 0.76));
      contorno(r(0.52, 0.26, 0.84, 0.76));
      break;
    case 2:
      for (const double y0 : {0.28, 0.47, 0.66}) {
        relleno(r(0.2, y0, 0.3, y0 + 0.1));
        relleno(r(0.38, y0 + 0.02, 0.8, y0 + 0.08));
      }
      break;
    default:
      break;
  }
}

V glifo_diente(std::uint8_t diente, float tamano, const Color& color) {
  // The closure holds copies of the number and the colour, because it is run when the scene is
  // painted, after this function has returned.
  return caja().size(fg::px(tamano), fg::px(tamano)).paint_with(
      [diente, color](plat::scene::Scene& scene, nivora_text::Typesetter&, float x, float y, float w, float h) {
        pintar_glifo_diente(scene, diente, color, x, y, w, h);
      });
}

// Gives no message whatever the argument; riel passes it as the rail's last callback.
std::optional<Msg> dientes_costado(std::uint64_t) noexcept { return std::nullopt; }

V riel(const Modelo& modelo) {
  namespace dr = nivora_widget_dock_rail;
  const Traje& traje = traje_de(modelo.traje);
  std::array<dr::DockRailItem, DIENTES.size()> items;
  for (std::size_t i = 0; i < items.size(); ++i) {
    items[i].label = std::string(DIENTES[i]);
    items[i].id = i;
    // With the panel closed no tooth is marked, even though modelo.diente still remembers the last
    // one.
    items[i].active = modelo.costado_abierto && modelo.diente == i;
  }
  dr::DockRailPalette paleta;
  paleta.rail_bg = tono(traje, 2);
  paleta.active_bg = tono(traje, 7);
  paleta.hover = tono(traje, 8);
  paleta.edge = tono(traje, 15);
  const std::function<V(const dr::DockRailItem&)> contenido = [&traje](const dr::DockRailItem& item) {
    return glifo_diente(static_cast<std::uint8_t>(item.id), 20, tono(traje, item.active ? 15 : 10));
  };
  // The id is the tooth's index set above, so it serves both to choose the glyph and to name the
  // tab in the message.
  const std::function<Msg(std::uint64_t)> elegir = [](std::uint64_t id) {
    return Msg{Msg::Diente{static_cast<std::uint8_t>(id)}};
  };
  return dr::dock_rail_view_core_at<Msg>(items, ANCHO_RIEL, dr::DockRailSide::Left, paleta, contenido, elegir, {},
                                         nivora_compositor::view::SharedFn<std::optional<Msg>(std::uint64_t)>(
                                             [](std::uint64_t p) { return dientes_costado(p); }));
}

std::array<Dato, 6> datos_de_corrida(const Modelo& modelo) {
  const Garuna& motor = modelo.motor();
  const Traje& traje = traje_de(modelo.traje);
  // Widened to 64 bits before the product. Three floors won with a bonus of 250 give 3250.
  const std::uint64_t puntaje = std::uint64_t{motor.ganados} * 1000u + motor.bonus;
  // piso counts from 0 and is shown from 1, widened first so that adding one cannot wrap a
  // narrower type. The last number in each row is a tone index of the Traje; turnos changes from 9
  // to 12 when fewer than 16 are left.
  return {{
      {"piso", std::to_string(std::uint64_t{motor.piso} + 1), 9},
      {"nivel", std::string(motor.nivel().nombre), 15},
      {"figura", fmt::format("{} bloques", motor.actual.pistas.celdas_pedidas()), 10},
      {"turnos", std::to_string(motor.turnos), motor.turnos < 16 ? std::size_t{12} : std::size_t{9}},
      {"puntaje", std::to_string(puntaje), 9},
      {"traje", std::string(traje.clave), 10},
  }};
}

// Unreadable text in the box comes first, whatever board is being played. An empty or valid box
// falls through to the origin of the current board, so typing a number alone does not change the
// line until the model does.
LineaGaruna linea_garuna(const Modelo& modelo) {
  if (std::holds_alternative<GarunaEscrita::Invalida>(garuna_escrita(modelo).valor))
    return {"eso no es una garuna: numeros nada mas, y hasta 18446744073709551615", 12};
  if (modelo.es_del_dia()) return {fmt::format("la garuna del dia {}", modelo.fecha), 10};
  return {"garuna prestada — no es la del dia", 11};
}

namespace {

// The label has a fixed 120 pixels and the value takes what remains, aligned to the right edge.
V fila_de_dato(const Dato& dato, const Traje& traje) {
  return caja()
      .row()
      .size(fg::percent(100), fg::px(20))
      .justify_content(fg::AlignContent::SpaceBetween)
      .children(texto(fg::px(120), fg::percent(100), dato.etiqueta, 12, tono(traje, 10), TextAlign::Start),
                resto(linea_centrada(fg::percent(0), fg::percent(100), dato.valor, 12.5f, tono(traje, dato.tono),
                                     TextAlign::End)));
}

V boton(std::string_view etiqueta, Msg msg, bool primario, const Traje& traje) {
  const Color fondo = tono(traje, primario ? 15 : 5);
  // Zero width with grow 1 shares the row equally among its buttons, whatever the length of their
  // labels.
  return texto(fg::px(0), fg::px(26), etiqueta, 12, tono(traje, primario ? 0 : 9), TextAlign::Center)
      .grow(1)
      .radius(4)
      .background(fondo)
      .hover_background(primario ? fondo : tono(traje, 6))
      .role(nivora_compositor::view::SemanticRole::Button)
      .aria_label(etiqueta)
      .on_click(std::move(msg));
}

nivora_widget_text_input::TextInputPalette paleta_de_caja(const Traje& traje) {
  nivora_widget_text_input::TextInputPalette p;
  p.bg = tono(traje, 3);
  p.bg_focus = tono(traje, 4);
  p.border = tono(traje, 13);
  p.border_focus = tono(traje, 14);
  p.text_color = tono(traje, 9);
  p.placeholder = tono(traje, 11);
  p.caret_color = tono(traje, 9);
  p.selection = tono(traje, 7);
  p.shadow_blur = 4.0;
  p.shadow_alpha = 44;
  p.shadow_dy = 1.5;
  p.radius = 8;
  p.show_caret = true;
  p.raised = true;
  return p;
}

// The box takes the keys while `foco` says so, given by a click on it (a
// screen reader's Click action alike) and dropped by Escape: it carries no
// focus id, so no focus of the runtime (Tab, a Focus action) can differ from
// `foco`.
V caja_de_garuna(const Modelo& modelo, const Traje& traje) {
  return caja()
      .size(fg::percent(100), fg::px(30))
      .child(nivora_widget_text_input::text_input_view_full<Msg>(
          modelo.caja_garuna, "(vacia — generar sortea una)", modelo.foco, paleta_de_caja(traje),
          [](nivora_widget_text_input::TextInputEvent e) { return Msg{Msg::Caja{std::move(e)}}; }));
}

V campo_de_nivel(const Modelo& modelo, const Traje& traje) {
  // The level comes from the garuna of the session being played, not from the text in the box. The
  // trigger reports its position and width in Msg::Niveles.
  const std::size_t indice = indice_de_nivel(modelo.sesion.garuna);
  const auto& opciones = opciones_de_nivel();
  const nivora_widget_select::SelectItem* elegida = indice < opciones.size() ? &opciones[indice] : nullptr;
  V selector = nivora_widget_select::select_trigger_view<Msg>(
      elegida, "en que nivel empieza", modelo.niveles_abierto, std::nullopt, paleta_select(traje),
      nivora_compositor::view::SharedFn<Msg(float, float, float)>(
          [](float x, float y, float w) { return Msg{Msg::Niveles{x, y, w}}; }));
  return caja()
      .row()
      .size(fg::percent(100), fg::px(30))
      .gap(8, 0)
      .align_items(fg::AlignItems::Center)
      .children(texto(fg::px(52), fg::percent(100), "dificultad", 12, tono(traje, 10), TextAlign::Start),
                resto(caja().height(fg::percent(100))).child(std::move(selector)));
}

// The figure is stored row by row, so row 1, column 2 is entry LADO + 2.
V figura_ganada(const Celdas& figura, const Traje& traje) {
  std::vector<V> filas;
  filas.reserve(LADO);
  for (std::size_t r = 0; r < LADO; ++r) {
    std::vector<V> celdas;
    celdas.reserve(LADO);
    for (std::size_t c = 0; c < LADO; ++c)
      celdas.push_back(
          caja().size(fg::px(14), fg::px(14)).radius(2).background(tono(traje, figura[r * LADO + c] ? 15 : 2)));
    filas.push_back(caja().row().gap(3, 0).children(std::move(celdas)));
  }
  return caja().column().gap(0, 3).children(std::move(filas));
}

// Appends the run's figures, the garuna box with its buttons and status line, and the level
// selector. The order of the pushes is the order on screen.
void pestana_jugada(const Modelo& modelo, std::vector<V>& hijos) {
  const Traje& traje = traje_de(modelo.traje);
  hijos.push_back(titulo("la corrida", traje));
  std::vector<V> filas;
  for (const Dato& dato : datos_de_corrida(modelo)) filas.push_back(fila_de_dato(dato, traje));
  hijos.push_back(caja().column().width(fg::percent(100)).gap(0, 2).children(std::move(filas)));
  hijos.push_back(espacio(12));
  hijos.push_back(titulo("la garuna de este tablero", traje));
  hijos.push_back(caja_de_garuna(modelo, traje));
  hijos.push_back(caja()
                      .row()
                      .size(fg::percent(100), fg::px(26))
                      .gap(8, 0)
                      .children(boton("deshacer", Msg::Deshacer{}, false, traje),
                                boton("siguiente", Msg::Siguiente{}, false, traje),
                                boton("generar", Msg::Generar{}, true, traje)));
  const LineaGaruna linea = linea_garuna(modelo);
  hijos.push_back(
      linea_centrada(fg::percent(100), fg::px(20), linea.texto, 11, tono(traje, linea.tono), TextAlign::Start));
  hijos.push_back(campo_de_nivel(modelo, traje));
  // The solved figure appears only while the model holds a won floor, and it is drawn from that
  // record, not from the board now in play.
  if (modelo.piso_ganado) {
    hijos.push_back(espacio(12));
    hijos.push_back(titulo(fmt::format("piso {} ganado — era esto", modelo.piso_ganado->ganados), traje));
    hijos.push_back(figura_ganada(modelo.piso_ganado->figura, traje));
  }
}

}  // namespace

V costado(const Modelo& modelo) {
  const Traje& traje = traje_de(modelo.traje);
  std::vector<V> hijos;
  // Every value other than 0 and 1 opens the worlds tab, so a new tooth needs its own branch here
  // as well as a glyph in pintar_glifo_diente.
  if (modelo.diente == 0) {
    pestana_jugada(modelo, hijos);
  } else if (modelo.diente == 1) {
    ayuda::pestana_ayuda(modelo, hijos);
  } else {
    mundos::pestana_mundos(modelo, hijos);
  }
  return caja()
      .column()
      .size(fg::px(ANCHO_COSTADO), fg::percent(100))
      .padding(12, 16, 12, 16)
      .gap(0, 6)
      .background(tono(traje, 1))
      .radius(12)
      .clip()
      .children(std::move(hijos));
}

}  // namespace tolvex_garuna_nivora
