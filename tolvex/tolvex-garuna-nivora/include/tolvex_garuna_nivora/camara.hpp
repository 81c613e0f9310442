// The orbit camera of the isometric board: its limits, the fit of the board
// into a node, the projection of board points to node pixels, the inverse that
// turns a click into a cell and a move, and the screen direction of each board
// move (which makes the arrow keys and the arrow glyphs follow the view).
//
// Board coordinates are cell units: x grows to the right of the board
// (columns), y downward (rows), h upward; cell (c, r) has its centre at
// (c − 2.5, r − 2.5), so the floor spans −3..3 on both axes. Pixels are node
// pixels, relative to the node's top-left corner.
//
// After any operation here yaw lies in [0, 2π), pitch in [0.18, 1.45] and zoom
// in [0.55, 2.4]; non-finite changes are ignored. Everything is a pure
// function of its arguments.
#pragma once

#include <array>
#include <cstdint>
#include <numbers>
#include <optional>
#include <string_view>

#include "tolvex_garuna_core/juego/piso.hpp"

namespace tolvex_garuna_nivora {

using tolvex_garuna_core::juego::nonograma::LADO;
using tolvex_garuna_core::juego::piso::Jugada;
using tolvex_garuna_core::juego::piso::Pos;

struct Camara {
  static constexpr double YAW_INICIAL = 5.497787143782138;  // 7π/4
  static constexpr double PITCH_INICIAL = 0.5236;
  static constexpr double PITCH_MIN = 0.18;
  static constexpr double PITCH_MAX = 1.45;
  static constexpr double ZOOM_MIN = 0.55;
  static constexpr double ZOOM_MAX = 2.4;

  double yaw = YAW_INICIAL;      // radians, [0, 2π)
  double pitch = PITCH_INICIAL;  // radians, [0.18, 1.45]
  double zoom = 1.0;             // [0.55, 2.4]
  double lado = 62.0;            // cell size in pixels; the fit replaces it for drawing

  // Turns by the two changes: yaw wraps into [0, 2π), pitch is clamped.
  // A non-finite change leaves the camera as it is.
  void orbitar(double cambio_yaw, double cambio_pitch) noexcept;
  // Scales the zoom and clamps it; a non-finite factor changes nothing.
  void acercar(double factor) noexcept;

  friend constexpr bool operator==(const Camara&, const Camara&) = default;
};

namespace iso {

// A camera fitted into a node: `camara.lado` is the fitted cell size.
struct Encuadre {
  Camara camara;
  double centro_x = 0.0;  // node pixels of the floor origin
  double centro_y = 0.0;

  // Pixel size of one cell: the fitted side times the zoom.
  [[nodiscard]] double celda() const noexcept { return camara.lado * camara.zoom; }
};

struct Proyectado {
  double x = 0.0;           // node pixels
  double y = 0.0;
  double profundidad = 0.0;  // larger is nearer the viewer
};

// The camera fitted into a node of w × h pixels.
[[nodiscard]] Encuadre encajar(const Camara& camara, double ancho, double alto) noexcept;

// A board point (x, y, h) in node pixels, with its depth.
[[nodiscard]] Proyectado proyectar(const Encuadre& encuadre, double x, double y, double h) noexcept;

// The floor cell under a node point, or none (outside the floor, non-finite
// input). A point on the border of two cells belongs to the higher index.
[[nodiscard]] std::optional<Pos> celda_en(const Camara& camara, double px, double py, double ancho,
                                          double alto) noexcept;

// The move toward the clicked cell when it is next to the player: 0 up,
// 1 down, 2 left, 3 right; none for any other cell or no cell.
[[nodiscard]] std::optional<Jugada> tocar(const Camara& camara, Pos jugador, double px, double py, double ancho,
                                          double alto) noexcept;

// The board moves that point right, down, left and up on screen, in that order.
[[nodiscard]] std::array<Jugada, 4> orden_de_pantalla(const Camara& camara) noexcept;

// The move that points toward screen direction k (0 up, 1 down, 2 left,
// 3 right); any other k comes back unchanged.
[[nodiscard]] Jugada jugada_de_camara(const Camara& camara, std::uint8_t k) noexcept;

// The arrow glyph of the screen direction of a move: "→", "↓", "←", "↑", or
// "·" for a move that is not one of the four directions.
[[nodiscard]] std::string_view tecla_hacia(const Camara& camara, Jugada jugada) noexcept;

}  // namespace iso
}  // namespace tolvex_garuna_nivora
