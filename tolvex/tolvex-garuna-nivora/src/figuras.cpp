#include "tolvex_garuna_nivora/figuras.hpp"

#include <algorithm>
#include <cmath>
#include <span>

#include "plat/base/numeric.hpp"
#include "tolvex_garuna_core/azar.hpp"

namespace tolvex_garuna_nivora::iso {

namespace {

using tolvex_garuna_core::azar::INCREMENTO;
using tolvex_garuna_core::azar::mezclar;

constexpr double MEZCLA_PALETA = 0.8878;
constexpr std::uint64_t MEZCLA_Y = 0x2545f4914f6cdd1dULL;
// Above this the block has one puff tinted toward the tuft colour (two chances in three).
constexpr std::uint64_t SIN_MECHON = 0x5555555555555556ULL;

// The high word of z × k: an index in 0..k−1.
std::uint64_t debajo(std::uint64_t z, std::uint64_t k) noexcept {
  return static_cast<std::uint64_t>((static_cast<unsigned __int128>(z) * k) >> 64);
}

// A board coordinate in 1/64 cells as the stream's seed: truncated, saturated,
// NaN as 0, then taken as its 64-bit two's complement pattern.
std::uint64_t semilla(double v) noexcept {
  return static_cast<std::uint64_t>(plat::base::saturate_cast<std::int64_t>(v * 64.0));
}

std::array<Color, 5> hacia_paleta(const Color& dado, const std::array<Color, 5>& paleta) noexcept {
  std::array<Color, 5> r;
  for (std::size_t i = 0; i < r.size(); ++i) r[i] = mezcla(dado, paleta[i], MEZCLA_PALETA);
  return r;
}

double luma(const Color& c) noexcept { return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b; }

template <std::size_t N>
void agregar_cajas(Caras& caras, const Encuadre& encuadre, const std::array<CajaPintada, N>& cajas,
                   const Color& sombra) {
  for (const auto& c : cajas) caja(caras, encuadre, c.caja, c.color, sombra);
}

}  // namespace

Color con_alfa(const Color& c, double f) noexcept {
  return c.multiply_alpha(static_cast<float>(std::fmax(0.0, std::fmin(f, 1.0))));
}

std::array<Color, 5> paleta_tropa(const Color& dado) noexcept { return hacia_paleta(dado, PALETA_TROPA); }
std::array<Color, 5> paleta_vellon(const Color& dado) noexcept { return hacia_paleta(dado, PALETA_VELLON); }

double distancia_tono(const Color& a, const Color& b) noexcept {
  const double verde = (a.g - (a.r + a.b) / 2.0) - (b.g - (b.r + b.b) / 2.0);
  const double rojo = (a.r - a.b) - (b.r - b.b);
  return std::fmax(std::fabs(verde) * 255.0, std::fabs(rojo) * 255.0);
}

bool se_distinguen(const Color& a, const Color& b) noexcept {
  return distancia_tono(a, b) >= 25.0 || std::fabs(luma(a) - luma(b)) >= 0.1;
}

std::array<CajaPintada, 16> cajas_de_persona(double X, double Y, double p, double sentado,
                                             const Color& acento) noexcept {
  const double q = std::clamp(std::isnan(sentado) ? 0.0 : sentado, 0.0, 1.0);
  const double u = 1.0 - 0.3 * q;
  const double v = 1.0 + 0.28 * q;
  const double m = p + 0.19 * (1.0 - 0.92 * q) - 0.07 * q;
  const double n = m + 0.2 * u;
  const double pierna = std::max(0.19 * (1.0 - 0.92 * q), 0.02);
  using namespace color;
  return {{
      {{X - 0.1, p, Y + 0.03 * q, 0.09, pierna, 0.13 + 0.1 * q}, BOTAS},
      {{X + 0.1, p, Y + 0.03 * q, 0.09, pierna, 0.13 + 0.1 * q}, BOTAS},
      {{X, m - 0.03, Y, 0.26, 0.08, 0.22}, PIEL},
      {{X, m - 0.01, Y, 0.42 * v, 0.19 * u, 0.34 * v}, PONCHO},
      {{X, m + 0.12 * u, Y, 0.44 * v, 0.04, 0.36 * v}, acento},
      {{X, m + 0.16 * u, Y, 0.4 * v, 0.04, 0.32 * v}, FRANJA},
      {{X, n, Y, 0.2, 0.16, 0.18}, PIEL},
      {{X - 0.115, n - 0.04, Y, 0.05, 0.15, 0.12}, MANGAS},
      {{X + 0.115, n - 0.04, Y, 0.05, 0.15, 0.12}, MANGAS},
      {{X - 0.115, n - 0.07, Y, 0.05, 0.03, 0.12}, CREMA},
      {{X + 0.115, n - 0.07, Y, 0.05, 0.03, 0.12}, CREMA},
      {{X, n + 0.14, Y, 0.24, 0.04, 0.22}, CREMA},
      {{X, n + 0.18, Y, 0.23, 0.05, 0.21}, MANGAS},
      {{X, n + 0.23, Y, 0.22, 0.03, 0.2}, FRANJA},
      {{X, n + 0.26, Y, 0.2, 0.05, 0.18}, MANGAS},
      {{X, n + 0.31, Y, 0.09, 0.08, 0.09}, CREMA},
  }};
}

std::array<CajaPintada, 7> cajas_de_bestia(double X, double Y, double fx, double fy, std::size_t indice,
                                           const Color& sombra) noexcept {
  const Color B = PALETA_TROPA[indice % PALETA_TROPA.size()];
  Color S = mezcla(B, sombra, 0.45);
  S.a = 1.0f;
  return {{
      {{X - 0.13, 0, Y - 0.11, 0.08, 0.13, 0.08}, S},
      {{X + 0.13, 0, Y - 0.11, 0.08, 0.13, 0.08}, S},
      {{X - 0.13, 0, Y + 0.11, 0.08, 0.13, 0.08}, S},
      {{X + 0.13, 0, Y + 0.11, 0.08, 0.13, 0.08}, S},
      {{X, 0.13, Y, 0.4, 0.19, 0.34}, B},
      {{X + 0.15 * fx, 0.28, Y + 0.15 * fy, 0.15, 0.12, 0.15}, B},
      {{X + 0.21 * fx, 0.38, Y + 0.21 * fy, 0.19, 0.15, 0.19}, S},
  }};
}

std::array<CajaPintada, 6> cajas_de_vellon(double X, double Y, double k, double lana) noexcept {
  constexpr std::uint64_t G = INCREMENTO;
  const double f = 0.86 - 0.01 * lana;
  const double e = 0.6 + 0.2 * lana;
  std::array<CajaPintada, 6> cajas;

  std::uint64_t v = semilla(X) * G ^ semilla(Y) * MEZCLA_Y;
  const Color base = PALETA_VELLON[debajo(mezclar(v + G), 2)];
  v += G;
  cajas[0] = {{X, 0.0, Y, f, 0.17 * k, f}, base};

  v += G;
  std::uint64_t tenido = PALETA_VELLON.size();  // no puff
  if (mezclar(v) >= SIN_MECHON) {
    tenido = debajo(mezclar(v + G), 5);
    v += G;
  }

  for (std::uint64_t i = 0; i < 5; ++i) {
    const std::uint64_t s = v;
    const double a = 0.34 + 0.01 * static_cast<double>(debajo(mezclar(s + G), 22));
    const double ox = static_cast<double>(debajo(mezclar(s + 2 * G), 21)) - 10.0;
    const double oy = static_cast<double>(debajo(mezclar(s + 3 * G), 21)) - 10.0;
    const double H = (0.1 + 0.01 * static_cast<double>(debajo(mezclar(s + 4 * G), 9))) * k;
    Color c = PALETA_VELLON[debajo(mezclar(s + 5 * G), 5)];
    if (i == tenido) c = mezcla(c, color::MECHON, 0.3 + 0.01 * static_cast<double>(debajo(mezclar(s + 6 * G), 35)));
    v = s + 6 * G;
    const double d = static_cast<double>(i);
    cajas[i + 1] = {{X + 0.012 * e * ox, (0.1 + 0.055 * d) * k, Y + 0.012 * e * oy, a * f, H, a * f}, c};
  }
  return cajas;
}

void persona(Caras& caras, const Encuadre& encuadre, double x, double y, double salto, double sentado,
             const Color& acento, const Color& sombra) {
  agregar_cajas(caras, encuadre, cajas_de_persona(x, y, salto, sentado, acento), sombra);
}

void bestia(Caras& caras, const Encuadre& encuadre, double x, double y, double fx, double fy, std::size_t indice,
            const Color& sombra) {
  agregar_cajas(caras, encuadre, cajas_de_bestia(x, y, fx, fy, indice, sombra), sombra);
}

void vellon(Caras& caras, const Encuadre& encuadre, double x, double y, double helada, double lana,
            const Color& sombra) {
  agregar_cajas(caras, encuadre, cajas_de_vellon(x, y, helada, lana), sombra);
}

}  // namespace tolvex_garuna_nivora::iso
