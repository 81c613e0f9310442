/*
 * Checks the floor generator in three ways: against fixed examples, against the plain version in
 * the literal namespace, and against the rules an accepted floor must meet. The comparisons cover
 * the rejection counters and the recorded moves besides the floor, so a change in the order of
 * draws or tests is caught even if the floor is still playable. The last tests cover requests that
 * cannot be met and the level table with its limits.
 */
#include "tolvex_garuna_core/juego/generador.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "generador_literal.hpp"
#include "tolvex_garuna_core/azar.hpp"

namespace {

using namespace tolvex_garuna_core::juego;
using generador::generar_piso;
using generador::nivel_de;
using generador::PisoGenerado;
using nonograma::Pista;
using piso::Enemigo;
using piso::Jugada;
using piso::Pos;

// How often each test turned an attempt down, with the total and the step that accepted. Kept
// apart from the floor so that a mismatch shows which test behaved differently.
struct Contadores {
  std::uint32_t intentos, arreo, jugadas, islas, interior, degeneradas, ambiguas;
  std::uint8_t escalon;
  friend bool operator==(const Contadores&, const Contadores&) = default;
};

// Filled by position, so the order must follow the fields of Contadores.
Contadores contadores_de(const PisoGenerado& g) {
  return {g.intentos,          g.rechazos_arreo,       g.rechazos_jugadas,  g.rechazos_islas,
          g.rechazos_interior, g.rechazos_degeneradas, g.rechazos_ambiguas, g.escalon};
}

// figura lists cell numbers, row times 6 plus column, and jugadas lists the numeric values of
// Jugada.
struct Ejemplo {
  const char* nombre;
  std::uint64_t semilla;
  std::uint32_t nivel;
  Contadores contadores;
  Pos jugador;
  std::vector<Pos> enemigos;
  std::vector<int> figura;
  std::vector<int> jugadas;
};

// In the first example the counters read 7 attempts and 6 failed herding runs, so the seventh was
// accepted at step 0. In the third, 5 attempts are 3 failed runs, one rejection for islands and
// the accepted one. Its seed is the value azar_test expects for floor 0 of that day.
const std::vector<Ejemplo>& ejemplos() {
  static const std::vector<Ejemplo> todos{
      {"seed 469 on llano",
       469,
       0,
       {7, 6, 0, 0, 0, 0, 0, 0},
       {2, 5},
       {{5, 4}, {2, 0}, {4, 0}, {3, 1}, {3, 2}, {5, 3}},
       {3, 24, 29, 33, 34, 35},
       {3, 3, 3, 2, 3, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 3, 3, 3, 3}},
      {"seed 139 on filo",
       139,
       3,
       {5, 4, 0, 0, 0, 0, 0, 0},
       {1, 5},
       {{3, 5}, {2, 4}, {3, 2}, {3, 1}, {5, 4}, {4, 2}, {4, 3}, {2, 5}, {0, 3}},
       {1, 11, 12, 13, 18, 19, 24, 25, 31},
       {0, 2, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 0, 1, 2, 0, 1, 1, 1, 0, 3, 2, 0, 1, 1, 3, 3, 3, 3, 3}},
      {"first floor of the day 20260819",
       6347872184152954406ULL,
       0,
       {5, 3, 0, 1, 0, 0, 0, 0},
       {3, 5},
       {{5, 4}, {4, 2}, {5, 3}, {3, 4}, {3, 2}, {0, 2}},
       {3, 24, 29, 33, 34, 35},
       {3, 3, 2, 0, 0, 0, 0, 0, 1, 1, 1, 1, 3, 3, 0, 0, 0, 0, 1, 1, 1, 1, 1, 2, 2, 2, 2}},
  };
  return todos;
}

TEST(GenerarPiso, WorkedExamplesAreReproducedExactly) {
  for (const auto& ej : ejemplos()) {
    SCOPED_TRACE(ej.nombre);
    const PisoGenerado g = generar_piso(ej.semilla, 80, nivel_de(ej.nivel));
    EXPECT_EQ(contadores_de(g), ej.contadores);
    EXPECT_EQ(g.piso.jugador, ej.jugador);
    std::vector<Enemigo> enemigos;
    // The generator hands out the starting position, so the enemies are still mobile.
    for (auto p : ej.enemigos) enemigos.push_back({p, false});
    EXPECT_EQ(g.piso.enemigos, enemigos);
    nonograma::Celdas figura{};
    for (int c : ej.figura) figura[static_cast<std::size_t>(c)] = true;
    EXPECT_EQ(g.piso.figura, figura);
    EXPECT_EQ(g.piso.pistas, nonograma::Pistas::de_figura(figura));
    std::vector<Jugada> jugadas;
    for (int j : ej.jugadas) jugadas.push_back(static_cast<Jugada>(j));
    EXPECT_EQ(g.jugadas, jugadas);
  }
}

TEST(GenerarPiso, WorkedExampleClues) {
  const PisoGenerado llano = generar_piso(469, 80, nivel_de(0));
  // Read off figure cells 3, 24, 29, 33, 34 and 35: row 0 has one cell, row 4 has its two ends and
  // so 1, 1, and row 5 has three in a line. An empty row has an empty clue.
  EXPECT_EQ(llano.piso.pistas.filas, (std::array<Pista, 6>{Pista{1}, {}, {}, {}, Pista{1, 1}, Pista{3}}));
  EXPECT_EQ(llano.piso.pistas.columnas, (std::array<Pista, 6>{Pista{1}, {}, {}, Pista{1, 1}, Pista{1}, Pista{2}}));
  const PisoGenerado filo = generar_piso(139, 80, nivel_de(3));
  EXPECT_EQ(filo.piso.pistas.filas, (std::array<Pista, 6>{Pista{1}, Pista{1}, Pista{2}, Pista{2}, Pista{2}, Pista{1}}));
  // Column 1 is filled in row 0 and in rows 2 to 5, which gives 1, 4.
  EXPECT_EQ(filo.piso.pistas.columnas, (std::array<Pista, 6>{Pista{3}, Pista{1, 4}, {}, {}, {}, Pista{1}}));
}


TEST(GenerarPiso, MatchesThePlainRulesOnEveryLevel) {
  for (std::uint32_t nivel = 0; nivel < 5; ++nivel) {
    // The lowest and highest seeds, plus an ordinary one.
    for (std::uint64_t semilla : {std::uint64_t{0}, ~std::uint64_t{0}, std::uint64_t{0x5eed}}) {
      SCOPED_TRACE(testing::Message() << "level " << nivel << " seed " << semilla);
      const PisoGenerado rapido = generar_piso(semilla, 80, nivel_de(nivel));
      const PisoGenerado llano = literal::generar_piso(semilla, 80, nivel_de(nivel));
      // Compared before the whole result, so a failure names the counter that went wrong.
      EXPECT_EQ(contadores_de(rapido), contadores_de(llano));
      EXPECT_EQ(rapido, llano);
    }
  }
}

TEST(GenerarPiso, HerdingRunsMatchThePlainRulesUnderOtherBudgets) {
  // Short budgets fail most runs, long ones let runs wander: both must play,
  // draw and end exactly like the plain rules.
  for (std::uint32_t turnos : {30U, 200U}) {
    SCOPED_TRACE(testing::Message() << "budget " << turnos);
    const PisoGenerado rapido = generar_piso(77, turnos, nivel_de(1));
    EXPECT_EQ(rapido, literal::generar_piso(77, turnos, nivel_de(1)));
  }
}

// What every accepted floor promises, over many seeds and every level.
TEST(GenerarPiso, AcceptedFloorsKeepTheirPromises) {
  tolvex_garuna_core::azar::SplitMix64 semillas{20260819};
  for (std::uint32_t nivel = 0; nivel < 5; ++nivel) {
    const auto& n = nivel_de(nivel);
    const auto rango = generador::rango_de_enemigos(n);
    for (int k = 0; k < 40; ++k) {
      const std::uint64_t semilla = semillas.siguiente();
      SCOPED_TRACE(testing::Message() << "level " << nivel << " seed " << semilla);
      const PisoGenerado g = generar_piso(semilla, 80, n);
      const piso::Piso& p = g.piso;

      ASSERT_GE(p.enemigos.size(), rango.menos);
      // tramo is the number of possible sizes, so the upper end is excluded: 6 and 3 allow 6, 7 or
      // 8 enemies.
      ASSERT_LT(p.enemigos.size(), rango.menos + rango.tramo);
      std::array<bool, 36> tomada{};
      // The player's cell is taken first, so an enemy on it fails the same test as two enemies
      // sharing a cell.
      tomada[p.jugador.celda()] = true;
      for (const auto& e : p.enemigos) {
        ASSERT_TRUE(e.pos.dentro());
        ASSERT_FALSE(e.congelado);
        ASSERT_FALSE(tomada[e.pos.celda()]);
        tomada[e.pos.celda()] = true;
      }

      EXPECT_EQ(p.pistas, nonograma::Pistas::de_figura(p.figura));
      EXPECT_EQ(nonograma::soluciones_hasta_dos(p.pistas), 1u);
      // Each enemy ends frozen on a cell of its own, so the clues must ask for as many cells as
      // there are enemies.
      EXPECT_EQ(p.pistas.celdas_pedidas(), p.enemigos.size());
      // Each failed attempt is counted under one reason only, and the 1 is the accepted attempt.
      EXPECT_EQ(g.intentos, 1 + g.rechazos_arreo + g.rechazos_jugadas + g.rechazos_islas + g.rechazos_interior +
                                g.rechazos_degeneradas + g.rechazos_ambiguas);
      // Stops the test at a bad step, because the next line picks the limits by it.
      ASSERT_LE(g.escalon, 2);
      const generador::Escalon escalon = g.escalon < 2 ? n.escalones[g.escalon] : generador::ESCALON_MINIMO;
      if (escalon.rechazar_degeneradas) {
        EXPECT_FALSE(p.pistas.degeneradas());
      }
      EXPECT_GE(g.jugadas.size(), escalon.min_jugadas);
      EXPECT_LE(g.jugadas.size(), 80u);
      EXPECT_LE(literal::islas(p.figura), escalon.max_islas);
      std::uint32_t interior = 0;
      for (int y = 1; y <= 4; ++y) {
        for (int x = 1; x <= 4; ++x) interior += p.figura[static_cast<std::size_t>(y * 6 + x)];
      }
      EXPECT_GE(interior, escalon.min_interior);
      EXPECT_LE(interior, escalon.max_interior);

      // The recorded run wins the floor.
      piso::Piso juego = p;
      // Replays the moves from the start through the ordinary rules, enemy turns included, so the
      // run is checked without the generator's own herding code.
      for (auto j : g.jugadas) ASSERT_NE(juego.aplicar(j), piso::Efecto::Ilegal);
      EXPECT_TRUE(juego.todos_congelados());
      EXPECT_EQ(juego.celdas_congeladas(), p.figura);
      EXPECT_TRUE(juego.resuelto());
    }
  }
}

// Equal inputs must give equal results, counters and moves included; the last line shows that the
// seed does matter.
TEST(GenerarPiso, SameInputsSameFloor) {
  for (std::uint64_t semilla : {std::uint64_t{0}, ~std::uint64_t{0}, std::uint64_t{42}}) {
    EXPECT_EQ(generar_piso(semilla, 80, nivel_de(2)), generar_piso(semilla, 80, nivel_de(2)));
  }
  EXPECT_NE(generar_piso(42, 80, nivel_de(2)).piso, generar_piso(43, 80, nivel_de(2)).piso);
}

TEST(GenerarPiso, ImpossibleRequestsStopInsteadOfSearchingForever) {
  // This style runs the test program afresh for each death check instead of going on from a fork,
  // which is more reliable when threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A move freezes at most one enemy, so the budget must be at least the number of enemies. Level
  // 0 has 6, more than budgets of 0 or 5, and level 4 has at least 8, more than 7.
  EXPECT_DEATH((void)generar_piso(469, 0, nivel_de(0)), "congelar a cada enemigo");
  EXPECT_DEATH((void)generar_piso(469, 5, nivel_de(0)), "congelar a cada enemigo");
  EXPECT_DEATH((void)generar_piso(469, 7, nivel_de(4)), "congelar a cada enemigo");
  // A minimum of 12 enemies is refused rather than lowered to 10.
  const generador::Nivel demasiados{12, 12, "x", generador::NIVELES[0].escalones};
  EXPECT_DEATH((void)generar_piso(469, 80, demasiados), "a lo sumo 10 enemigos");
}

TEST(NivelDe, LevelTable) {
  struct Caso {
    std::uint32_t indice;
    std::string_view nombre;
    std::uint64_t menos, tramo;
  };
  const std::vector<Caso> casos{
      {0, "llano", 6, 1},  {1, "cuesta", 6, 2}, {2, "ladera", 6, 3},           {3, "filo", 7, 3},
      {4, "hondo", 8, 3},  {5, "hondo", 8, 3},  {4294967295U, "hondo", 8, 3},
  };
  for (const auto& caso : casos) {
    const auto& n = nivel_de(caso.indice);
    EXPECT_EQ(n.nombre, caso.nombre);
    const auto rango = generador::rango_de_enemigos(n);
    EXPECT_EQ(rango.menos, caso.menos);
    EXPECT_EQ(rango.tramo, caso.tramo);
  }
  // Compares addresses: an index past the table gives the last entry itself, not a copy.
  EXPECT_EQ(&nivel_de(9), &generador::NIVELES[4]);
  EXPECT_EQ(nivel_de(2).escalones[0].max_interior, generador::SIN_LIMITE);
  EXPECT_EQ(nivel_de(0).escalones[1].max_islas, 4u);
}

TEST(NivelDe, EnemyRangeIsClampedToSixToTen) {
  // The range 0 to 20 becomes 6 to 10, which is 10 - 6 + 1 = 5 sizes.
  const generador::Nivel fuera{0, 20, "x", generador::NIVELES[0].escalones};
  EXPECT_EQ(generador::rango_de_enemigos(fuera).menos, 6u);
  EXPECT_EQ(generador::rango_de_enemigos(fuera).tramo, 5u);
  // With the ends reversed the lower one stands and tramo is 1, so the draw has a single outcome,
  // 9 enemies.
  const generador::Nivel al_reves{9, 7, "x", generador::NIVELES[0].escalones};
  EXPECT_EQ(generador::rango_de_enemigos(al_reves).menos, 9u);
  EXPECT_EQ(generador::rango_de_enemigos(al_reves).tramo, 1u);
}

}  // namespace
