// Flat faces of the isometric board and the boxes every figure is made of.
//
// A face is a quadrilateral of board points (cell units, x and y on the floor
// with its centre at 0, h above it) projected through a fitted camera into
// node pixels, with its depth: the mean of its corners' depths (larger is
// nearer the viewer). The painter sorts faces by depth, keeping the order in
// which equal depths were added, and paints them back to front.
//
// A box adds its six faces in the order top, bottom, +y side, −y side, +x
// side, −x side, each filled with the shadow colour mixed toward the box's
// colour by the light that falls on it (the light comes from above, from +x
// and from −y, fixed to the board, so faces keep their shade as the camera
// turns). A box whose height is not positive adds nothing; a face with a
// corner that does not project to a finite point is dropped, so the list
// always sorts. Pure functions: they only append to the caller's list.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "plat/geom/point.hpp"
#include "plat/scene/color.hpp"
#include "tolvex_garuna_nivora/camara.hpp"

namespace tolvex_garuna_nivora::iso {

using plat::scene::Color;

// A point of the board, cell units.
struct Punto {
  double x = 0.0;
  double y = 0.0;
  double h = 0.0;
};

struct Cara {
  std::array<plat::geom::Point, 4> puntos{};  // node pixels, a closed polygon
  double profundidad = 0.0;                   // mean depth of the corners
  Color relleno;
  std::optional<Color> contorno;
};

using Caras = std::vector<Cara>;

// A box: centre x and y on the floor, base height, and its three sizes.
struct Caja {
  double x = 0.0;
  double base = 0.0;
  double y = 0.0;
  double ancho = 0.0;  // along x
  double alto = 0.0;   // along h
  double fondo = 0.0;  // along y
};

// The light on a face of outward normal (nx, nh, ny), 0.34 in full shade up
// to 1: top 0.8878, +x side 0.6172, −y side 0.5842, the others 0.34.
[[nodiscard]] double luz(double nx, double nh, double ny) noexcept;

// `desde` moved toward `hacia` by t on red, green and blue; alpha of `desde`.
[[nodiscard]] Color mezcla(const Color& desde, const Color& hacia, double t) noexcept;

// Projects the four corners into one face.
void cara(Caras& caras, const Encuadre& encuadre, const std::array<Punto, 4>& puntos, const Color& relleno,
          std::optional<Color> contorno = std::nullopt);

// The six faces of a box, lit as above; alpha of every face is the shadow's.
void caja(Caras& caras, const Encuadre& encuadre, const Caja& c, const Color& color, const Color& sombra);

}  // namespace tolvex_garuna_nivora::iso
