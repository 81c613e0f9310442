#include "tolvex_garuna_nivora/mosaico.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <utility>

#include "tolvex_garuna_core/azar.hpp"

namespace tolvex_garuna_nivora::mosaico {

namespace {

using tolvex_garuna_core::azar::INCREMENTO;
using tolvex_garuna_core::azar::mezclar;

constexpr std::uint64_t MEZCLA_NIVEL = 0xa0761d6478bd642fULL;
constexpr std::uint64_t MEZCLA_CELDA = 0x2545f4914f6cdd1dULL;

constexpr std::array<Color, 7> PALETA{{
    Color::from_rgba8(196, 166, 116),
    Color::from_rgba8(120, 138, 104),
    Color::from_rgba8(150, 96, 70),
    Color::from_rgba8(98, 110, 124),
    Color::from_rgba8(162, 124, 102),
    Color::from_rgba8(128, 132, 128),
    Color::from_rgba8(108, 96, 128),
}};
constexpr Color LUZ_CALIDA = Color::from_rgba8(255, 250, 240);

// The high word of z × k: an index in 0..k−1.
std::uint64_t debajo(std::uint64_t z, std::uint64_t k) noexcept {
  return static_cast<std::uint64_t>((static_cast<unsigned __int128>(z) * k) >> 64);
}

// One draw of 0..k−1 from the state v (n(0) is 0 and leaves v alone).
std::uint64_t sacar(std::uint64_t& v, std::uint64_t k) noexcept {
  if (k == 0) return 0;
  v += INCREMENTO;
  return debajo(mezclar(v), k);
}

using Par = std::pair<std::uint8_t, std::uint8_t>;

// The smallest cell of the tile's orbit under the pattern's symmetry.
Par representante(std::uint8_t x, std::uint8_t y, std::uint8_t simetria) noexcept {
  const auto X = static_cast<std::uint8_t>(5 - x);
  const auto Y = static_cast<std::uint8_t>(5 - y);
  std::array<Par, 8> orbita{};
  std::size_t n = 0;
  orbita[n++] = {x, y};
  switch (simetria) {
    case 1: orbita[n++] = {X, y}; break;
    case 2:
      orbita[n++] = {x, Y};
      orbita[n++] = {X, y};
      orbita[n++] = {X, Y};
      break;
    case 3:
      orbita[n++] = {Y, x};
      orbita[n++] = {X, Y};
      orbita[n++] = {y, X};
      break;
    case 4:
      orbita[n++] = {X, y};
      orbita[n++] = {Y, x};
      orbita[n++] = {y, x};
      orbita[n++] = {X, Y};
      orbita[n++] = {x, Y};
      orbita[n++] = {y, X};
      orbita[n++] = {Y, X};
      break;
    default: break;
  }
  return *std::min_element(orbita.begin(), orbita.begin() + static_cast<std::ptrdiff_t>(n));
}

Color hacia(const Color& desde, const Color& hasta, float d) noexcept {
  return {desde.r + d * (hasta.r - desde.r), desde.g + d * (hasta.g - desde.g), desde.b + d * (hasta.b - desde.b),
          desde.a};
}

}  // namespace

Dibujo Dibujo::del_mundo(std::uint64_t garuna, std::uint64_t nivel, std::uint32_t piso) noexcept {
  std::uint64_t v = garuna ^ (nivel * MEZCLA_NIVEL) ^ ((std::uint64_t{piso} & 3) * INCREMENTO);
  const std::uint64_t m = std::min<std::uint64_t>(nivel, 4);
  const std::uint64_t bajo = m == 0 ? 0 : m - 1;
  Dibujo d;
  d.simetria = static_cast<std::uint8_t>(bajo + sacar(v, m >= 1 ? 2 : 1));
  if (d.simetria == 0) {
    d.variante = 3;
  } else {
    constexpr std::array<std::uint8_t, 5> VARIANTES{3, 3, 0, 1, 2};
    const std::uint64_t q = sacar(v, m + 4);
    d.variante = q < VARIANTES.size() ? VARIANTES[q] : 5;
  }
  d.raiz = mezclar(v + INCREMENTO);
  return d;
}

Color Dibujo::tono(std::uint8_t x, std::uint8_t y, const Color& base) const noexcept {
  const auto [a, b] = representante(x, y, simetria);
  const int anillo_fila = std::min<int>(b, 5 - b);
  const int anillo_columna = std::min<int>(a, 5 - a);
  std::uint64_t v = 0;
  std::uint64_t w = 0;
  float d = 0.0f;
  if (variante == 3) {
    v = std::rotl((std::uint64_t{a} * 256 + b) * MEZCLA_CELDA, 17) ^ raiz;
    w = sacar(v, 7);
    v += INCREMENTO;
    d = 0.13f + 0.01f * static_cast<float>(debajo(mezclar(v), 14));
  } else {
    const int menor = std::min(anillo_fila, anillo_columna);
    int f = menor;
    if (variante == 5) {
      f = (4 * menor + std::min(std::abs(anillo_fila - anillo_columna), 3)) % 7;
    } else if (anillo_fila == anillo_columna) {
      if (variante == 1) f += 1;
      if (variante == 2) f = std::max(f - 1, 0);
    }
    const auto anillo = static_cast<std::uint64_t>(f);
    w = (raiz % 7 + 3 * anillo) % 7;
    v = raiz ^ std::rotl(anillo * MEZCLA_CELDA, 17);
    d = f % 2 == 0 ? 0.26f : 0.14f;
  }
  Color c = hacia(base, PALETA[w], d);
  const float j = 0.01f * static_cast<float>(debajo(mezclar(v + INCREMENTO), 9)) - 0.04f;
  if (j >= 0.0f) {
    c = hacia(c, LUZ_CALIDA, j);
  } else {
    c = {c.r * (1.0f + j), c.g * (1.0f + j), c.b * (1.0f + j), c.a};
  }
  c.a = base.a;
  return c;
}

}  // namespace tolvex_garuna_nivora::mosaico
