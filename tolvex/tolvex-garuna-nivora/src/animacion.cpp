#include "tolvex_garuna_nivora/animacion.hpp"

#include <algorithm>
#include <cmath>

namespace tolvex_garuna_nivora {

namespace {

Lugar mezclar(Lugar desde, Lugar hasta, float e) noexcept {
  return {desde.x + e * (hasta.x - desde.x), desde.y + e * (hasta.y - desde.y)};
}

Lugar lugar_de(tolvex_garuna_core::juego::piso::Pos p) noexcept {
  return {static_cast<float>(p.x), static_cast<float>(p.y)};
}

Lugar lugar_de(Celda c) noexcept { return {static_cast<float>(c.x), static_cast<float>(c.y)}; }

// The phase of a move animation at t: which boards it goes between and how far.
struct Fase {
  bool segunda = false;
  float u = 0.0f;
};

Fase fase_de(float t) noexcept {
  if (t < Turno::FIN_PASO) return {false, t / Turno::FIN_PASO};
  return {true, (t - Turno::FIN_PASO) / (Turno::DURACION - Turno::FIN_PASO)};
}

}  // namespace

float suavizar(float u) noexcept {
  // A NaN clock counts as the start.
  const float c = std::clamp(std::isnan(u) ? 0.0f : u, 0.0f, 1.0f);
  const float r = 1.0f - c;
  return 1.0f - r * r * r;
}

Lugar Turno::jugador() const noexcept {
  const Fase f = fase_de(t);
  const Piso& desde = f.segunda ? medio : antes;
  const Piso& hasta = f.segunda ? despues : medio;
  return mezclar(lugar_de(desde.jugador), lugar_de(hasta.jugador), suavizar(f.u));
}

std::optional<EnemigoAnimado> Turno::enemigo(std::size_t i) const noexcept {
  const Fase f = fase_de(t);
  if (i >= antes.enemigos.size() || i >= medio.enemigos.size()) return std::nullopt;
  if (f.segunda && i >= despues.enemigos.size()) return std::nullopt;
  const auto& desde = f.segunda ? medio.enemigos[i] : antes.enemigos[i];
  const auto& hasta = f.segunda ? despues.enemigos[i] : medio.enemigos[i];
  const float e = suavizar(f.u);
  float k = 0.0f;
  if (antes.enemigos[i].congelado) {
    k = 1.0f;
  } else if (hasta.congelado) {
    // Frozen by the push: the block grows out of the floor, overshoots and settles at 1.
    // In double, so that the start (e = 0) gives exactly 0 and not a hair below.
    const double d = static_cast<double>(e) - 1.0;
    k = f.segunda ? 1.0f : static_cast<float>(std::max(0.0, 1.0 + 2.9 * d * d * d + 1.9 * d * d));
  }
  return EnemigoAnimado{mezclar(lugar_de(desde.pos), lugar_de(hasta.pos), e), k};
}

Lugar Paseo::donde() const noexcept {
  float b = 0.0f;
  if (t >= 0.46f) {
    b = 1.0f;
  } else if (t > 0.2f) {
    b = suavizar((t - 0.2f) / 0.26f);
  }
  return mezclar(lugar_de(desde), lugar_de(hasta), b);
}

float Paseo::sentado() const noexcept {
  if (t <= 0.2f) {
    const float c = std::clamp(t / 0.2f, 0.0f, 1.0f);
    const float r = 1.0f - c;
    return r * r * r;
  }
  if (t <= 0.46f) return 0.0f;
  return suavizar((t - 0.46f) / 0.3f);
}

}  // namespace tolvex_garuna_nivora
