/*
 * Turns the model into the window's view tree and changes nothing in the model. view stacks a
 * flexible body, an optional banner and a footer; the body holds the board, the rail and, when
 * open, the side panel. The flat board is built row by row from clue boxes and cells, while the
 * isometric one comes from iso::tablero_iso. Player input leaves the flat board as Msg::Jugar
 * values attached to the cells next to the player, so a click takes effect in a later update.
 */
#include "tolvex_garuna_nivora/vista.hpp"

#include <fmt/format.h>

#include "tolvex_garuna_cli/tablero.hpp"
#include "tolvex_garuna_nivora/costado.hpp"
#include "tolvex_garuna_nivora/tablero_iso.hpp"
#include "vistas_interno.hpp"

namespace tolvex_garuna_nivora {

using namespace vistas;
using nivora_widget_banner::BannerKind;

// Picks at most one notice, in falling priority: end of the match, the engine's first warning,
// then the model's message. A lower one stays hidden while a higher one holds.
std::optional<AvisoDeVentana> aviso_de_ventana(const Modelo& modelo) {
  const Garuna& motor = modelo.motor();
  if (motor.terminado) {
    // Widened to 64 bits before multiplying, so the product is not cut at 32 bits. With 3 floors
    // won and a bonus of 40 the score is 3040.
    const std::uint64_t puntaje = std::uint64_t{motor.ganados} * 1000u + motor.bonus;
    return AvisoDeVentana{BannerKind::Warning, fmt::format("se acabaron los turnos · {} pisos ganados · puntaje {}",
                                                  motor.ganados, puntaje)};
  }
  const auto avisos = motor.avisos();
  if (!avisos.empty()) return AvisoDeVentana{BannerKind::Error, tolvex_garuna_cli::frase(avisos.front())};
  if (modelo.mensaje) return AvisoDeVentana{BannerKind::Info, std::string(*modelo.mensaje)};
  return std::nullopt;
}

// Both results view string literals, so they stay valid after the call.
std::string_view ayuda_de_teclas(bool vista_iso) noexcept {
  if (vista_iso)
    return "arrastrar gira · rueda acerca · 0 endereza · click en una vecina mueve · flechas/wasd mover · r reiniciar "
           "(10) · t traje · i vista · esc salir";
  return "flechas o wasd/hjkl mover · espacio esperar · r reiniciar (10 turnos) · t traje · i vista · esc salir";
}

// The last part is the save line, which can also be a failure text. While guardado is empty, as
// before the first save or after an undo, a placeholder with the date stands in.
std::string linea_de_identidad(const Modelo& modelo) {
  const std::string_view origen = modelo.identidad_local ? "identidad local del juego" : "identidad tembra";
  const std::string guardado =
      modelo.guardado ? *modelo.guardado : fmt::format("score del {} sin jugadas todavia", modelo.fecha);
  return fmt::format("autor {} ({}) · {}", modelo.autor, origen, guardado);
}

// Maps a cell (x, y) to the move that leads there from the player at (px, py). Rows grow
// downwards: from (2, 3), cell (2, 4) gives Abajo. The player's own cell, diagonals and farther
// cells give nullopt. Whether the floor allows the move is not checked here.
std::optional<Jugada> jugada_de_celda(std::uint8_t x, std::uint8_t y, std::uint8_t px, std::uint8_t py) noexcept {
  // Differences on 8-bit values: a neighbour beyond the board never matches.
  const auto menos = [](std::uint8_t a) { return static_cast<std::uint8_t>(a - 1); };
  // At the left or top edge, menos(0) is 255, which no board coordinate equals.
  const auto mas = [](std::uint8_t a) { return static_cast<std::uint8_t>(a + 1); };
  if (y == py && x == menos(px)) return Jugada::Izquierda;
  if (y == py && x == mas(px)) return Jugada::Derecha;
  if (x == px && y == mas(py)) return Jugada::Abajo;
  if (x == px && y == menos(py)) return Jugada::Arriba;
  return std::nullopt;
}

V envolver(V contenido) {
  return caja()
      .row()
      .size(fg::percent(100), fg::px(44))
      .padding(0, 24, 6, 24)
      .align_items(fg::AlignItems::Stretch)
      .child(std::move(contenido));
}

namespace {

// Cell side, clue box depth and gap in pixels. Header and rows share them, which keeps columns
// aligned: with six cells a row is 88 + 6 × (6 + 56) = 460 wide.
constexpr float CELDA = 56.0f;
constexpr float PISTA = 88.0f;
constexpr float HUECO = 6.0f;

// Separators go only between numbers: {2, 1} with a space gives "2 1", and an empty clue gives an
// empty string.
std::string unir(const tolvex_garuna_core::juego::nonograma::Pista& pista, std::string_view separador) {
  std::string s;
  for (std::size_t i = 0; i < pista.size(); ++i) {
    if (i > 0) s += separador;
    s += std::to_string(pista[i]);
  }
  return s;
}

// The text leaf is as wide as the box, so alineado decides its horizontal place, while the row
// centres it vertically whatever its number of lines.
V caja_de_pista(float ancho, float alto, std::string_view s, TextAlign alineado, const Color& color) {
  return caja()
      .row()
      .size(fg::px(ancho), fg::px(alto))
      .padding(0, 8, 0, 6)
      .align_items(fg::AlignItems::Center)
      .justify_content(fg::AlignContent::Center)
      .child(caja().width(fg::percent(100)).text_aligned(s, 15, color, alineado));
}

// The first matching state decides the look: player, frozen, mobile, then empty. The click is
// added afterwards, independently of that state.
V celda_plana(const Modelo& modelo, const Traje& traje, std::uint8_t x, std::uint8_t y) {
  const auto& piso = modelo.motor().actual;
  V celda = caja()
                .size(fg::px(CELDA), fg::px(CELDA))
                .align_items(fg::AlignItems::Center)
                .justify_content(fg::AlignContent::Center);
  if (x == piso.jugador.x && y == piso.jugador.y) {
    celda = std::move(celda).background(tono(traje, 15)).radius(8).child(
        caja().text_aligned("◆", 26, tono(traje, 0), TextAlign::Center));
  } else if (piso.congelado_en(x, y)) {
    celda = std::move(celda).background(tono(traje, 9)).radius(traje.tema.lana);
  } else if (piso.movil_en(x, y)) {
    // The inner radius is half of 34.72, which makes the mark a circle.
    celda = std::move(celda).background(tono(traje, 2)).radius(4).child(
        V{}.size(fg::px(34.72f), fg::px(34.72f))
            .radius(17.36)
            .background(tono(traje, 10))
            .shrink(1)
            .align_items(fg::AlignItems::Stretch));
  } else {
    celda = std::move(celda).background(tono(traje, 2)).radius(4);
  }
  // Only the up to four orthogonal neighbours react to the pointer. A blocked neighbour is
  // clickable too; the update then refuses the move and sets the status line.
  if (const auto jugada = jugada_de_celda(x, y, piso.jugador.x, piso.jugador.y))
    celda = std::move(celda).hover_background(tono(traje, 8)).on_click(Msg::Jugar{*jugada});
  return celda;
}

V fila(std::vector<V> hijos) { return V{}.row().gap(HUECO, 0).shrink(1).children(std::move(hijos)); }

}  // namespace

// Builds one header row of column clues and then LADO rows, each a row clue followed by its cells.
// Clues whose line is flagged in resonancia get tone 15 instead of 10.
V tablero_plano(const Modelo& modelo) {
  const Traje& traje = traje_de(modelo.traje);
  const Garuna& motor = modelo.motor();
  const auto& pistas = motor.actual.pistas;
  const auto resonancia = motor.resonancia();
  std::vector<V> filas;
  filas.reserve(LADO + 1);
  std::vector<V> cabecera;
  // An empty corner as wide as the row clues; without it the column clues would sit one box too
  // far left.
  cabecera.push_back(caja().size(fg::px(PISTA), fg::px(PISTA)));
  for (std::size_t x = 0; x < LADO; ++x)
    cabecera.push_back(caja_de_pista(CELDA, PISTA, unir(pistas.columnas[x], "\n"), TextAlign::Center,
                                     tono(traje, resonancia.columnas[x] ? 15 : 10)));
  filas.push_back(fila(std::move(cabecera)));
  // The 8-bit counters match the cell coordinates and need LADO to be at most 255, or the loops
  // would not end.
  for (std::uint8_t y = 0; y < LADO; ++y) {
    std::vector<V> hijos;
    hijos.push_back(caja_de_pista(PISTA, CELDA, unir(pistas.filas[y], " "), TextAlign::End,
                                  tono(traje, resonancia.filas[y] ? 15 : 10)));
    for (std::uint8_t x = 0; x < LADO; ++x) hijos.push_back(celda_plana(modelo, traje, x, y));
    filas.push_back(fila(std::move(hijos)));
  }
  return caja().column().gap(0, HUECO).children(std::move(filas));
}

V view(const Modelo& modelo) {
  const Traje& traje = traje_de(modelo.traje);
  // resto replaces caja's no-shrink rule, so the board area takes whatever width the rail and the
  // side panel leave.
  V tablero = resto(caja().height(fg::percent(100)))
                  .align_items(fg::AlignItems::Center)
                  .justify_content(fg::AlignContent::Center)
                  .child(modelo.vista_iso ? iso::tablero_iso(modelo) : tablero_plano(modelo));
  V franja = caja()
                 .size(fg::px(ANCHO_RIEL), fg::percent(100))
                 .align_items(fg::AlignItems::Center)
                 .justify_content(fg::AlignContent::Center)
                 .child(riel(modelo));
  std::vector<V> cuerpo_hijos;
  cuerpo_hijos.push_back(std::move(tablero));
  cuerpo_hijos.push_back(std::move(franja));
  if (modelo.costado_abierto) cuerpo_hijos.push_back(costado(modelo));
  // A zero base height with grow 1 gives the body what the footer and banner leave. In a window
  // 800 high that is 770, or 726 with a banner.
  V cuerpo = caja()
                 .row()
                 .size(fg::percent(100), fg::px(0))
                 .grow(1)
                 .shrink(1)
                 .padding(16, 24, 8, 24)
                 .gap(24, 0)
                 .align_items(fg::AlignItems::Stretch)
                 .children(std::move(cuerpo_hijos));
  // The help text takes the free width and the identity line keeps 520 pixels; each is cut to one
  // line with an ellipsis.
  V pie = caja()
              .row()
              .size(fg::percent(100), fg::px(30))
              .padding(0, 24, 0, 24)
              .gap(16, 0)
              .align_items(fg::AlignItems::Center)
              .background(tono(traje, 1))
              .children(resto(linea_centrada(fg::percent(0), fg::percent(100), ayuda_de_teclas(modelo.vista_iso), 11,
                                             tono(traje, 10), TextAlign::Start)),
                        texto(fg::px(520), fg::percent(100), linea_de_identidad(modelo), 11, tono(traje, 11),
                              TextAlign::End)
                            .ellipsis(1));
  std::vector<V> hijos;
  hijos.push_back(std::move(cuerpo));
  // Without a notice no node is added, so the body gets those 44 pixels back.
  if (const auto aviso = aviso_de_ventana(modelo))
    hijos.push_back(envolver(nivora_widget_banner::banner_view<Msg>(aviso->tipo, aviso->texto)));
  hijos.push_back(std::move(pie));
  return V{}
      .column()
      .size(fg::percent(100), fg::percent(100))
      .shrink(1)
      .align_items(fg::AlignItems::Stretch)
      .background(tono(traje, 0))
      .children(std::move(hijos));
}

}  // namespace tolvex_garuna_nivora
