// Faces, boxes and figures of the isometric board: the light on each side of
// a box, the faces each figure adds, the fleece blocks' random stream (with a
// golden of a few blocks at rest) and the palette helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <sstream>

#include "plat/testing/testing.hpp"
#include "tolvex_garuna_nivora/figuras.hpp"
#include "tolvex_garuna_nivora/trajes.hpp"
#include "golden_texto.hpp"

namespace tolvex_garuna_nivora::iso {
namespace {

// Checks how boxes become shaded faces and how figures are assembled from boxes. A box goes
// through a framing made from the camera and node size, and caja appends its six projected faces
// to the caller's list with a fill and a mean depth. The cajas_de_ functions expose a figure's
// boxes before projection, so sizes, places and colours can be tested in board units, while the
// drawing functions are checked by face count. No test depends on another; each builds its own
// face lists and boxes.
constexpr double NAN_D = plat::testing::kNaN;
constexpr double INF_D = plat::testing::kInf;

// The two colours differ in alpha, 0.8 against 1.0, so a test can tell which of them a face's
// alpha came from.
const Color NEGRO{0.1f, 0.1f, 0.1f, 0.8f};
const Color ROJO{0.9f, 0.2f, 0.3f, 1.0f};

// The default camera fitted to a node of 618 by 706 pixels. Depth comparisons made with it hold
// for that camera's yaw only.
Encuadre por_defecto() { return encajar(Camara{}, 618, 706); }

// Sides turned away from the light keep a floor of 0.34 rather than going black. The red channel
// of the top face, for example, is 0.1 + 0.8878 × (0.9 − 0.1) = 0.81024.
TEST(Luz, EachSideOfABoxTakesItsOwnLight) {
  struct Caso {
    const char* lado;
    double nx, nh, ny, luz;
  };
  // The rows follow the order in which caja appends faces, since the loop uses one index for both
  // lists. Reordering either side alone breaks the test.
  const Caso casos[] = {
      {"top", 0, 1, 0, 0.8878}, {"bottom", 0, -1, 0, 0.34}, {"+y", 0, 0, 1, 0.34},
      {"-y", 0, 0, -1, 0.5842}, {"+x", 1, 0, 0, 0.6172},    {"-x", -1, 0, 0, 0.34},
  };
  Caras caras;
  // The box fields are x, base, y, width, height and depth, so the height above the floor sits
  // between the two floor coordinates.
  caja(caras, por_defecto(), {0.5, 0.0, -0.5, 0.4, 0.3, 0.2}, ROJO, NEGRO);
  ASSERT_EQ(caras.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    const Caso& c = casos[i];
    EXPECT_NEAR(luz(c.nx, c.nh, c.ny), c.luz, 1e-12) << c.lado;
    // Faces come in this order, the shadow mixed toward the colour by the light.
    const Color& f = caras[i].relleno;
    // Colour channels are floats while the light is a double, hence the tolerance of 1e-6 here
    // against 1e-12 for the light itself.
    EXPECT_NEAR(f.r, NEGRO.r + c.luz * (ROJO.r - NEGRO.r), 1e-6) << c.lado;
    EXPECT_NEAR(f.g, NEGRO.g + c.luz * (ROJO.g - NEGRO.g), 1e-6) << c.lado;
    EXPECT_NEAR(f.b, NEGRO.b + c.luz * (ROJO.b - NEGRO.b), 1e-6) << c.lado;
    // Alpha comes from the shadow colour and is not mixed: 0.8 here, although the box colour has
    // 1.0.
    EXPECT_EQ(f.a, NEGRO.a) << c.lado;
    // The outline flag marks floor tiles. The board tests pick tiles out of the face list by it,
    // so an outlined box face would be counted as a tile.
    EXPECT_FALSE(caras[i].contorno) << c.lado;
  }
}

// Projects the corners of the top face separately and compares them with face 0. With x 1.0 and
// width 0.5 the corners lie at 0.75 and 1.25, and base 0.25 plus height 0.4 gives 0.65.
TEST(Caja, FacesSpanTheBoxAndCarryTheirMeanDepth) {
  const Encuadre e = por_defecto();
  Caras caras;
  const Caja c{1.0, 0.25, -2.0, 0.5, 0.4, 0.3};
  caja(caras, e, c, ROJO, NEGRO);
  ASSERT_EQ(caras.size(), 6u);
  // The top face lies at base + height, corners (−,−), (+,−), (+,+), (−,+).
  const Punto esquinas[] = {{0.75, -2.15, 0.65}, {1.25, -2.15, 0.65}, {1.25, -1.85, 0.65}, {0.75, -1.85, 0.65}};
  double media = 0.0;
  for (std::size_t i = 0; i < 4; ++i) {
    const Proyectado p = proyectar(e, esquinas[i].x, esquinas[i].y, esquinas[i].h);
    EXPECT_NEAR(caras[0].puntos[i].x, p.x, 1e-9);
    EXPECT_NEAR(caras[0].puntos[i].y, p.y, 1e-9);
    // A face has a single depth, the mean of its four corners, and the board is painted from far
    // to near by it.
    media += p.profundidad / 4.0;
  }
  EXPECT_NEAR(caras[0].profundidad, media, 1e-12);
  // The top is nearer the viewer than the bottom; the +y side nearer than −y.
  EXPECT_GT(caras[0].profundidad, caras[1].profundidad);
  // This holds because the default yaw brings larger y nearer the viewer; another camera can
  // reverse it.
  EXPECT_GT(caras[2].profundidad, caras[3].profundidad);
}

TEST(Caja, NoHeightNoFaces) {
  // NaN fails every ordered comparison, so a test for a height at or below zero would let it
  // through. It has to end with no faces like the others.
  for (const double alto : {0.0, -0.1, NAN_D, -INF_D}) {
    Caras caras;
    caja(caras, por_defecto(), {0, 0, 0, 1, alto, 1}, ROJO, NEGRO);
    EXPECT_TRUE(caras.empty()) << alto;
  }
  // A box that cannot be projected to finite points adds nothing either.
  Caras caras;
  // caja appends to the list it is given, so one empty check after both calls covers them both.
  caja(caras, por_defecto(), {NAN_D, 0, 0, 1, 1, 1}, ROJO, NEGRO);
  caja(caras, por_defecto(), {0, 0, INF_D, 1, 1, 1}, ROJO, NEGRO);
  EXPECT_TRUE(caras.empty());
}

// Each drawn box gives six faces: 16 boxes make 96 for the person, 7 make 42 for the beast and 6
// make 36 for the fleece block. With a freeze amount of 0 every fleece box has zero height, so
// nothing is added.
TEST(Figuras, FaceCountsPerFigure) {
  const Encuadre e = por_defecto();
  const Color sombra = TRAJES[0].tema.tonos[0];
  struct Caso {
    const char* figura;
    std::function<void(Caras&)> dibujar;
    std::size_t caras;
  };
  const Caso casos[] = {
      {"persona standing", [&](Caras& c) { persona(c, e, 0, 0, 0, 0, ROJO, sombra); }, 96},
      {"persona sitting, hopping", [&](Caras& c) { persona(c, e, 1, 1, 0.16, 1, ROJO, sombra); }, 96},
      {"bestia", [&](Caras& c) { bestia(c, e, -1, 0, 1, 0, 3, sombra); }, 42},
      {"vellon frozen", [&](Caras& c) { vellon(c, e, 0.5, 1.5, 1.0, 2.0, sombra); }, 36},
      {"vellon overshooting", [&](Caras& c) { vellon(c, e, 0.5, 1.5, 1.2, 6.0, sombra); }, 36},
      {"vellon not yet grown", [&](Caras& c) { vellon(c, e, 0.5, 1.5, 0.0, 2.0, sombra); }, 0},
  };
  for (const Caso& c : casos) {
    Caras caras;
    c.dibujar(caras);
    EXPECT_EQ(caras.size(), c.caras) << c.figura;
  }
}

TEST(Persona, SittingLowersTheBodyFlattensTheLegsAndWidensThePoncho) {
  const auto de_pie = cajas_de_persona(0, 0, 0, 0, ROJO);
  const auto sentada = cajas_de_persona(0, 0, 0, 1, ROJO);
  EXPECT_NEAR(de_pie[0].caja.alto, 0.19, 1e-12);
  EXPECT_NEAR(sentada[0].caja.alto, 0.02, 1e-12);  // the legs never vanish
  EXPECT_NEAR(sentada[3].caja.ancho, 0.42 * 1.28, 1e-12);
  EXPECT_LT(sentada[6].caja.base, de_pie[6].caja.base);  // the head comes down
  // The accent band wears the suit's accent; the pompom tops the cap.
  EXPECT_EQ(de_pie[4].color, ROJO);
  EXPECT_EQ(de_pie[15].color, color::CREMA);
  // The pompom's base is a sum of heights starting with the legs' 0.19, which gives 0.70 when
  // standing. Shortening the legs therefore lowers what rests on them.
  EXPECT_NEAR(de_pie[15].caja.base, 0.19 + 0.2 + 0.31, 1e-12);
  // A hop lifts every box by the same amount; out-of-range sitting is clamped.
  const auto salto = cajas_de_persona(0, 0, 0.1, 0, ROJO);
  for (std::size_t i = 0; i < salto.size(); ++i) EXPECT_NEAR(salto[i].caja.base - de_pie[i].caja.base, 0.1, 1e-12);
  // A sitting value of 7 counts as 1, and NaN counts as 0, which is standing.
  const auto mas = cajas_de_persona(0, 0, 0, 7, ROJO);
  const auto nan = cajas_de_persona(0, 0, 0, NAN_D, ROJO);
  for (std::size_t i = 0; i < mas.size(); ++i) {
    EXPECT_EQ(mas[i].caja.base, sentada[i].caja.base);
    EXPECT_EQ(nan[i].caja.base, de_pie[i].caja.base);
  }
}

TEST(Bestia, FacesItsWayAndWearsItsPaletteColour) {
  const Color sombra = TRAJES[0].tema.tonos[0];
  // Twelve indices run past the five palette entries to show the wrap: beast 7 takes entry 7 mod 5
  // = 2. Box 4 wears the plain colour, and box 0 the same colour mixed 45 % toward the shadow but
  // fully opaque.
  for (std::size_t j = 0; j < 12; ++j) {
    const auto cajas = cajas_de_bestia(0, 0, 0, -1, j, sombra);
    EXPECT_EQ(cajas[4].color, PALETA_TROPA[j % 5]) << j;
    const Color oscuro = cajas[0].color;
    EXPECT_NEAR(oscuro.r, PALETA_TROPA[j % 5].r + 0.45 * (sombra.r - PALETA_TROPA[j % 5].r), 1e-6);
    EXPECT_EQ(oscuro.a, 1.0f);
    // Head and forelock ahead of the body, toward −y.
    EXPECT_NEAR(cajas[5].caja.y, -0.15, 1e-12);
    EXPECT_NEAR(cajas[6].caja.y, -0.21, 1e-12);
    EXPECT_EQ(cajas[5].caja.x, 0.0);
  }
  // Legs (−,−), (+,−), (−,+), (+,+).
  const auto cajas = cajas_de_bestia(1, 2, 1, 0, 0, sombra);
  EXPECT_NEAR(cajas[1].caja.x, 1.13, 1e-12);
  EXPECT_NEAR(cajas[1].caja.y, 1.89, 1e-12);
  EXPECT_NEAR(cajas[2].caja.x, 0.87, 1e-12);
  EXPECT_NEAR(cajas[2].caja.y, 2.11, 1e-12);
}

// The random stream is seeded from the cell, so two calls must agree exactly. The bounds follow
// the fleece number: for 6, f is 0.80 and e is 1.8, so the upper boxes shift by at most 0.216 and
// are between 0.272 and 0.44 wide.
TEST(Vellon, ABlockAtRestAlwaysLooksTheSame) {
  for (const double lana : {1.0, 2.0, 6.0}) {
    const auto a = cajas_de_vellon(-1.5, 0.5, 1.0, lana);
    const auto b = cajas_de_vellon(-1.5, 0.5, 1.0, lana);
    for (std::size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i].color, b[i].color);
      EXPECT_EQ(a[i].caja.x, b[i].caja.x);
    }
    const double f = 0.86 - 0.01 * lana;
    const double e = 0.6 + 0.2 * lana;
    EXPECT_NEAR(a[0].caja.ancho, f, 1e-12);
    EXPECT_NEAR(a[0].caja.alto, 0.17, 1e-12);
    for (std::size_t i = 1; i < a.size(); ++i) {
      EXPECT_LE(std::fabs(a[i].caja.x + 1.5), 0.012 * e * 10 + 1e-12);
      EXPECT_LE(std::fabs(a[i].caja.y - 0.5), 0.012 * e * 10 + 1e-12);
      EXPECT_GE(a[i].caja.ancho, 0.34 * f - 1e-12);
      EXPECT_LE(a[i].caja.ancho, 0.55 * f + 1e-12);
      // The five upper boxes start at 0.1 and climb 0.055 each, so the last one has its base at
      // 0.32.
      EXPECT_NEAR(a[i].caja.base, 0.1 + 0.055 * static_cast<double>(i - 1), 1e-12);
    }
  }
  // Another cell draws another block.
  const auto a = cajas_de_vellon(-1.5, 0.5, 1.0, 2.0);
  const auto b = cajas_de_vellon(-0.5, 0.5, 1.0, 2.0);
  bool distinto = false;
  // Box 0 is left out because its width depends on the fleece number alone and is the same in both
  // cells.
  for (std::size_t i = 1; i < a.size(); ++i) distinto |= a[i].caja.ancho != b[i].caja.ancho;
  EXPECT_TRUE(distinto);
}

// The freeze amount must not touch the random stream, or a block would change shape and colour in
// each frame while it grows. At 1.25, the overshoot, the lowest box is 0.17 × 1.25 = 0.2125 high.
TEST(Vellon, FreezeAmountScalesHeightsOnly) {
  const auto lleno = cajas_de_vellon(0.5, -2.5, 1.0, 2.0);
  for (const double k : {0.0, 0.3, 1.25}) {
    const auto c = cajas_de_vellon(0.5, -2.5, k, 2.0);
    for (std::size_t i = 0; i < c.size(); ++i) {
      EXPECT_NEAR(c[i].caja.alto, lleno[i].caja.alto * k, 1e-12);
      EXPECT_NEAR(c[i].caja.base, lleno[i].caja.base * k, 1e-12);
      EXPECT_EQ(c[i].caja.x, lleno[i].caja.x);
      EXPECT_EQ(c[i].color, lleno[i].color);
    }
  }
}

TEST(Vellon, PositionsThatAreNotNumbersSeedAsZero) {
  // The seed takes each coordinate in 1/64 cells, saturated, NaN as 0; no
  // position reaches undefined behaviour.
  const auto cero = cajas_de_vellon(0.0, 0.0, 1.0, 2.0);
  const auto nan = cajas_de_vellon(NAN_D, NAN_D, 1.0, 2.0);
  for (std::size_t i = 0; i < cero.size(); ++i) {
    EXPECT_EQ(nan[i].color, cero[i].color);
    EXPECT_EQ(nan[i].caja.ancho, cero[i].caja.ancho);
  }
  // The last two values straddle the signed 64-bit range once multiplied by 64: 1.4e17 gives
  // 8.96e18, which fits, and 1.5e17 gives 9.6e18, which does not.
  for (const double v : {INF_D, -INF_D, 1e300, -1e300, 1.4e17, -1.5e17}) {
    const auto c = cajas_de_vellon(v, -v, 1.0, 2.0);
    EXPECT_GT(c[0].caja.alto, 0.0) << v;
  }
  // Truncation toward zero: points within one 1/64 of a cell share a seed.
  const auto a = cajas_de_vellon(0.5 + 0.001, -0.5 - 0.001, 1.0, 2.0);
  const auto b = cajas_de_vellon(0.5, -0.5, 1.0, 2.0);
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].color, b[i].color);
}

// The golden: the six boxes of fleece blocks at rest on a few cells, for the
// three suits' fleece numbers.
std::string muestrario() {
  // Writes a header and six box lines for each of 15 blocks, 105 lines in all. The order of the
  // loops and the number formats are part of the golden, so changing them means rewriting it.
  std::ostringstream out;
  char linea[160];
  for (const double lana : {2.0, 6.0, 1.0}) {
    for (const auto& [c, r] : {std::pair{0, 0}, {3, 2}, {5, 5}, {1, 4}, {4, 0}}) {
      // Cells run from 0 to 5 and the board is centred on the origin, so cell 0 has its centre at
      // −2.5 and cell 5 at 2.5.
      const double x = c - 2.5;
      const double y = r - 2.5;
      out << "lana " << lana << " celda " << c << " " << r << "\n";
      for (const auto& b : cajas_de_vellon(x, y, 1.0, lana)) {
        std::snprintf(linea, sizeof linea, "%.5f %.5f %.5f %.5f %.5f %.5f %.4f %.4f %.4f\n", b.caja.x, b.caja.base,
                      b.caja.y, b.caja.ancho, b.caja.alto, b.caja.fondo, b.color.r, b.color.g, b.color.b);
        out << linea;
      }
    }
  }
  return out.str();
}

TEST(Vellon, MatchesTheGolden) {
  prueba::comparar_con_golden("vellon.txt", muestrario());
}

// The mixing factor 0.8878 is the light on a top face, so each entry is the given colour moved
// that far toward the palette. The alpha of 0.5 stays as given.
TEST(Paletas, MixTowardEachEntryKeepingTheGivenAlpha) {
  const Color dado{0.2f, 0.4f, 0.6f, 0.5f};
  const auto tropa = paleta_tropa(dado);
  const auto lana = paleta_vellon(dado);
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_NEAR(tropa[i].r, dado.r + 0.8878 * (PALETA_TROPA[i].r - dado.r), 1e-6);
    EXPECT_NEAR(lana[i].b, dado.b + 0.8878 * (PALETA_VELLON[i].b - dado.b), 1e-6);
    EXPECT_EQ(tropa[i].a, 0.5f);
    EXPECT_EQ(lana[i].a, 0.5f);
  }
}

TEST(Paletas, ToldApartByChromaOrLuma) {
  struct Caso {
    Color a, b;
    double distancia;
    bool distinguen;
  };
  // The rows bracket both limits: a tone distance of 24 is too little and 26 enough, and a luma
  // gap of 0.067 is too little and 0.118 enough. Either one suffices, which is why the two greys
  // pass with distance 0.
  const Caso casos[] = {
      {Color::from_rgba8(100, 100, 100), Color::from_rgba8(100, 100, 100), 0, false},
      {Color::from_rgba8(100, 100, 100), Color::from_rgba8(126, 100, 100), 26, true},   // r − b moves 26
      {Color::from_rgba8(100, 100, 100), Color::from_rgba8(112, 100, 100), 12, false},  // close in hue and luma
      {Color::from_rgba8(100, 100, 100), Color::from_rgba8(100, 124, 100), 24, false},  // luma only 0.067 apart
      {Color::from_rgba8(40, 40, 40), Color::from_rgba8(70, 70, 70), 0, true},          // greys, luma 0.118 apart
  };
  for (std::size_t i = 0; i < std::size(casos); ++i) {
    const Caso& c = casos[i];
    EXPECT_NEAR(distancia_tono(c.a, c.b), c.distancia, 1e-3) << i;
    EXPECT_EQ(distancia_tono(c.a, c.b), distancia_tono(c.b, c.a)) << i;
    EXPECT_EQ(se_distinguen(c.a, c.b), c.distinguen) << i;
  }
}

// The factor is held between 0 and 1, so 2.0 leaves alpha at 0.8 and −1.0 clears it. NaN counts as
// 1 here and keeps the colour visible, whereas for sitting it counts as 0.
TEST(ConAlfa, MultipliesByAClampedFactor) {
  const Color c{0.1f, 0.2f, 0.3f, 0.8f};
  EXPECT_FLOAT_EQ(con_alfa(c, 0.5).a, 0.4f);
  EXPECT_FLOAT_EQ(con_alfa(c, 2.0).a, 0.8f);
  EXPECT_FLOAT_EQ(con_alfa(c, -1.0).a, 0.0f);
  EXPECT_FLOAT_EQ(con_alfa(c, NAN_D).a, 0.8f);
  EXPECT_EQ(con_alfa(c, 0.5).r, c.r);
}

}  // namespace
}  // namespace tolvex_garuna_nivora::iso
