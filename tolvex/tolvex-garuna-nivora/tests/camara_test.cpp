// The orbit camera: limits, fit, projection, picking and screen directions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "tolvex_garuna_core/azar.hpp"
#include "tolvex_garuna_nivora/camara.hpp"

namespace tolvex_garuna_nivora {
namespace {

constexpr double PI = std::numbers::pi;
constexpr double NAN_D = std::numeric_limits<double>::quiet_NaN();
constexpr double INF_D = std::numeric_limits<double>::infinity();

// Pitch, zoom and cell size keep their defaults, so the cases that use this differ in the turn
// alone.
Camara con_yaw(double yaw) {
  Camara c;
  c.yaw = yaw;
  return c;
}

TEST(CamaraOrbitar, WrapsYawAndClampsPitch) {
  struct Caso {
    const char* nombre;
    double yaw, pitch, cambio_yaw, cambio_pitch;
    double yaw_esperado, pitch_esperado;
  };
  // Yaw must end in [0, 2π): 7π/4 plus π/2 is 9π/4 and folds to π/4. The tiny negative matters
  // because −1e-18 + 2π rounds to 2π itself, which is already outside the range. A change with one
  // non-finite part is dropped whole: in the NaN row the pitch change of 0.1 is lost as well.
  const Caso casos[] = {
      {"quarter turn past 2π", 7 * PI / 4, 0.5236, PI / 2, 0, 7 * PI / 4 + PI / 2 - 2 * PI, 0.5236},
      {"quarter turn back below 0", PI / 4, 0.5236, -PI / 2, 0, PI / 4 - PI / 2 + 2 * PI, 0.5236},
      {"exactly 2π folds to 0", PI, 0.5, PI, 0, 0.0, 0.5},
      {"tiny negative folds to 0 not 2π", 0.0, 0.5, -1e-18, 0, 0.0, 0.5},
      {"many turns", 1.0, 0.5, 1000 * 2 * PI, 0, std::fmod(1.0 + 1000 * 2 * PI, 2 * PI), 0.5},
      {"pitch below the floor", 1.0, 0.5, 0, -10, 1.0, 0.18},
      {"pitch above the ceiling", 1.0, 0.5, 0, 10, 1.0, 1.45},
      {"NaN yaw change ignored", 1.0, 0.5, NAN_D, 0.1, 1.0, 0.5},
      {"infinite pitch change ignored", 1.0, 0.5, 0.1, INF_D, 1.0, 0.5},
      {"negative infinity ignored", 1.0, 0.5, -INF_D, 0, 1.0, 0.5},
  };
  for (const auto& c : casos) {
    Camara cam;
    cam.yaw = c.yaw;
    cam.pitch = c.pitch;
    cam.orbitar(c.cambio_yaw, c.cambio_pitch);
    // Yaw gets a tolerance because folding rounds; pitch is compared closely because it is either
    // left alone or set to a limit.
    EXPECT_NEAR(cam.yaw, c.yaw_esperado, 1e-9) << c.nombre;
    EXPECT_DOUBLE_EQ(cam.pitch, c.pitch_esperado) << c.nombre;
    EXPECT_GE(cam.yaw, 0.0) << c.nombre;
    EXPECT_LT(cam.yaw, 2 * PI) << c.nombre;
  }
}

TEST(CamaraOrbitar, AnyDragStaysInsideTheLimits) {
  // The fixed seed makes a failure repeatable. The drags are huge in both directions: a draw of 0
  // gives dx = −370000 and a yaw change of −2775 radians, over 441 turns. The same camera is kept
  // throughout, so errors would build up.
  tolvex_garuna_core::azar::SplitMix64 azar{7};
  Camara cam;
  for (int i = 0; i < 20000; ++i) {
    const double dx = (static_cast<double>(azar.indice(2000001)) - 1000000.0) * 0.37;
    const double dy = (static_cast<double>(azar.indice(20001)) - 10000.0) * 0.11;
    cam.orbitar(dx * 0.0075, dy * -0.0055);
    ASSERT_GE(cam.yaw, 0.0);
    ASSERT_LT(cam.yaw, 2 * PI);
    ASSERT_GE(cam.pitch, Camara::PITCH_MIN);
    ASSERT_LE(cam.pitch, Camara::PITCH_MAX);
  }
}

TEST(CamaraAcercar, ClampsTheZoomAndIgnoresNonFiniteFactors) {
  Camara cam;
  // 1.12 to the 50th is about 289, far past the ceiling. The second loop reaches the floor because
  // the clamped 2.4 was stored; if the whole product were kept, it would just undo the first loop.
  for (int i = 0; i < 50; ++i) cam.acercar(1.12);
  EXPECT_DOUBLE_EQ(cam.zoom, 2.4);
  for (int i = 0; i < 50; ++i) cam.acercar(1 / 1.12);
  EXPECT_DOUBLE_EQ(cam.zoom, 0.55);
  // Infinity must be ignored and not clamped, which would jump to the ceiling of 2.4.
  cam.acercar(NAN_D);
  cam.acercar(INF_D);
  EXPECT_DOUBLE_EQ(cam.zoom, 0.55);
}

TEST(Encajar, FitsTheBoardAndClampsTheCellSize) {
  const Camara cam;
  // Narrower than 52 + 22 × 10.567 px: the cell stays at its 22 px minimum.
  EXPECT_DOUBLE_EQ(iso::encajar(cam, 200, 2000).camara.lado, 22.0);
  EXPECT_DOUBLE_EQ(iso::encajar(cam, 100000, 100000).camara.lado, 220.0);
  // Width-bound: (w − 52) / 10.567062032561369.
  EXPECT_NEAR(iso::encajar(cam, 52 + 10.567062032561369 * 50, 5000).camara.lado, 50.0, 1e-9);
  // Height-bound.
  const double b = (800 - 52) / (10.567062032561369 * std::sin(cam.pitch) + std::cos(cam.pitch));
  // The tilt enters the height: the board's span of 10.567 cells is shortened by sin(pitch), and
  // cos(pitch) is added for the height of one cell. Of the 800 px, 52 are margin, as with the
  // width.
  EXPECT_NEAR(iso::encajar(cam, 5000, 800).camara.lado, b, 1e-9);
  // A non-finite size still gives a usable cell size.
  EXPECT_DOUBLE_EQ(iso::encajar(cam, NAN_D, NAN_D).camara.lado, 22.0);

  Camara lejos = cam;
  lejos.zoom = 2.0;
  const auto e = iso::encajar(lejos, 1000, 700);
  EXPECT_DOUBLE_EQ(e.centro_x, 500.0);
  // The first 2.0 is the zoom and the second halves: the centre moves down by half the height of
  // one zoomed cell, so the shift grows with the zoom.
  EXPECT_DOUBLE_EQ(e.centro_y, 350.0 + std::cos(lejos.pitch) * e.camara.lado * 2.0 / 2.0);
}

TEST(Proyectar, NearerPointsHaveLargerDepth) {
  const auto e = iso::encajar(Camara{}, 1000, 700);
  const auto origen = iso::proyectar(e, 0, 0, 0);
  EXPECT_DOUBLE_EQ(origen.x, e.centro_x);
  EXPECT_DOUBLE_EQ(origen.y, e.centro_y);
  // Height moves a point up the screen and toward the viewer.
  const auto alto = iso::proyectar(e, 0, 0, 1);
  // Screen y grows downwards, so a higher point has the smaller y.
  EXPECT_LT(alto.y, origen.y);
  EXPECT_GT(alto.profundidad, origen.profundidad);
}

TEST(CeldaEn, InvertsTheProjectionOfEveryCellCentre) {
  // The pitches include both limits, 0.18 and 1.45, where the board is seen flattest and steepest.
  for (const double yaw : {0.0, 0.3, PI / 4, 2.0, PI, 5.497787143782138}) {
    for (const double pitch : {0.18, 0.5236, 1.45}) {
      Camara cam = con_yaw(yaw);
      cam.pitch = pitch;
      const auto e = iso::encajar(cam, 900, 640);
      for (std::uint8_t r = 0; r < 6; ++r) {
        for (std::uint8_t c = 0; c < 6; ++c) {
          // Board coordinates start at the middle of the six cells, so indices 0 to 5 become −2.5
          // to 2.5. A centre is half a cell from its borders, which leaves room for rounding on
          // the way back.
          const auto p = iso::proyectar(e, c - 2.5, r - 2.5, 0);
          EXPECT_EQ(iso::celda_en(cam, p.x, p.y, 900, 640), (Pos{c, r})) << yaw << " " << pitch;
        }
      }
    }
  }
}

TEST(CeldaEn, BordersBelongToTheHigherIndex) {
  // yaw 0 in a node so large that the cell is 220 px: board x is (px − cx) / 220 exactly.
  const Camara cam = con_yaw(0.0);
  const double lado = 10000;
  const auto e = iso::encajar(cam, lado, lado);
  // The clicks below are computed with 220 px, so nothing after this makes sense with another
  // size.
  ASSERT_DOUBLE_EQ(e.celda(), 220.0);
  struct Caso {
    double x;  // board x of the click, on the row border y = 0
    std::optional<Pos> celda;
  };
  // The index is x + 2.5 rounded, with halves going away from zero: 1.0 gives 3.5 and column 4,
  // −2.9 gives −0.4 and column 0. The row comes from y = 0 in the same way, 2.5 to 3.
  const Caso casos[] = {
      {0.0, Pos{3, 3}},         // the centre: border of columns 2 and 3, rows 2 and 3
      {1.0, Pos{4, 3}},         // border of columns 3 and 4
      {-1.0, Pos{2, 3}},        // border of columns 1 and 2
      {-2.0, Pos{1, 3}},
      {2.0, Pos{5, 3}},
      {-3.0, std::nullopt},     // the left edge: −0.5 rounds away to −1
      {3.0, std::nullopt},      // the right edge: 5.5 rounds to 6
      {-2.9, Pos{0, 3}},
      {2.9, Pos{5, 3}},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(iso::celda_en(cam, e.centro_x + c.x * 220.0, e.centro_y, lado, lado), c.celda) << c.x;
  }
}

TEST(CeldaEn, NonFiniteInputPicksNothing) {
  const Camara cam;
  EXPECT_EQ(iso::celda_en(cam, NAN_D, 100, 800, 600), std::nullopt);
  EXPECT_EQ(iso::celda_en(cam, 100, INF_D, 800, 600), std::nullopt);
  Camara rota = cam;
  // Set directly, because `orbitar` ignores a NaN change and would never leave the camera like
  // this.
  rota.yaw = NAN_D;
  EXPECT_EQ(iso::celda_en(rota, 400, 300, 800, 600), std::nullopt);
}

TEST(Tocar, OnlyCellsNextToThePlayerGiveAMove) {
  const Camara cam;
  const double w = 900, h = 640;
  const auto e = iso::encajar(cam, w, h);
  const Pos jugador{2, 3};
  // Projects a board point and clicks where it lands, so the moves are tested through the same
  // screen coordinates as a real click.
  const auto en = [&](double x, double y) {
    const auto p = iso::proyectar(e, x, y, 0);
    return iso::tocar(cam, jugador, p.x, p.y, w, h);
  };
  const auto centro = [](int c) { return c - 2.5; };
  EXPECT_EQ(en(centro(2), centro(2)), Jugada::Arriba);
  EXPECT_EQ(en(centro(2), centro(4)), Jugada::Abajo);
  EXPECT_EQ(en(centro(1), centro(3)), Jugada::Izquierda);
  EXPECT_EQ(en(centro(3), centro(3)), Jugada::Derecha);
  EXPECT_EQ(en(centro(2), centro(3)), std::nullopt);  // the player's own cell
  EXPECT_EQ(en(centro(3), centro(4)), std::nullopt);  // diagonal
  EXPECT_EQ(en(centro(2), centro(5)), std::nullopt);  // two cells away
  // −3.95 + 2.5 is −1.45, which rounds to −1: the plate lies outside the board although it is near
  // its edge.
  EXPECT_EQ(en(-3.95, centro(3)), std::nullopt);      // a row clue plate
  EXPECT_EQ(en(centro(2), -3.95), std::nullopt);      // a column clue plate
  // The player is in the corner, so a far negative position that was brought back to the nearest
  // cell or wrapped round would show up here.
  EXPECT_EQ(iso::tocar(cam, Pos{0, 0}, -5000, -5000, w, h), std::nullopt);
}

TEST(OrdenDePantalla, FollowsTheCamera) {
  using enum Jugada;
  struct Caso {
    double yaw;
    std::array<Jugada, 4> orden;  // right, down, left, up
  };
  // A quarter turn moves the list along by one place. At odd multiples of π/4 two board directions
  // point equally far right, and the tie must go the same way in spite of rounding.
  const Caso casos[] = {
      {5.497787143782138, {Derecha, Abajo, Izquierda, Arriba}},  // the default: +x and −y tie, +x points down
      {PI / 4, {Abajo, Izquierda, Arriba, Derecha}},             // one quarter turn on
      {3 * PI / 4, {Izquierda, Arriba, Derecha, Abajo}},
      {5 * PI / 4, {Arriba, Derecha, Abajo, Izquierda}},
      {0.0, {Derecha, Abajo, Izquierda, Arriba}},
      {PI / 2, {Abajo, Izquierda, Arriba, Derecha}},
      {PI, {Izquierda, Arriba, Derecha, Abajo}},
      {3 * PI / 2, {Arriba, Derecha, Abajo, Izquierda}},
  };
  for (const auto& c : casos) {
    const Camara cam = con_yaw(c.yaw);
    EXPECT_EQ(iso::orden_de_pantalla(cam), c.orden) << c.yaw;
    // Moves are numbered up, down, left, right from 0, while the list starts with right; hence 3
    // reads place 0, and 0 reads place 3.
    EXPECT_EQ(iso::jugada_de_camara(cam, 3), c.orden[0]);
    EXPECT_EQ(iso::jugada_de_camara(cam, 1), c.orden[1]);
    EXPECT_EQ(iso::jugada_de_camara(cam, 2), c.orden[2]);
    EXPECT_EQ(iso::jugada_de_camara(cam, 0), c.orden[3]);
  }
  // Waiting has no direction, so the camera leaves it alone, and a number that is no known move
  // also comes back unchanged.
  EXPECT_EQ(iso::jugada_de_camara(Camara{}, 4), Esperar);
  EXPECT_EQ(iso::jugada_de_camara(Camara{}, 200), Jugada{200});
}

TEST(OrdenDePantalla, AStoredCellSizeOfZeroChangesNothing) {
  Camara cam = con_yaw(PI / 4);
  // The order depends on angles alone. If it were worked out with this size, the four directions
  // would fall on one point and could not be told apart.
  cam.lado = 0.0;
  EXPECT_EQ(iso::orden_de_pantalla(cam),
            (std::array<Jugada, 4>{Jugada::Abajo, Jugada::Izquierda, Jugada::Arriba, Jugada::Derecha}));
}

TEST(TeclaHacia, GivesTheArrowOfEachMove) {
  const Camara cam;
  EXPECT_EQ(iso::tecla_hacia(cam, Jugada::Arriba), "↑");
  EXPECT_EQ(iso::tecla_hacia(cam, Jugada::Abajo), "↓");
  EXPECT_EQ(iso::tecla_hacia(cam, Jugada::Izquierda), "←");
  EXPECT_EQ(iso::tecla_hacia(cam, Jugada::Derecha), "→");
  EXPECT_EQ(iso::tecla_hacia(cam, Jugada::Esperar), "·");
  EXPECT_EQ(iso::tecla_hacia(cam, Jugada{255}), "·");
  Camara girada = cam;
  // The default 7π/4 plus π/2 folds to π/4, whose order is down, left, up, right. Up is in the
  // third place, which is the left of the screen.
  girada.orbitar(PI / 2, 0);
  EXPECT_EQ(iso::tecla_hacia(girada, Jugada::Arriba), "←");  // the arrow beyond the top row
}

}  // namespace
}  // namespace tolvex_garuna_nivora
