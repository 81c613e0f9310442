/*
 * Projects the board onto the screen for an orbiting camera and reads touches back. encajar first
 * fixes the cell size and the centre for a view; proyectar uses them to go from board to screen,
 * and celda_en undoes that for the floor. tocar and the functions around orden_de_pantalla turn
 * the same geometry into moves, so a sign changed in proyectar must also change in celda_en.
 */
#include "tolvex_garuna_nivora/camara.hpp"

#include <algorithm>
#include <cmath>

#include "plat/base/numeric.hpp"

namespace tolvex_garuna_nivora {

namespace {

constexpr double DOS_PI = 2.0 * std::numbers::pi;
// The board's width in cells as the fit sees it: the floor and its clue
// plates under the default yaw.
constexpr double ANCHO_EN_CELDAS = 10.567062032561369;
constexpr double MARGEN = 52.0;
constexpr double LADO_MIN = 22.0;
constexpr double LADO_MAX = 220.0;

}  // namespace

void Camara::orbitar(double cambio_yaw, double cambio_pitch) noexcept {
  // A NaN let in here would stay in yaw and pitch for good, since later sums and clamps keep it.
  if (!std::isfinite(cambio_yaw) || !std::isfinite(cambio_pitch)) return;
  double y = std::fmod(yaw + cambio_yaw, DOS_PI);
  // fmod keeps the sign of its first argument: yaw 0.1 with a change of -0.3 leaves -0.2, which
  // becomes about 6.083.
  if (y < 0.0) y += DOS_PI;
  // A tiny negative remainder plus 2π rounds to 2π itself, outside the range.
  if (!(y < DOS_PI)) y = 0.0;
  yaw = y;
  pitch = std::clamp(pitch + cambio_pitch, PITCH_MIN, PITCH_MAX);
}

void Camara::acercar(double factor) noexcept {
  if (!std::isfinite(factor)) return;
  zoom = std::clamp(zoom * factor, ZOOM_MIN, ZOOM_MAX);
}

namespace iso {

Encuadre encajar(const Camara& camara, double ancho, double alto) noexcept {
  // The margin is taken off the whole width, 26 on each side: 580 wide leaves 528, about 49.97 per
  // cell. The floor of 1.0 keeps the size positive in a view smaller than the margin.
  const double a = std::fmax(ancho - MARGEN, 1.0) / ANCHO_EN_CELDAS;
  // The tilt shortens the floor's depth by sin(pitch), and cos(pitch) adds room for something one
  // cell high.
  const double b = std::fmax(alto - MARGEN, 1.0) / (ANCHO_EN_CELDAS * std::sin(camara.pitch) + std::cos(camara.pitch));
  Encuadre e{camara};
  e.camara.lado = std::clamp(std::fmin(a, b), LADO_MIN, LADO_MAX);
  e.centro_x = ancho / 2.0;
  // Something one cell high rises cos(pitch) cells above its floor point, so the floor is moved
  // down by half of that to keep both centred.
  e.centro_y = alto / 2.0 + std::cos(camara.pitch) * e.celda() / 2.0;
  return e;
}

// Turns the point by yaw, then tilts it by pitch. Screen y grows downward, so height h is
// subtracted; the third value is the depth, which grows with h and with nearness to the bottom of
// the screen.
Proyectado proyectar(const Encuadre& e, double x, double y, double h) noexcept {
  const double cy = std::cos(e.camara.yaw);
  const double sy = std::sin(e.camara.yaw);
  const double cp = std::cos(e.camara.pitch);
  const double sp = std::sin(e.camara.pitch);
  const double sx = cy * x + sy * y;
  const double r = cy * y - sy * x;
  const double s = e.celda();
  return {e.centro_x + s * sx, e.centro_y + s * (sp * r - cp * h), cp * r + sp * h};
}

// Solves proyectar for x and y with h = 0, so a touch on the side or top of something raised
// counts as the floor cell that lies behind that point.
std::optional<Pos> celda_en(const Camara& camara, double px, double py, double ancho, double alto) noexcept {
  const Encuadre e = encajar(camara, ancho, alto);
  const double s = e.celda();
  const double u = (px - e.centro_x) / s;
  const double v = (py - e.centro_y) / (std::sin(camara.pitch) * s);
  const double cy = std::cos(camara.yaw);
  const double sy = std::sin(camara.yaw);
  const double x = cy * u - sy * v;
  const double y = sy * u + cy * v;
  // std::round rounds halves away from zero; a NaN fails both comparisons.
  const double columna = std::round(x + 2.5);
  const double fila = std::round(y + 2.5);
  constexpr double LADO_EN_CELDAS = static_cast<double>(LADO);
  // Cell centres lie at -2.5 to 2.5, so x = 0.4 gives column 3. The outer edges fall outside: x =
  // -3 rounds -0.5 to -1, and x = 3 rounds 5.5 to 6.
  if (!(columna >= 0.0 && columna < LADO_EN_CELDAS && fila >= 0.0 && fila < LADO_EN_CELDAS)) return std::nullopt;
  return Pos{plat::base::saturate_cast<std::uint8_t>(columna), plat::base::saturate_cast<std::uint8_t>(fila)};
}

// Only the four cells that share a side with the player give a move; the player's own cell, a
// diagonal or anything farther gives none.
std::optional<Jugada> tocar(const Camara& camara, Pos jugador, double px, double py, double ancho,
                            double alto) noexcept {
  const auto celda = celda_en(camara, px, py, ancho, alto);
  if (!celda) return std::nullopt;
  const int c = celda->x;
  const int r = celda->y;
  const int pc = jugador.x;
  const int pr = jugador.y;
  if (c == pc && r == pr - 1) return Jugada::Arriba;
  if (c == pc && r == pr + 1) return Jugada::Abajo;
  if (r == pr && c == pc + 1) return Jugada::Derecha;
  if (r == pr && c == pc - 1) return Jugada::Izquierda;
  return std::nullopt;
}

// Finds the step that points most to the right on the screen; the other three follow a quarter
// turn apart in the table's order, giving right, down, left, up.
std::array<Jugada, 4> orden_de_pantalla(const Camara& camara) noexcept {
  struct Paso {
    double dx, dy;
    Jugada jugada;
  };
  // +x right, +y down, −x left, −y up: this order settles ties.
  constexpr std::array<Paso, 4> TABLA{
      {{1, 0, Jugada::Derecha}, {0, 1, Jugada::Abajo}, {-1, 0, Jugada::Izquierda}, {0, -1, Jugada::Arriba}}};
  // Only directions count here: a unit cell keeps a degenerate stored side
  // from collapsing every step to the origin.
  Encuadre e{camara, 0.0, 0.0};
  e.camara.lado = 1.0;
  e.camara.zoom = 1.0;
  const Proyectado origen = proyectar(e, 0, 0, 0);
  std::size_t mejor = 0;
  double mejor_x = 0.0;
  double mejor_y = 0.0;
  for (std::size_t i = 0; i < TABLA.size(); ++i) {
    const Proyectado p = proyectar(e, TABLA[i].dx, TABLA[i].dy, 0);
    const double vx = p.x - origen.x;
    const double vy = p.y - origen.y;
    // The tilt shortens vertical steps, so each is scaled to length 1 to compare directions alone;
    // 1e-9 avoids a division by zero.
    const double largo = std::fmax(std::hypot(vx, vy), 1e-9);
    const double x = vx / largo;
    const double y = vy / largo;
    // On a tie in x the step lower on the screen wins. At yaw π/4 Derecha points up and right,
    // Abajo down and right, so Abajo becomes screen right.
    if (i == 0 || x > mejor_x + 1e-6 || (std::fabs(x - mejor_x) <= 1e-6 && y > mejor_y)) {
      mejor = i;
      mejor_x = x;
      mejor_y = y;
    }
  }
  return {TABLA[mejor].jugada, TABLA[(mejor + 1) % 4].jugada, TABLA[(mejor + 2) % 4].jugada,
          TABLA[(mejor + 3) % 4].jugada};
}

// Reads k from 0 to 3 as screen up, down, left and right; other values pass through unchanged as a
// Jugada.
Jugada jugada_de_camara(const Camara& camara, std::uint8_t k) noexcept {
  const auto orden = orden_de_pantalla(camara);
  switch (k) {
    case 0: return orden[3];
    case 1: return orden[1];
    case 2: return orden[2];
    case 3: return orden[0];
    default: return Jugada{k};
  }
}

std::string_view tecla_hacia(const Camara& camara, Jugada jugada) noexcept {
  constexpr std::array<std::string_view, 4> FLECHAS{"→", "↓", "←", "↑"};
  const auto orden = orden_de_pantalla(camara);
  for (std::size_t i = 0; i < orden.size(); ++i) {
    if (orden[i] == jugada) return FLECHAS[i];
  }
  return "·";
}

}  // namespace iso
}  // namespace tolvex_garuna_nivora
