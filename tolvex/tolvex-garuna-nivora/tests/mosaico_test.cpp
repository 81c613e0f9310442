// The floor mosaic: its symmetries, its determinism and its colours.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <tuple>

#include "plat/base/numeric.hpp"
#include "tolvex_garuna_nivora/mosaico.hpp"
#include "tolvex_garuna_nivora/mundo.hpp"
#include "tolvex_garuna_nivora/trajes.hpp"
#include "golden_texto.hpp"

namespace tolvex_garuna_nivora::mosaico {
namespace {

// Checks the pattern that colours the 36 floor tiles. del_mundo turns a world seed, a level and a
// floor number into a symmetry and a ring variant, and tono then gives the colour of one tile over
// a base colour. The first tests look at how the fields are chosen, and the later ones at the
// colours, some after overwriting the fields to force a given symmetry. The golden finally pins
// the exact output of both steps together.
const Color BASE = TRAJES[0].tema.tonos[2];

std::tuple<float, float, float, float> rgba(const Color& c) { return {c.r, c.g, c.b, c.a}; }

// Collects the distinct tile colours, so the size of the set tells how many different tiles a
// pattern shows.
std::set<std::tuple<float, float, float, float>> colores(const Dibujo& d) {
  std::set<std::tuple<float, float, float, float>> s;
  for (std::uint8_t y = 0; y < 6; ++y)
    for (std::uint8_t x = 0; x < 6; ++x) s.insert(rgba(d.tono(x, y, BASE)));
  return s;
}

TEST(DelMundo, LevelZeroIsRandomPerTile) {
  for (std::uint64_t g = 0; g < 200; ++g) {
    // The multiplier is odd, so the wrapping 64-bit product gives a different seed for each g.
    const Dibujo d = Dibujo::del_mundo(g * 0x9e3779b97f4a7c15ULL, 0, static_cast<std::uint32_t>(g));
    EXPECT_EQ(d.simetria, 0);
    EXPECT_EQ(d.variante, 3);
  }
}

TEST(DelMundo, SymmetryFollowsTheLevel) {
  std::set<int> vistas;
  for (std::uint64_t nivel = 0; nivel < 12; ++nivel) {
    for (std::uint64_t g = 0; g < 64; ++g) {
      const Dibujo d = Dibujo::del_mundo(g * 0xa0761d6478bd642fULL + 1, nivel, 0);
      // The level is capped at 4 and the symmetry is either that number or one less: level 3 gives
      // 2 or 3, and level 11 gives 3 or 4.
      const std::uint64_t m = std::min<std::uint64_t>(nivel, 4);
      EXPECT_TRUE(d.simetria == (m == 0 ? 0 : m - 1) || d.simetria == m) << nivel;
      EXPECT_TRUE(d.variante == 0 || d.variante == 1 || d.variante == 2 || d.variante == 3 || d.variante == 5);
      if (d.simetria == 0) {
        EXPECT_EQ(d.variante, 3);
      }
      // Packs the pair into one number. Variants stay below 10, so pairs cannot collide: symmetry
      // 4 with variant 5 is 45.
      vistas.insert(d.simetria * 10 + d.variante);
    }
  }
  // Every symmetry and every ring variant shows up somewhere.
  for (int s = 1; s <= 4; ++s)
    for (int v : {0, 1, 2, 3, 5}) EXPECT_TRUE(vistas.contains(s * 10 + v)) << s << " " << v;
}

// Floors 1 and 5 both end in binary 01, and 2 and 4294967294 both end in 10, so each pair must
// give the same drawing.
TEST(DelMundo, FloorEntersOnlyThroughItsTwoLowBits) {
  const std::uint64_t g = garuna_del_dia(20250101);
  EXPECT_EQ(Dibujo::del_mundo(g, 3, 1), Dibujo::del_mundo(g, 3, 5));
  EXPECT_EQ(Dibujo::del_mundo(g, 3, 2), Dibujo::del_mundo(g, 3, 4294967294u));
  EXPECT_NE(Dibujo::del_mundo(g, 3, 1), Dibujo::del_mundo(g, 3, 2));
}

TEST(Tono, TilesOfAnOrbitShareTheirColour) {
  Dibujo d = Dibujo::del_mundo(12345, 4, 0);
  // Sets the fullest symmetry by hand. Mirroring folds the board to a 3 by 3 corner and the
  // diagonal folds that to 6 tiles, hence at most 6 colours; there may be fewer, since two orbits
  // can share one.
  d.simetria = 4;
  for (std::uint8_t v : {0, 1, 2, 3, 5}) {
    d.variante = v;
    EXPECT_LE(colores(d).size(), 6u) << int{v};
    for (std::uint8_t y = 0; y < 6; ++y) {
      for (std::uint8_t x = 0; x < 6; ++x) {
        const auto c = rgba(d.tono(x, y, BASE));
        EXPECT_EQ(c, rgba(d.tono(5 - x, y, BASE)));
        EXPECT_EQ(c, rgba(d.tono(y, x, BASE)));
        EXPECT_EQ(c, rgba(d.tono(5 - y, 5 - x, BASE)));
      }
    }
  }
  d.simetria = 3;
  d.variante = 3;
  // Symmetry 3 is checked here as a quarter turn: tile (1, 0) goes to (5, 1), (4, 5), (0, 4) and
  // back.
  for (std::uint8_t y = 0; y < 6; ++y)
    for (std::uint8_t x = 0; x < 6; ++x) EXPECT_EQ(rgba(d.tono(x, y, BASE)), rgba(d.tono(5 - y, x, BASE)));
  d.simetria = 0;
  EXPECT_GT(colores(d).size(), 6u);
}

TEST(Tono, KeepsTheBaseDominantAndItsAlpha) {
  // The palette (channels 70..196 of 255) pulls 13 % to 26 % and the shade
  // moves at most 4 %, so no tile strays far from a dark base.
  const Color base{0.1f, 0.1f, 0.1f, 0.5f};
  // The base of 0.1 is darker than every palette channel, so the weakest pull toward the darkest
  // channel gives the low end. The limits come to about 0.118 and 0.303.
  const float bajo = (0.1f + 0.13f * (70.0f / 255.0f - 0.1f)) * 0.96f;
  const float alto_mezcla = 0.1f + 0.26f * (196.0f / 255.0f - 0.1f);
  const float alto = alto_mezcla + 0.04f * (1.0f - alto_mezcla);
  for (std::uint64_t nivel = 0; nivel < 6; ++nivel) {
    const Dibujo d = Dibujo::del_mundo(99 + nivel, nivel, 0);
    for (std::uint8_t y = 0; y < 6; ++y) {
      for (std::uint8_t x = 0; x < 6; ++x) {
        const Color c = d.tono(x, y, base);
        EXPECT_EQ(c.a, 0.5f);
        for (const float canal : {c.r, c.g, c.b}) {
          EXPECT_GE(canal, bajo - 1e-5f);
          EXPECT_LE(canal, alto + 1e-5f);
        }
      }
    }
  }
}

// The golden: for a spread of worlds, levels and floors, the pattern's fields
// and the 36 tile colours over the kay floor colour, as RGB bytes.
std::string muestrario() {
  // Writes 24 drawings, each a header and six rows of tiles. Level 7 lies past the cap of 4, and
  // its floor number has low bits 3.
  std::ostringstream out;
  const std::uint64_t mundos[] = {garuna_del_dia(20250101), 0, 0xdeadbeefcafef00dULL, garuna_del_dia(20261214)};
  for (const std::uint64_t g : mundos) {
    for (const std::uint64_t nivel : {0, 1, 2, 3, 4, 7}) {
      const std::uint32_t piso = static_cast<std::uint32_t>(nivel);
      const Dibujo d = Dibujo::del_mundo(g, nivel, piso);
      out << "garuna " << g << " nivel " << nivel << " piso " << piso << " simetria " << int{d.simetria}
          << " variante " << int{d.variante} << "\n";
      for (std::uint8_t y = 0; y < 6; ++y) {
        for (std::uint8_t x = 0; x < 6; ++x) {
          const Color c = d.tono(x, y, BASE);
          char hex[8];
          // Rounds before converting, so 0.1 × 255 = 25.5 is written as 1a and not 19. The buffer
          // holds six digits and the terminator.
          std::snprintf(hex, sizeof hex, "%02x%02x%02x", plat::base::saturate_cast<unsigned>(std::round(c.r * 255)),
                        plat::base::saturate_cast<unsigned>(std::round(c.g * 255)),
                        plat::base::saturate_cast<unsigned>(std::round(c.b * 255)));
          out << (x ? " " : "") << hex;
        }
        out << "\n";
      }
    }
  }
  return out.str();
}

TEST(Tono, MatchesTheGolden) {
  prueba::comparar_con_golden("mosaico.txt", muestrario());
}

}  // namespace
}  // namespace tolvex_garuna_nivora::mosaico
