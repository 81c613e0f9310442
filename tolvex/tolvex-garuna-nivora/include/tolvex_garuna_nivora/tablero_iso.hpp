// The isometric board of the main view: a node whose painter draws the 6 × 6
// floor as a mosaic of tiles, the clue plates and numbers around it, the
// enemies as creatures or frozen fleece blocks, the player figure, the four
// direction arrows and the floor-won and out-of-turns banners, every shape a
// box of flat faces projected with the orbit camera and painted back to front.
// The node turns a drag into Msg::Orbitar, a click into Msg::Tocar and the
// wheel into Msg::Acercar. The runtime delivers the click of a node that is
// also a drag source on release, and not at all once the pointer has moved
// past its click tolerance: a drag never plays a move, wherever it starts.
//
// The view takes a snapshot (`Tablero`) when it is built; the painter never
// reads the model. Painting is a pure function of the snapshot and the node's
// rectangle: a rectangle with a coordinate or size that is not finite draws
// nothing; an empty or small node draws at the minimum cell size of 22 px and
// the board reaches beyond its sides. A move animation whose boards do not
// hold an enemy of the current floor shows that enemy where it stands.
// UI thread (the thread that owns the scene and the typesetter).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nivora_compositor/view/view.hpp"
#include "plat/scene/recording.hpp"
#include "tolvex_garuna_core/juego/nonograma.hpp"
#include "tolvex_garuna_nivora/animacion.hpp"
#include "tolvex_garuna_nivora/caras.hpp"
#include "tolvex_garuna_nivora/modelo.hpp"
#include "tolvex_garuna_nivora/mosaico.hpp"
#include "tolvex_garuna_nivora/msg.hpp"
#include "tolvex_garuna_nivora/trajes.hpp"

namespace nivora_text {
class Typesetter;
}

namespace tolvex_garuna_nivora::iso {

using tolvex_garuna_core::juego::nonograma::Pistas;
using tolvex_garuna_core::juego::nonograma::Resonancia;
using tolvex_garuna_core::juego::piso::Enemigo;

// What the painter draws, copied from the model when the view is built.
struct Tablero {
  std::vector<Enemigo> enemigos;  // the current floor's, in list order
  Pistas pistas;
  Resonancia resonancia;          // lines whose frozen blocks match their clue
  std::optional<Turno> turno;
  mosaico::Dibujo dibujo;
  Camara camara;
  Tema tema;  // the suit's colours and fleece number
  std::optional<Paseo> paseo;
  float festejo = 0.0f;    // celebration countdown, seconds
  float espera = 0.0f;     // max(0, reposo − 5): how long the figure has been idle
  float sentado = 0.0f;
  float desde_fin = 0.0f;  // seconds since the match ended
  Celda descanso;          // the figure's rest cell

  // The engine's current floor, resonance and mosaic, the player at rest on
  // its cell, suit `traje`, default camera, no animation.
  [[nodiscard]] static Tablero del_motor(const Garuna& motor, std::uint8_t traje = 0);
  [[nodiscard]] static Tablero del_modelo(const Modelo& modelo);
};

// Where the player figure and each enemy stand this frame.
struct Ubicacion {
  double x = 0.0;  // board coordinates (cell centre minus 2.5)
  double y = 0.0;
  double helada = 0.0;  // enemies: 0 a creature, above 0 a block of that height factor
};
[[nodiscard]] Ubicacion lugar_del_jugador(const Tablero& tablero) noexcept;
[[nodiscard]] Ubicacion lugar_del_enemigo(const Tablero& tablero, std::size_t indice) noexcept;

// Where a creature at (ex, ey) looks: toward the player at (jx, jy) along the
// longer axis (x on a tie), (0, 1) when they share the point.
struct Mirada {
  double x = 0.0;
  double y = 1.0;
  friend constexpr bool operator==(Mirada, Mirada) = default;
};
[[nodiscard]] Mirada mirada(double ex, double ey, double jx, double jy) noexcept;

// The idle figure's hop: (max(0, sin 3.4 a))² × 0.16 cells after a = `espera`
// idle seconds past the first five, none while it sits.
[[nodiscard]] double salto(float espera, float sentado) noexcept;

// The faces of one frame, sorted back to front, for a node at (x, y) of
// w × h pixels; empty for a rectangle that is not finite. Reuses `caras`.
void caras_del_tablero(Caras& caras, const Tablero& tablero, double x, double y, double ancho, double alto);

// The camera fitted into the node, its centre in the scene's pixels; none for
// a rectangle that is not finite.
[[nodiscard]] std::optional<Encuadre> encuadre_del_nodo(const Camara& camara, double x, double y, double ancho,
                                                        double alto) noexcept;

// One text over the faces: centred on (x, y) in the scene's pixels.
struct Rotulo {
  std::string texto;
  float tamano = 0.0f;
  Color color;
  double x = 0.0;
  double y = 0.0;
  bool sobre_velo = false;  // drawn after the end-of-match veil
};

// Everything drawn over the faces, in painting order: the clue numbers (not
// for a line with no runs), the four direction arrows, the floor-won banner
// while celebrating, and the end-of-match text; the veil goes under the
// texts marked `sobre_velo`.
struct Encima {
  std::vector<Rotulo> rotulos;
  std::optional<Color> velo;  // over the whole node
};
[[nodiscard]] Encima encima_del_tablero(const Tablero& tablero, const Encuadre& encuadre, double y, double alto);

// The arrow glyph drawn beyond each side of the floor, for the moves 0 up,
// 1 down, 2 left and 3 right: the screen direction of that move.
[[nodiscard]] std::array<std::string_view, 4> flechas(const Camara& camara) noexcept;

// Fills and outlines faces in list order.
void pintar_caras(plat::scene::Scene& scene, const Caras& caras);

// One line of text (line height 1.0, no width limit) centred on (cx, cy).
void rotulo(plat::scene::Scene& scene, nivora_text::Typesetter& typesetter, std::string_view texto, float tamano,
            const Color& color, double cx, double cy);
// A text centred horizontally in the rectangle, its centre at the height
// fraction 0.5 + a.
void letrero(plat::scene::Scene& scene, nivora_text::Typesetter& typesetter, std::string_view texto, float tamano,
             const Color& color, double x, double y, double ancho, double alto, double a);

// The whole board into the scene; `caras` is scratch storage.
void pintar_tablero(plat::scene::Scene& scene, nivora_text::Typesetter& typesetter, const Tablero& tablero, double x,
                    double y, double ancho, double alto, Caras& caras);

// The board node: a 100 % × 100 % container growing in its parent, holding the
// canvas with the painter and the pointer handlers.
[[nodiscard]] nivora_compositor::view::View<Msg> tablero_iso(Tablero tablero);
[[nodiscard]] nivora_compositor::view::View<Msg> tablero_iso(const Modelo& modelo);

}  // namespace tolvex_garuna_nivora::iso
