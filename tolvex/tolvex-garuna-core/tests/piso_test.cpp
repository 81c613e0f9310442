/*
 * Checks how a turn plays out on a 6 by 6 board, where x grows to the right and y downwards, and
 * how that board is turned into bytes and back. A test seeds a Piso, asks plan_de what a step
 * would do, or lets aplicar carry out the player's part and then the enemies' step. Enemies are
 * known by their index in the list, so the order of seeding matters. The codec tests edit one
 * example floor at fixed byte offsets.
 */
#include "tolvex_garuna_core/juego/piso.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "plat/compact/compact.hpp"

namespace {

using namespace tolvex_garuna_core::juego::piso;

Enemigo movil(std::uint8_t x, std::uint8_t y) { return {{x, y}, false}; }
Enemigo bloque(std::uint8_t x, std::uint8_t y) { return {{x, y}, true}; }

// Keeps the list order, so an expected list also pins which enemy went where.
std::vector<Pos> posiciones(const Piso& p) {
  std::vector<Pos> v;
  for (const auto& e : p.enemigos) v.push_back(e.pos);
  return v;
}

TEST(PlanDe, StepsOffEveryEdgeAreRefused) {
  struct Caso {
    Pos jugador;
    Direccion d;
  };
  const std::vector<Caso> casos{
      {{0, 0}, Direccion::Arriba},    {{0, 0}, Direccion::Izquierda}, {{5, 5}, Direccion::Abajo},
      {{5, 5}, Direccion::Derecha},   {{3, 0}, Direccion::Arriba},    {{0, 3}, Direccion::Izquierda},
      {{3, 5}, Direccion::Abajo},     {{5, 2}, Direccion::Derecha},
  };
  for (const auto& caso : casos) {
    Piso p = Piso::sembrado(caso.jugador.x, caso.jugador.y, {});
    EXPECT_EQ(p.plan_de(caso.d), Plan{Ilegal{}});
    // The cast needs the directions and the first four moves to share their numbers.
    EXPECT_FALSE(p.legal(static_cast<Jugada>(caso.d)));
    const Piso antes = p;
    EXPECT_EQ(p.aplicar(static_cast<Jugada>(caso.d)), Efecto::Ilegal);
    EXPECT_EQ(p, antes);
  }
}

// A step looks at the cell ahead and the one beyond. A mobile enemy ahead slides if the cell
// beyond is free, freezes if that is a block or off the board, and stops the step if it is another
// mobile enemy. Empuja holds the enemy's index, its new cell, then the player's: going up from (2,
// 2), enemy 0 goes from (2, 1) to (2, 0) and the player takes (2, 1).
TEST(PlanDe, JudgesEveryKindOfStep) {
  struct Caso {
    const char* nombre;
    std::vector<Enemigo> enemigos;
    Direccion d;
    Plan plan;
  };
  // The player stands at (2, 2) in every case.
  const std::vector<Caso> casos{
      {"free cell", {}, Direccion::Derecha, Mueve{{3, 2}}},
      {"frozen block", {bloque(3, 2)}, Direccion::Derecha, Ilegal{}},
      {"frozen block with a mobile enemy further on the line", {movil(4, 2), bloque(3, 2)}, Direccion::Derecha,
       Ilegal{}},
      {"enemy slides", {movil(2, 1)}, Direccion::Arriba, Empuja{0, {2, 0}, {2, 1}}},
      {"enemy against the border", {movil(2, 0), movil(2, 1)}, Direccion::Arriba, Ilegal{}},
      {"enemy before a frozen block", {bloque(0, 2), movil(1, 2)}, Direccion::Izquierda, Congela{1}},
      {"two mobile enemies in a row", {movil(2, 3), movil(2, 4)}, Direccion::Abajo, Ilegal{}},
      {"enemy before a block and the border", {movil(1, 2)}, Direccion::Izquierda, Empuja{0, {0, 2}, {1, 2}}},
  };
  for (const auto& caso : casos) {
    const Piso p = Piso::sembrado(2, 2, caso.enemigos);
    EXPECT_EQ(p.plan_de(caso.d), caso.plan) << caso.nombre;
  }
  const Piso libre = Piso::sembrado(2, 2, {});
  EXPECT_EQ(libre.plan_de(static_cast<Direccion>(7)), Plan{Ilegal{}});
  // The cell beyond the enemy would have y = -1, so the border acts as a block would.
  const Piso borde = Piso::sembrado(2, 1, {movil(2, 0)});
  EXPECT_EQ(borde.plan_de(Direccion::Arriba), Plan{Congela{0}});
}

// A freeze uses up the turn although the player stays put, so the other enemies still get their
// step.
TEST(Aplicar, PushAgainstTheBorderFreezesInPlaceAndEnemiesStillStep) {
  Piso p = Piso::sembrado(2, 1, {movil(2, 0), movil(5, 5)});
  EXPECT_EQ(p.aplicar(Jugada::Arriba), Efecto::Congelo);
  EXPECT_EQ(p.jugador, (Pos{2, 1}));
  EXPECT_TRUE(p.enemigos[0].congelado);
  EXPECT_EQ(p.enemigos[0].pos, (Pos{2, 0}));
  EXPECT_EQ(p.enemigos[1].pos, (Pos{5, 4}));  // stepped up towards the player
}

TEST(Aplicar, PushTowardsABlockFreezesAndTowardsAMobileEnemyChangesNothing) {
  Piso p = Piso::sembrado(3, 3, {bloque(1, 3), movil(2, 3), movil(3, 5)});
  EXPECT_EQ(p.aplicar(Jugada::Izquierda), Efecto::Congelo);
  EXPECT_TRUE(p.enemigos[1].congelado);
  EXPECT_EQ(p.jugador, (Pos{3, 3}));

  Piso q = Piso::sembrado(3, 1, {movil(3, 2), movil(3, 3), movil(0, 0)});
  const Piso antes = q;
  EXPECT_EQ(q.aplicar(Jugada::Abajo), Efecto::Ilegal);
  EXPECT_EQ(q, antes);  // not even the enemy at (0, 0) stepped
}

// After the push the enemy is one cell from the player. The only nearer cell is the player's own,
// so the enemies' step that follows leaves it at (2, 3).
TEST(Aplicar, APushMovesOneCellAndThePushedEnemyStaysNextToThePlayer) {
  Piso p = Piso::sembrado(0, 3, {movil(1, 3)});
  EXPECT_EQ(p.aplicar(Jugada::Derecha), Efecto::Empuje);
  EXPECT_EQ(p.jugador, (Pos{1, 3}));
  EXPECT_EQ(p.enemigos[0].pos, (Pos{2, 3}));
}

// Enemies step one at a time in list order, each to a free cell nearer the player, with up tried
// before left. Each sees where the earlier ones now stand: (0, 2) moves to (0, 1), then (0, 3) can
// take (0, 2). Planned from the old positions, the second would have to stay.
TEST(MoverEnemigos, StepRules) {
  struct Caso {
    const char* nombre;
    Pos jugador;
    std::vector<Enemigo> antes;
    std::vector<Pos> despues;
  };
  const std::vector<Caso> casos{
      {"up is tried first", {0, 0}, {movil(2, 2)}, {{2, 1}}},
      {"down when the player is below", {0, 5}, {movil(2, 2)}, {{2, 3}}},
      {"left when on the same row", {0, 2}, {movil(3, 2)}, {{2, 2}}},
      {"next to the player it stays", {2, 2}, {movil(2, 3)}, {{2, 3}}},
      {"every improving cell taken: stays", {0, 0}, {bloque(2, 1), bloque(1, 2), movil(2, 2)}, {{2, 1}, {1, 2}, {2, 2}}},
      {"earlier enemy takes the shared cell, the later one tries its next candidate", {1, 0},
       {movil(2, 2), movil(1, 1), movil(3, 1)}, {{2, 1}, {1, 1}, {3, 0}}},
      {"a cell freed in the same step can be taken", {0, 0}, {movil(0, 2), movil(0, 3)}, {{0, 1}, {0, 2}}},
      {"a cell taken in the same step blocks", {0, 0}, {movil(1, 2), movil(0, 2)}, {{1, 1}, {0, 1}}},
      {"frozen enemies never move", {0, 0}, {bloque(3, 3)}, {{3, 3}}},
  };
  for (const auto& caso : casos) {
    Piso p = Piso::sembrado(caso.jugador.x, caso.jugador.y, caso.antes);
    p.mover_enemigos();
    EXPECT_EQ(posiciones(p), caso.despues) << caso.nombre;
  }
}

// Restart passes legal, yet aplicar refuses it and leaves the floor alone, so a caller must handle
// it before it gets here.
TEST(Aplicar, WaitStepsTheEnemiesAndRestartIsTheEngines) {
  Piso p = Piso::sembrado(0, 0, {movil(2, 2)});
  EXPECT_EQ(p.aplicar(Jugada::Esperar), Efecto::Paso);
  EXPECT_EQ(p.enemigos[0].pos, (Pos{2, 1}));
  const Piso antes = p;
  EXPECT_EQ(p.aplicar_jugador(Jugada::Reiniciar), Efecto::Ilegal);
  EXPECT_EQ(p.aplicar(Jugada::Reiniciar), Efecto::Ilegal);
  EXPECT_EQ(p, antes);
  EXPECT_TRUE(p.legal(Jugada::Reiniciar));
  EXPECT_TRUE(p.legal(Jugada::Esperar));
  EXPECT_FALSE(p.legal(static_cast<Jugada>(9)));
  EXPECT_EQ(p.aplicar(static_cast<Jugada>(9)), Efecto::Ilegal);
}

TEST(MovidasLegales, ListsDirectionsInOrderThenWait) {
  const Piso libre = Piso::sembrado(2, 2, {});
  EXPECT_EQ(libre.movidas_legales(), (std::vector<Jugada>{Jugada::Arriba, Jugada::Abajo, Jugada::Izquierda,
                                                          Jugada::Derecha, Jugada::Esperar}));
  const Piso esquina = Piso::sembrado(0, 0, {});
  EXPECT_EQ(esquina.movidas_legales(), (std::vector<Jugada>{Jugada::Abajo, Jugada::Derecha, Jugada::Esperar}));
  // Blocks shut three sides, and below, the enemy at (2, 3) is backed by another at (2, 4).
  // Waiting is still listed; restart is not, though legal accepts it.
  const Piso encerrado = Piso::sembrado(2, 2, {bloque(2, 1), bloque(1, 2), movil(2, 3), movil(2, 4), bloque(3, 2)});
  EXPECT_EQ(encerrado.movidas_legales(), std::vector<Jugada>{Jugada::Esperar});
}

TEST(Consultas, MobileAndFrozenLookups) {
  const Piso p = Piso::sembrado(0, 0, {bloque(1, 1), movil(2, 2)});
  EXPECT_TRUE(p.ocupada(1, 1));
  EXPECT_TRUE(p.ocupada(2, 2));
  // The player stands here: ocupada counts enemies alone, so a search for a free cell must check
  // the player separately.
  EXPECT_FALSE(p.ocupada(0, 0));
  EXPECT_EQ(p.movil_en(1, 1), std::nullopt);
  EXPECT_EQ(p.movil_en(2, 2), std::optional<std::size_t>{1});
  EXPECT_TRUE(p.congelado_en(1, 1));
  EXPECT_FALSE(p.congelado_en(2, 2));
  EXPECT_FALSE(p.ocupada(255, 0));
  Celdas esperado{};
  // Cells run row by row, so (1, 1) is 1 * 6 + 1 = 7.
  esperado[7] = true;
  EXPECT_EQ(p.celdas_congeladas(), esperado);
  EXPECT_FALSE(p.todos_congelados());
  EXPECT_FALSE(p.resuelto());
  EXPECT_FALSE(p.muerto());
}

TEST(Consultas, SolvedAndDead) {
  const Piso sin_enemigos = Piso::sembrado(3, 3, {});
  // With no enemies nothing is left to freeze, and the blank clues ask for no block.
  EXPECT_TRUE(sin_enemigos.todos_congelados());
  EXPECT_TRUE(sin_enemigos.resuelto());
  EXPECT_FALSE(sin_enemigos.muerto());

  Piso p = Piso::sembrado(3, 3, {bloque(0, 0)});
  p.figura[0] = true;
  p.pistas = Pistas::de_figura(p.figura);
  EXPECT_TRUE(p.resuelto());
  p.enemigos[0].pos = {1, 0};  // same clues for row 0, but column 1 instead of 0
  EXPECT_FALSE(p.resuelto());
  // Dead here means that all enemies are frozen and the clues still do not match.
  EXPECT_TRUE(p.muerto());
}

// The enemy of q steps to (3, 2) and its first row gains a clue; a list shared with p would show
// either change.
TEST(Consultas, CloneIsDeepAndIndependent) {
  Piso p = Piso::sembrado(0, 0, {movil(3, 3)});
  Piso q = p.clone();
  q.aplicar(Jugada::Esperar);
  q.pistas.filas[0] = {1};
  EXPECT_EQ(p.enemigos[0].pos, (Pos{3, 3}));
  EXPECT_TRUE(p.pistas.filas[0].empty());
}

Piso ejemplo() {
  Piso p = Piso::sembrado(2, 5, {movil(5, 4), bloque(2, 0)});
  p.figura[3] = true;
  p.pistas = Pistas::de_figura(p.figura);
  return p;
}

// The order is player, enemy count, three bytes per enemy, row clues, column clues, cells. Each
// clue list starts with its length, so a blank one takes one byte, and the whole is 9 + 16 + 1 +
// 36 = 62 bytes.
TEST(PisoCodificado, LayoutAndRoundTrip) {
  const auto bytes = plat::compact::to_bytes(ejemplo());
  std::vector<std::uint8_t> esperado{2, 5, 2, 5, 4, 0, 2, 0, 1};
  const std::vector<std::uint8_t> pistas{6, 1, 1, 0, 0, 0, 0, 0, 6, 0, 0, 0, 1, 1, 0, 0};
  esperado.insert(esperado.end(), pistas.begin(), pistas.end());
  esperado.push_back(36);
  for (int i = 0; i < 36; ++i) esperado.push_back(i == 3 ? 1 : 0);
  EXPECT_EQ(bytes, esperado);
  auto leido = plat::compact::from_bytes<Piso>(bytes);
  ASSERT_TRUE(leido);
  EXPECT_EQ(*leido, ejemplo());

  EXPECT_EQ(plat::compact::to_bytes(Jugada::Esperar), std::vector<std::uint8_t>{4});
  EXPECT_EQ(plat::compact::from_bytes<Jugada>(std::vector<std::uint8_t>{5}).value(), Jugada::Reiniciar);
  // Moves are numbered 0 to 5 and directions 0 to 3, so these are the first values past each end.
  EXPECT_FALSE(plat::compact::from_bytes<Jugada>(std::vector<std::uint8_t>{6}));
  EXPECT_FALSE(plat::compact::from_bytes<Direccion>(std::vector<std::uint8_t>{4}));
}

TEST(PisoCodificado, EveryTruncationIsRefused) {
  const auto bytes = plat::compact::to_bytes(ejemplo());
  for (std::size_t corte = 0; corte < bytes.size(); ++corte) {
    std::vector<std::uint8_t> corto(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(corte));
    EXPECT_EQ(plat::compact::from_bytes<Piso>(corto).error(), plat::compact::Error::Truncated) << corte;
  }
}

// Each case spoils a valid floor in one way. The count of 127 fails as Truncated because only 59
// bytes follow it, too few for that many enemies.
TEST(PisoCodificado, RefusesFloorsTheRulesCannotHold) {
  struct Caso {
    const char* nombre;
    std::vector<std::pair<std::size_t, std::uint8_t>> cambios;  // byte offset, new value
    plat::compact::Error error;
  };
  // Offsets: player 0-1, count 2, enemy 0 at 3-5, enemy 1 at 6-8, row clue count 9.
  const std::vector<Caso> casos{
      {"player off the board", {{0, 6}}, plat::compact::Error::InvalidValue},
      {"player wrapped to 255", {{1, 255}}, plat::compact::Error::InvalidValue},
      {"enemy off the board", {{3, 9}}, plat::compact::Error::InvalidValue},
      {"enemy on the player's cell", {{3, 2}, {4, 5}}, plat::compact::Error::InvalidValue},
      {"two enemies on one cell", {{6, 5}, {7, 4}}, plat::compact::Error::InvalidValue},
      {"frozen flag not a bool", {{8, 2}}, plat::compact::Error::InvalidBool},
      {"five row clues", {{9, 5}}, plat::compact::Error::InvalidValue},
      {"a count of enemies no input can hold", {{2, 0x7F}}, plat::compact::Error::Truncated},
      {"a figure of 35 cells", {{25, 35}}, plat::compact::Error::InvalidValue},
  };
  const auto bytes = plat::compact::to_bytes(ejemplo());
  // Guards the 35-cell case: if the layout shifted, byte 25 would no longer be the cell count.
  ASSERT_EQ(bytes[25], 36);
  for (const auto& caso : casos) {
    auto cambiado = bytes;
    for (auto [byte, valor] : caso.cambios) cambiado[byte] = valor;
    auto leido = plat::compact::from_bytes<Piso>(cambiado);
    ASSERT_FALSE(leido) << caso.nombre;
    EXPECT_EQ(leido.error(), caso.error) << caso.nombre;
  }
  // A huge varint count is refused before anything is sized from it.
  std::vector<std::uint8_t> enorme{0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F};
  EXPECT_EQ(plat::compact::from_bytes<Piso>(enorme).error(), plat::compact::Error::Truncated);
}

}  // namespace
