#include "tolvex_garuna_nivora/caras.hpp"

#include <algorithm>
#include <cmath>

namespace tolvex_garuna_nivora::iso {

namespace {

// The light factor of each face of a box, in the order the faces are added.
struct Lado {
  double nx, nh, ny;
};
constexpr std::array<Lado, 6> NORMALES{{{0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}}};

// The corner indices of each face over the box's corners numbered
// bit 0: x high, bit 1: y high, bit 2: h high.
constexpr std::array<std::array<std::uint8_t, 4>, 6> ESQUINAS{{
    {4, 5, 7, 6},  // top
    {0, 1, 3, 2},  // bottom
    {2, 3, 7, 6},  // +y
    {0, 1, 5, 4},  // −y
    {1, 3, 7, 5},  // +x
    {0, 2, 6, 4},  // −x
}};

void agregar(Caras& caras, const std::array<Proyectado, 4>& p, const Color& relleno, const std::optional<Color>& contorno) {
  const double profundidad = (p[0].profundidad + p[1].profundidad + p[2].profundidad + p[3].profundidad) / 4.0;
  // A corner off to infinity or NaN would break the order of the whole list.
  if (!std::isfinite(profundidad)) return;
  for (const auto& q : p) {
    if (!std::isfinite(q.x) || !std::isfinite(q.y)) return;
  }
  caras.push_back(Cara{{{{p[0].x, p[0].y}, {p[1].x, p[1].y}, {p[2].x, p[2].y}, {p[3].x, p[3].y}}},
                       profundidad,
                       relleno,
                       contorno});
}

}  // namespace

double luz(double nx, double nh, double ny) noexcept {
  return 0.34 + 0.66 * std::fmax(0.0, 0.42 * nx + 0.83 * nh - 0.37 * ny);
}

Color mezcla(const Color& desde, const Color& hacia, double t) noexcept {
  const auto f = static_cast<float>(t);
  return {desde.r + f * (hacia.r - desde.r), desde.g + f * (hacia.g - desde.g), desde.b + f * (hacia.b - desde.b),
          desde.a};
}

void cara(Caras& caras, const Encuadre& encuadre, const std::array<Punto, 4>& puntos, const Color& relleno,
          std::optional<Color> contorno) {
  std::array<Proyectado, 4> p;
  for (std::size_t i = 0; i < 4; ++i) p[i] = proyectar(encuadre, puntos[i].x, puntos[i].y, puntos[i].h);
  agregar(caras, p, relleno, contorno);
}

void caja(Caras& caras, const Encuadre& encuadre, const Caja& c, const Color& color, const Color& sombra) {
  if (!(c.alto > 0.0)) return;
  const std::array<double, 2> xs{c.x - c.ancho / 2.0, c.x + c.ancho / 2.0};
  const std::array<double, 2> ys{c.y - c.fondo / 2.0, c.y + c.fondo / 2.0};
  const std::array<double, 2> hs{c.base, c.base + c.alto};
  std::array<Proyectado, 8> esquina;
  for (std::size_t i = 0; i < 8; ++i) esquina[i] = proyectar(encuadre, xs[i & 1], ys[(i >> 1) & 1], hs[(i >> 2) & 1]);
  for (std::size_t k = 0; k < 6; ++k) {
    const auto& n = NORMALES[k];
    Color relleno = mezcla(sombra, color, luz(n.nx, n.nh, n.ny));
    const auto& e = ESQUINAS[k];
    agregar(caras, {esquina[e[0]], esquina[e[1]], esquina[e[2]], esquina[e[3]]}, relleno, std::nullopt);
  }
}

}  // namespace tolvex_garuna_nivora::iso
