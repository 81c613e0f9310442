/*
 * Draws random starting boards until the herding run on one of them freezes the enemies into a
 * figure that passes the quality tests. The attempts go through three rungs of requirements: two
 * from the level, each with a limited number of tries, and then the minimum rung. The tests work
 * on 64-bit cell masks and on 6-bit line masks, and the last one asks the nonogram solver whether
 * the clues have a single solution. The accepted board is then rebuilt as a Piso with its enemies
 * back on their starting cells, along with the moves that solved it.
 */
#include "tolvex_garuna_core/juego/generador.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <numeric>

#include "arreo.hpp"
#include "plat/base/invariant.hpp"

namespace tolvex_garuna_core::juego::generador {
namespace {

using nonograma::CELDAS;
using nonograma::ConjuntoMascaras;
using nonograma::LADO;

// Cell c = y * 6 + x is bit c, so a full board is the low 36 bits.
constexpr std::uint64_t TABLERO = (std::uint64_t{1} << CELDAS) - 1;
constexpr std::uint64_t COLUMNA_0 = 0x041041041ULL;  // cells 0, 6, 12, 18, 24, 30
constexpr std::uint64_t INTERIOR = 0x1E79E780ULL;  // cells with 1 <= x <= 4 and 1 <= y <= 4

static_assert(std::popcount(INTERIOR) == 16);
// Row 1 starts at bit 6, so its inner cells are bits 7 to 10; row 4 starts at bit 24, so its inner
// cells are bits 25 to 28.
static_assert((INTERIOR >> 7 & 0xF) == 0xF && (INTERIOR >> 25 & 0xF) == 0xF);

std::uint8_t fila(std::uint64_t celdas, std::size_t y) { return static_cast<std::uint8_t>((celdas >> (LADO * y)) & 0x3F); }

// Gathers one bit from each row, so that bit y of the result is row y, the same layout as a row
// mask.
std::uint8_t columna(std::uint64_t celdas, std::size_t x) {
  std::uint8_t m = 0;
  for (std::size_t y = 0; y < LADO; ++y) m = static_cast<std::uint8_t>(m | (((celdas >> (y * LADO + x)) & 1U) << y));
  return m;
}

// Groups of cells joined through shared edges, by flood fill on the mask.
std::uint32_t islas(std::uint64_t celdas) {
  // A shift by one carries a cell from the end of one row to the start of the next; these masks
  // drop such cells, so that separate rows do not join. Vertical shifts that leave the board are
  // removed by the `& celdas` below.
  constexpr std::uint64_t SIN_COLUMNA_0 = TABLERO & ~COLUMNA_0;
  constexpr std::uint64_t SIN_COLUMNA_5 = TABLERO & ~(COLUMNA_0 << 5);
  std::uint32_t grupos = 0;
  while (celdas != 0) {
    // Isolates the lowest remaining cell as the seed; the group then grows until a pass adds
    // nothing.
    std::uint64_t grupo = celdas & (~celdas + 1);
    for (std::uint64_t antes = 0; antes != grupo;) {
      antes = grupo;
      grupo |= ((grupo << 1) & SIN_COLUMNA_0) | ((grupo >> 1) & SIN_COLUMNA_5) | (grupo << LADO) | (grupo >> LADO);
      grupo &= celdas;
    }
    celdas &= ~grupo;
    ++grupos;
  }
  return grupos;
}

// The degeneracy test of the clues, read straight from the line masks: a line
// has a run longer than one cell when two neighbouring bits are set.
bool degenerada(const std::array<std::uint8_t, LADO>& filas, const std::array<std::uint8_t, LADO>& columnas) {
  bool solo_unos = true;
  unsigned filas_vacias = 0;
  unsigned columnas_vacias = 0;
  for (std::size_t i = 0; i < LADO; ++i) {
    if (filas[i] == 0x3F || columnas[i] == 0x3F) return true;
    solo_unos = solo_unos && (filas[i] & (filas[i] >> 1)) == 0 && (columnas[i] & (columnas[i] >> 1)) == 0;
    filas_vacias += filas[i] == 0;
    columnas_vacias += columnas[i] == 0;
  }
  return solo_unos || filas_vacias >= 4 || columnas_vacias >= 4;
}

}  // namespace

const Nivel& nivel_de(std::uint32_t indice) noexcept { return NIVELES[std::min<std::uint32_t>(indice, 4)]; }

// `tramo` counts the possible values and is at least 1: a level of 7 to 9 enemies gives {7, 3}. If
// the clamped limits cross, the count is fixed at `menos`.
RangoEnemigos rango_de_enemigos(const Nivel& nivel) noexcept {
  const std::uint64_t menos = std::max<std::uint64_t>(nivel.min_enemigos, 6);
  const std::uint64_t mas = std::min<std::uint64_t>(nivel.max_enemigos, detalle::MAX_ENEMIGOS);
  return {menos, (mas < menos ? 0 : mas - menos) + 1};
}

// One random stream serves all the attempts, including the rejected ones. Adding, removing or
// reordering a draw therefore changes the floor that a given seed produces.
PisoGenerado generar_piso(std::uint64_t semilla, std::uint32_t turnos, const Nivel& nivel) {
  const RangoEnemigos rango = rango_de_enemigos(nivel);
  INVARIANT(turnos >= rango.menos, "un presupuesto de turnos que alcance para congelar a cada enemigo");
  INVARIANT(rango.menos <= detalle::MAX_ENEMIGOS, "un nivel de a lo sumo 10 enemigos");

  azar::SplitMix64 azar{semilla};
  PisoGenerado r;
  std::vector<piso::Jugada> jugadas;
  jugadas.reserve(std::min<std::uint32_t>(turnos, 128));
  std::array<std::uint8_t, CELDAS> celdas;

  const std::array<Escalon, 3> escalones{nivel.escalones[0], nivel.escalones[1], ESCALON_MINIMO};
  const std::array<std::uint32_t, 3> intentos_permitidos{INTENTOS_POR_ESCALON, INTENTOS_POR_ESCALON, SIN_LIMITE};
  for (std::uint8_t e = 0; e < escalones.size(); ++e) {
    const Escalon& escalon = escalones[e];
    for (std::uint32_t intento = 0; intento < intentos_permitidos[e]; ++intento) {
      ++r.intentos;
      const std::uint64_t n = rango.menos + azar.indice(rango.tramo);
      // The cells go back to 0..35 before each shuffle, so the layout depends on the draws and not
      // on the order left by the previous attempt.
      std::iota(celdas.begin(), celdas.end(), std::uint8_t{0});
      azar.barajar(celdas);
      INVARIANT(n + 1 <= CELDAS, "la grilla tiene celdas de sobra");
      // After the shuffle the first cell is the player's and the next n are the enemies', so no
      // two share a cell. The view points into `celdas`, which must stay unchanged until the floor
      // is built.
      const std::span<const std::uint8_t> enemigos(celdas.data() + 1, n);

      std::uint64_t figura = 0;
      if (!detalle::arrear(celdas[0], enemigos, turnos, azar, jugadas, figura)) {
        ++r.rechazos_arreo;
        continue;
      }
      // A failed test ends the attempt, so each attempt raises at most one rejection counter.
      if (jugadas.size() < escalon.min_jugadas) {
        ++r.rechazos_jugadas;
        continue;
      }
      if (islas(figura) > escalon.max_islas) {
        ++r.rechazos_islas;
        continue;
      }
      const auto interior = static_cast<std::uint32_t>(std::popcount(figura & INTERIOR));
      if (interior < escalon.min_interior || interior > escalon.max_interior) {
        ++r.rechazos_interior;
        continue;
      }
      std::array<std::uint8_t, LADO> filas{};
      std::array<std::uint8_t, LADO> columnas{};
      for (std::size_t i = 0; i < LADO; ++i) {
        filas[i] = fila(figura, i);
        columnas[i] = columna(figura, i);
      }
      if (escalon.rechazar_degeneradas && degenerada(filas, columnas)) {
        ++r.rechazos_degeneradas;
        continue;
      }
      std::array<ConjuntoMascaras, LADO> candidatas_filas{};
      std::array<ConjuntoMascaras, LADO> candidatas_columnas{};
      for (std::size_t i = 0; i < LADO; ++i) {
        candidatas_filas[i] = nonograma::misma_pista(filas[i]);
        candidatas_columnas[i] = nonograma::misma_pista(columnas[i]);
      }
      // The figure itself satisfies its own clues, so a count other than 1 means that a second
      // solution exists.
      if (nonograma::soluciones_hasta_dos(candidatas_filas, candidatas_columnas) != 1) {
        ++r.rechazos_ambiguas;
        continue;
      }

      std::vector<piso::Enemigo> colocados;
      colocados.reserve(n);
      for (auto c : enemigos) colocados.push_back({piso::Pos::de_celda(c), false});
      const piso::Pos jugador = piso::Pos::de_celda(celdas[0]);
      // The floor is built with the enemies mobile on the cells they started from; the cells where
      // they froze go into `figura` as the answer.
      r.piso = piso::Piso::sembrado(jugador.x, jugador.y, std::move(colocados));
      for (std::size_t c = 0; c < CELDAS; ++c) r.piso.figura[c] = (figura >> c) & 1U;
      r.piso.pistas = nonograma::Pistas::de_figura(r.piso.figura);
      r.jugadas = std::move(jugadas);
      r.escalon = e;
      return r;
    }
  }
  // Reached only if the minimum rung uses up its SIN_LIMITE attempts.
  INVARIANT(false, "el escalon minimo no tiene techo");
  return r;
}

}  // namespace tolvex_garuna_core::juego::generador
