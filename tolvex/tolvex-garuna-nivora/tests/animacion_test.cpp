// The move animation and the stroll at the instants that matter.
#include <gtest/gtest.h>

#include "tolvex_garuna_nivora/animacion.hpp"

namespace tolvex_garuna_nivora {
namespace {

using tolvex_garuna_core::juego::piso::Enemigo;
using tolvex_garuna_core::juego::piso::Pos;

// The player at (1, 1) pushes enemy 0 from (2, 1) to (3, 1); enemy 1 at (3, 4)
// then steps to (2, 4) and freezes in the enemies' phase (as if walled in);
// enemy 2 was frozen all along; enemy 3 freezes under the push.
Turno turno_de_prueba(float t) {
  const std::vector<Enemigo> antes{{Pos{2, 1}, false}, {Pos{3, 4}, false}, {Pos{5, 5}, true}, {Pos{0, 0}, false}};
  std::vector<Enemigo> medio = antes;
  medio[0].pos = Pos{3, 1};
  medio[3].congelado = true;
  std::vector<Enemigo> despues = medio;
  despues[1] = {Pos{2, 4}, true};
  Turno turno{Piso::sembrado(1, 1, antes), Piso::sembrado(2, 1, medio), Piso::sembrado(2, 1, despues), t};
  return turno;
}

TEST(Suavizar, IsAnEaseOutCubicOfTheClampedInput) {
  EXPECT_FLOAT_EQ(suavizar(0.0f), 0.0f);
  EXPECT_FLOAT_EQ(suavizar(0.5f), 0.875f);
  EXPECT_FLOAT_EQ(suavizar(1.0f), 1.0f);
  EXPECT_FLOAT_EQ(suavizar(-3.0f), 0.0f);
  EXPECT_FLOAT_EQ(suavizar(7.0f), 1.0f);
}

TEST(Turno, PlayerGoesThroughTheThreeBoards) {
  struct Caso {
    float t;
    Lugar esperado;
  };
  const Caso casos[] = {
      {0.0f, {1.0f, 1.0f}},
      {0.075f, {1.875f, 1.0f}},  // u = 0.5, e = 0.875
      {0.15f, {2.0f, 1.0f}},     // the second phase starts on `medio`
      {0.28f, {2.0f, 1.0f}},
  };
  for (const auto& c : casos) {
    const Lugar l = turno_de_prueba(c.t).jugador();
    EXPECT_FLOAT_EQ(l.x, c.esperado.x) << c.t;
    EXPECT_FLOAT_EQ(l.y, c.esperado.y) << c.t;
  }
}

TEST(Turno, EnemiesSlideAndFreeze) {
  // The pushed enemy slides in the first phase and rests in the second.
  auto e0 = turno_de_prueba(0.075f).enemigo(0);
  ASSERT_TRUE(e0);
  EXPECT_FLOAT_EQ(e0->lugar.x, 2.875f);
  EXPECT_FLOAT_EQ(e0->helada, 0.0f);
  // The enemy that freezes in the enemies' phase jumps from creature to block.
  EXPECT_FLOAT_EQ(turno_de_prueba(0.1499f).enemigo(1)->helada, 0.0f);
  auto e1 = turno_de_prueba(0.15f).enemigo(1);
  EXPECT_FLOAT_EQ(e1->helada, 1.0f);
  EXPECT_FLOAT_EQ(e1->lugar.x, 3.0f);  // u = 0: still on its `medio` cell
  EXPECT_FLOAT_EQ(turno_de_prueba(0.28f).enemigo(1)->lugar.x, 2.0f);
  // Frozen before the move: a block throughout.
  EXPECT_FLOAT_EQ(turno_de_prueba(0.0f).enemigo(2)->helada, 1.0f);
  EXPECT_FLOAT_EQ(turno_de_prueba(0.2f).enemigo(2)->helada, 1.0f);
  // Frozen by the push: grows from 0, overshoots, settles at 1.
  EXPECT_FLOAT_EQ(turno_de_prueba(0.0f).enemigo(3)->helada, 0.0f);
  float mayor = 0.0f;
  for (float t = 0.0f; t < 0.15f; t += 0.005f) mayor = std::max(mayor, turno_de_prueba(t).enemigo(3)->helada);
  EXPECT_GT(mayor, 1.04f);
  EXPECT_NEAR(turno_de_prueba(0.149999f).enemigo(3)->helada, 1.0f, 1e-3f);
  EXPECT_FLOAT_EQ(turno_de_prueba(0.15f).enemigo(3)->helada, 1.0f);
}

TEST(Turno, MissingEnemiesGiveNothing) {
  EXPECT_FALSE(turno_de_prueba(0.0f).enemigo(4));
  Turno corto = turno_de_prueba(0.2f);
  corto.despues.enemigos.pop_back();
  EXPECT_FALSE(corto.enemigo(3));  // phase 2 needs it in all three boards
  corto.t = 0.1f;
  EXPECT_TRUE(corto.enemigo(3));   // phase 1 only reads `antes` and `medio`
}

TEST(Paseo, StandsUpWalksAndSitsDown) {
  struct Caso {
    float t;
    float x;
    float sentado;
  };
  const Caso casos[] = {
      {0.0f, 2.0f, 1.0f},      // seated at the start
      {0.1f, 2.0f, 0.125f},    // standing up: (1 − 0.5)³
      {0.2f, 2.0f, 0.0f},
      {0.33f, 2.875f, 0.0f},   // walking: e(0.5)
      {0.46f, 3.0f, 0.0f},
      {0.61f, 3.0f, 0.875f},   // sitting down: e(0.5)
      {0.76f, 3.0f, 1.0f},
  };
  for (const auto& c : casos) {
    const Paseo p{c.t, Celda{2, 4}, Celda{3, 4}};
    EXPECT_NEAR(p.donde().x, c.x, 1e-5f) << c.t;
    EXPECT_FLOAT_EQ(p.donde().y, 4.0f) << c.t;
    EXPECT_NEAR(p.sentado(), c.sentado, 1e-5f) << c.t;
  }
  // A blocked stroll stands up and sits down in place.
  const Paseo quieto{0.33f, Celda{0, 0}, Celda{0, 0}};
  EXPECT_EQ(quieto.donde(), (Lugar{0.0f, 0.0f}));
}

}  // namespace
}  // namespace tolvex_garuna_nivora
