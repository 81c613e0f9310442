#include "corridas.hpp"

#include <algorithm>
#include <cstdint>
#include <span>

#include "en_partes.hpp"
#include "plat/base/invariant.hpp"
#include "plat/base/prefault.hpp"
#include "plat/unicode/bidi.hpp"

namespace nivora_widget_text_input::detail {
namespace {

// How many parts work on `n` characters or runs of a map is split into,
// each item read and written once: few enough that each is long, or
// handing it over costs more than it saves.
std::size_t partes_ligeras(std::size_t n) { return partes_de(n / 256); }

// Where each of the map's level runs, in the text's order, goes in the order
// the layout places them (the reordering of lines, rule L2), into
// `mapa.lugares`, when they take many levels: found with their levels alone,
// which are small to move about, where reordering the runs themselves would
// move them through as much fresh memory again. Runs of the levels the map's
// were ordered for go where those went: most edits change no run's level
// and part or join no run, and of those that do, most change a few runs,
// and only those around them are placed again (see lugares_tras_cambiar).
// None when they take few, and are reversed in place a pass per level
// instead, which takes no memory.
void poner_lugares(Mapa& mapa) {
  const std::vector<InicioDeCorrida>& inicios = mapa.inicios;
  INVARIANT(inicios.size() < UINT32_MAX, "a line's runs are counted in 32 bits");
  constexpr int kPocos = 4;  // levels, from the lowest odd one up
  int alto = 0;
  int bajo = 255;
  for (const InicioDeCorrida& inicio : inicios) {
    alto = std::max<int>(alto, mapa.niveles[inicio.en]);
    bajo = std::min<int>(bajo, mapa.niveles[inicio.en]);
  }
  if (alto - (bajo | 1) < kPocos) {
    mapa.lugares.clear();
    mapa.niveles_de_lugares.clear();
    return;
  }
  std::vector<std::uint8_t> niveles(inicios.size());
  for (std::size_t k = 0; k < inicios.size(); ++k) niveles[k] = mapa.niveles[inicios[k].en];
  if (niveles == mapa.niveles_de_lugares) return;
  if (lugares_tras_cambiar(mapa.niveles_de_lugares, mapa.lugares, niveles)) {
    mapa.niveles_de_lugares = std::move(niveles);
    return;
  }
  const std::vector<std::uint32_t> orden = plat::unicode::visual_order(niveles);
  std::vector<std::uint32_t>& lugares = mapa.lugares;
  if (lugares.capacity() < orden.size()) {
    // Backed at once: touched a page at a time, fresh memory costs far more.
    lugares = std::vector<std::uint32_t>();
    plat::base::reserve_backed(lugares, orden.size());
  }
  lugares.resize(orden.size());
  for (std::size_t v = 0; v < orden.size(); ++v) lugares[orden[v]] = static_cast<std::uint32_t>(v);
  mapa.niveles_de_lugares = std::move(niveles);
}

}  // namespace

bool lugares_tras_cambiar(const std::vector<std::uint8_t>& viejos, std::vector<std::uint32_t>& lugares,
                          const std::vector<std::uint8_t>& nuevos) {
  if (viejos.empty() || nuevos.empty() || lugares.size() != viejos.size()) return false;
  const std::size_t n = nuevos.size();
  const std::size_t antes = viejos.size();
  // The runs alike at the start, then at the end, and the lowest level of
  // those between, before and after.
  const std::size_t p = static_cast<std::size_t>(
      std::mismatch(viejos.begin(), viejos.end(), nuevos.begin(), nuevos.end()).first - viejos.begin());
  std::size_t s = 0;
  while (s < std::min(n, antes) - p && viejos[antes - 1 - s] == nuevos[n - 1 - s]) ++s;
  std::uint8_t bajo = UINT8_MAX;
  for (std::size_t k = p; k < antes - s; ++k) bajo = std::min(bajo, viejos[k]);
  for (std::size_t k = p; k < n - s; ++k) bajo = std::min(bajo, nuevos[k]);
  // Out to a run at that level or below on each side.
  std::size_t a = p;
  while (a > 0 && nuevos[a - 1] > bajo) --a;
  std::size_t b = n - s;
  while (b < n && nuevos[b] > bajo) ++b;
  const std::size_t b_antes = b + antes - n;
  if (4 * (b - a) > n || b_antes == a) return false;
  // The first place the stretch took; those after its end move by as many
  // places as it gained or lost, in the text's order and on the line.
  const std::uint32_t v0 = *std::min_element(lugares.begin() + static_cast<std::ptrdiff_t>(a),
                                             lugares.begin() + static_cast<std::ptrdiff_t>(b_antes));
  const auto fin_viejo = static_cast<std::uint32_t>(v0 + (b_antes - a));
  const auto movidas = static_cast<std::int64_t>(n) - static_cast<std::int64_t>(antes);
  if (n > antes) {
    lugares.resize(n);
    for (std::size_t k = n; k-- > b;) lugares[k] = lugares[k - (n - antes)];
  } else if (n < antes) {
    for (std::size_t k = b; k < n; ++k) lugares[k] = lugares[k + (antes - n)];
    lugares.resize(n);
  }
  if (movidas != 0) {
    const auto mover = [&](std::size_t desde, std::size_t hasta) {
      for (std::size_t k = desde; k < hasta; ++k) {
        if (lugares[k] >= fin_viejo) lugares[k] = static_cast<std::uint32_t>(lugares[k] + movidas);
      }
    };
    mover(0, a);
    mover(b, n);
  }
  const std::vector<std::uint32_t> orden =
      plat::unicode::visual_order(std::span<const std::uint8_t>(nuevos).subspan(a, b - a));
  for (std::size_t v = 0; v < orden.size(); ++v) lugares[a + orden[v]] = static_cast<std::uint32_t>(v0 + v);
  return true;
}

std::size_t pieza_de(const std::vector<Pieza>& piezas, std::size_t i) {
  const auto tras =
      std::upper_bound(piezas.begin(), piezas.end() - 1, i, [](std::size_t c, const Pieza& p) { return c < p.en; });
  return static_cast<std::size_t>(tras - piezas.begin()) - 1;
}

std::vector<InicioDeCorrida> inicios_de(const Mapa& mapa, const std::vector<const std::vector<float>*>& medidas) {
  const std::vector<std::uint8_t>& niveles = mapa.niveles;
  const std::size_t n = niveles.size();
  const auto empieza = [&](std::size_t i) { return i == 0 || niveles[i] != niveles[i - 1]; };
  const std::size_t partes = partes_ligeras(n);
  std::vector<std::size_t> primero(partes + 1, 0);  // the first start of each part
  en_partes(n, partes, [&](std::size_t p, std::size_t i0, std::size_t i1) {
    for (std::size_t i = i0; i < i1; ++i) primero[p + 1] += empieza(i) ? 1 : 0;
  });
  for (std::size_t p = 0; p < partes; ++p) primero[p + 1] += primero[p];
  // Backed at once: touched a page at a time, fresh memory costs far more.
  // With room for the runs later edits add in place.
  std::vector<InicioDeCorrida> inicios;
  plat::base::reserve_backed(inicios, primero.back(), primero.back() / 8);
  inicios.resize(primero.back());
  en_partes(n, partes, [&](std::size_t p, std::size_t i0, std::size_t i1) {
    std::size_t k = primero[p];
    std::size_t kp = pieza_de(mapa.piezas, i0);
    for (std::size_t i = i0; i < i1; ++i) {
      if (!empieza(i)) continue;
      while (mapa.piezas[kp + 1].en <= i) ++kp;
      const std::size_t dentro = i - mapa.piezas[kp].en;
      inicios[k++] = InicioDeCorrida{i, dentro == 0 ? 0.0 : (*medidas[kp])[dentro]};
    }
  });
  return inicios;
}

void poner_corridas(Mapa& mapa) {
  std::vector<Corrida>& corridas = mapa.corridas;
  const std::vector<InicioDeCorrida>& inicios = mapa.inicios;
  const std::vector<Pieza>& piezas = mapa.piezas;
  const std::size_t r = inicios.size();
  poner_lugares(mapa);
  const std::vector<std::uint32_t>& lugares = mapa.lugares;
  if (corridas.capacity() < r) {
    // Backed at once: touched a page at a time, fresh memory costs far more.
    // With room for the runs later edits add, which would otherwise take a
    // fresh block on the first edit of a long line.
    corridas = std::vector<Corrida>();
    plat::base::reserve_backed(corridas, r, r / 8);
  }
  corridas.resize(r);  // those it had are written over
  en_partes(r, partes_ligeras(r), [&](std::size_t, std::size_t k0, std::size_t k1) {
    if (k0 == k1) return;
    std::size_t kp = pieza_de(piezas, inicios[k0].en);
    const auto antes = [&](std::size_t k) {
      while (piezas[kp + 1].en <= inicios[k].en) ++kp;
      return piezas[kp].antes + inicios[k].dentro;
    };
    double desde = antes(k0);
    for (std::size_t k = k0; k < k1; ++k) {
      const bool ultima = k + 1 == r;
      const double hasta = ultima ? piezas.back().antes : antes(k + 1);
      const std::size_t en = inicios[k].en;
      corridas[lugares.empty() ? k : lugares[k]] =
          Corrida{en, ultima ? mapa.niveles.size() : inicios[k + 1].en, mapa.niveles[en], 0, desde, hasta - desde};
      desde = hasta;
    }
  });
  if (lugares.empty())
    plat::unicode::reorder_visually(std::span<Corrida>(corridas), [](const Corrida& c) { return c.nivel; });
  double x = 0;
  for (Corrida& c : corridas) {
    c.x = x;
    x += c.ancho;
  }
}

}  // namespace nivora_widget_text_input::detail
