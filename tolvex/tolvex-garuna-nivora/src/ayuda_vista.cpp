/*
 * Builds the help tab: arrow buttons, the legend of the board's glyphs and worked examples of
 * clues. pestana_ayuda appends the rows to the caller's list in reading order, with colours taken
 * mostly from the model's Traje. The arrows go through iso::orden_de_pantalla, so a button plays
 * the move that points its way on the screen as the camera stands.
 */
#include "tolvex_garuna_nivora/ayuda_vista.hpp"

#include "tolvex_garuna_nivora/textos_panel.hpp"
#include "vistas_interno.hpp"

namespace tolvex_garuna_nivora::ayuda {

using namespace vistas;

namespace {

// These three do not come from the Traje, so the legend's badges keep their backgrounds in all of
// them.
constexpr Color ROJO = Color::from_rgba8(158, 52, 44);
constexpr Color LANA = Color::from_rgba8(228, 220, 202);
constexpr Color BARRO = Color::from_rgba8(184, 126, 96);

struct Ejemplo {
  std::string_view pista;
  std::array<bool, LADO> celdas;
  std::string_view leyenda;
};
constexpr std::array<Ejemplo, 3> EJEMPLOS{{
    {"2", {true, true, false, false, false, false}, "dos pegados"},
    {"1 1", {true, false, true, false, false, false}, "dos sueltos, con hueco"},
    {"2 1", {true, true, false, true, false, false}, "primero el 2, despues el 1"},
}};

// Centring sets the lone up arrow over the middle button of the row below, which is the down
// arrow.
V fila_de_flechas(std::vector<V> botones) {
  return caja()
      .row()
      .size(fg::percent(100), fg::px(34))
      .gap(6, 0)
      .justify_content(fg::AlignContent::Center)
      .children(std::move(botones));
}

}  // namespace

Jugada jugada_de_flecha(const Camara& camara, Direccion d) noexcept {
  // orden_de_pantalla lists the moves toward screen right, down, left, up.
  constexpr std::array<std::size_t, 4> ENTRADA{3, 1, 2, 0};
  // ENTRADA is indexed by the number behind Direccion: 0 is up, 1 down, 2 left, 3 right, so
  // reordering that enum would change the moves. With yaw 0 the order is Derecha, Abajo,
  // Izquierda, Arriba, and up gives entry 3, Arriba. With yaw π/2 it is Abajo, Izquierda, Arriba,
  // Derecha, and up gives Derecha.
  return iso::orden_de_pantalla(camara)[ENTRADA[static_cast<std::size_t>(d)]];
}

// The move is worked out when the button is built and travels in its message, so the view has to
// be rebuilt after the camera turns for the arrows to follow it.
V flechas_view(const Traje& traje, const Camara& camara, std::string_view flecha, Direccion d) {
  return texto(fg::px(46), fg::px(34), flecha, 15, tono(traje, 9), TextAlign::Center)
      .radius(4)
      .background(tono(traje, 5))
      .hover_background(tono(traje, 6))
      .role(nivora_compositor::view::SemanticRole::Button)
      .aria_label(flecha)
      .on_click(Msg::Jugar{jugada_de_flecha(camara, d)});
}

V leyenda(const Traje& traje, std::string_view glifo, std::string_view linea) {
  Color fondo = BARRO;
  Color color = tono(traje, 0);
  // The glyph picks the badge's colours by its exact text; one that matches neither branch, such
  // as "○", keeps BARRO with tone 0.
  if (glifo == "◆") {
    fondo = ROJO;
    color = tono(traje, 9);
  } else if (glifo == "■") {
    // Glyph and background share one colour, so the badge shows as a plain filled square.
    fondo = LANA;
    color = LANA;
  }
  V insignia = texto(fg::px(22), fg::px(22), glifo, 14, color, TextAlign::Center).radius(4).background(fondo);
  // The line has no line limit: a long one wraps rather than losing its end.
  V entera = caja()
                 .row()
                 .size(fg::percent(0), fg::percent(100))
                 .align_items(fg::AlignItems::Center)
                 .child(caja().width(fg::percent(100)).text_aligned(linea, 11.5f, tono(traje, 10), TextAlign::Start));
  return caja()
      .row()
      .size(fg::percent(100), fg::px(26))
      .gap(10, 0)
      .align_items(fg::AlignItems::Center)
      .children(std::move(insignia), resto(std::move(entera)));
}

// Draws one square for each entry of `celdas`, filled ones in tone 9 and gaps in tone 2, between
// the clue on the left and its explanation on the right.
V ejemplo_pista(std::string_view pista, const std::array<bool, LADO>& celdas, std::string_view leyenda,
                const Traje& traje) {
  std::vector<V> cuadros;
  cuadros.reserve(celdas.size());
  for (const bool llena : celdas)
    cuadros.push_back(caja().size(fg::px(15), fg::px(15)).radius(2).background(tono(traje, llena ? 9 : 2)));
  return caja()
      .row()
      .size(fg::percent(100), fg::px(22))
      .gap(8, 0)
      .align_items(fg::AlignItems::Center)
      .children(texto(fg::px(34), fg::percent(100), pista, 12, tono(traje, 15), TextAlign::End),
                caja().row().gap(2, 0).children(std::move(cuadros)),
                resto(linea_centrada(fg::percent(0), fg::percent(100), leyenda, 10.5f, tono(traje, 11),
                                     TextAlign::Start)));
}

// With vista_iso off the stored camera is ignored and a default one used, so an orbit left over
// from the other view does not turn the arrows.
Camara camara_de_flechas(const Modelo& modelo) noexcept { return modelo.vista_iso ? modelo.camara : Camara{}; }

void pestana_ayuda(const Modelo& modelo, std::vector<V>& hijos) {
  const Traje& traje = traje_de(modelo.traje);
  const Camara camara = camara_de_flechas(modelo);
  hijos.push_back(titulo("mover", traje));
  std::vector<V> abajo;
  abajo.push_back(flechas_view(traje, camara, "←", Direccion::Izquierda));
  abajo.push_back(flechas_view(traje, camara, "↓", Direccion::Abajo));
  abajo.push_back(flechas_view(traje, camara, "→", Direccion::Derecha));
  std::vector<V> arriba;
  arriba.push_back(flechas_view(traje, camara, "↑", Direccion::Arriba));
  // The height of 74 is the two rows of 34 plus the gap of 6; a change to the rows' height has to
  // be carried over here.
  hijos.push_back(caja()
                      .column()
                      .size(fg::percent(100), fg::px(74))
                      .gap(0, 6)
                      .children(fila_de_flechas(std::move(arriba)), fila_de_flechas(std::move(abajo))));
  hijos.push_back(espacio(12));
  hijos.push_back(titulo("como se lee", traje));
  hijos.push_back(leyenda(traje, "◆", traje.leyenda[0]));
  hijos.push_back(leyenda(traje, "○", traje.leyenda[1]));
  hijos.push_back(leyenda(traje, "■", traje.leyenda[2]));
  hijos.push_back(espacio(10));
  hijos.push_back(texto(fg::percent(100), fg::px(66),
                        "el piso se gana cuando los bloques dibujan la figura que piden las pistas del borde. una "
                        "pista en color quiere decir que esa linea cumple — pero cumplir no es estar en el lugar "
                        "definitivo.",
                        11.5f, tono(traje, 10), TextAlign::Start)
                      .line_height(1.45f));
  hijos.push_back(titulo("las pistas", traje));
  hijos.push_back(parrafo_corto(
      "cada numero es el LARGO de un grupo pegado, no cuantos hay. el orden manda, el lugar no.", traje));
  for (const Ejemplo& e : EJEMPLOS) hijos.push_back(ejemplo_pista(e.pista, e.celdas, e.leyenda, traje));
  hijos.push_back(linea_centrada(fg::percent(100), fg::px(20), traje.titulo, 11, tono(traje, 11), TextAlign::Start));
}

}  // namespace tolvex_garuna_nivora::ayuda
