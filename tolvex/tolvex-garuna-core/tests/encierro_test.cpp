#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tolvex_garuna_core/juego/encierro.hpp"

namespace {

using namespace tolvex_garuna_core::juego;
using encierro::Aviso;
using encierro::TipoAviso;
using piso::Celdas;
using piso::Enemigo;
using piso::Piso;

// A floor drawn as six rows of six characters:
//   '.' empty  '#' figure cell (empty)  'P' player  'e' mobile enemy  'E' frozen enemy
//   'x' frozen enemy on a figure cell  'f' mobile enemy on a figure cell
// Enemies are numbered in reading order. The clues are the figure's.
Piso dibujo(const std::vector<std::string>& filas) {
  Piso p = Piso::sembrado(0, 0, {});
  for (std::uint8_t y = 0; y < 6; ++y) {
    for (std::uint8_t x = 0; x < 6; ++x) {
      const char c = filas[y][x];
      const std::size_t celda = std::size_t{y} * 6 + x;
      p.figura[celda] = c == '#' || c == 'x' || c == 'f';
      if (c == 'P') p.jugador = {x, y};
      if (c == 'e' || c == 'f') p.enemigos.push_back(Enemigo{{x, y}, false});
      if (c == 'E' || c == 'x') p.enemigos.push_back(Enemigo{{x, y}, true});
    }
  }
  p.pistas = nonograma::Pistas::de_figura(p.figura);
  return p;
}

struct Caso {
  const char* nombre;
  std::vector<std::string> piso;
  std::vector<Aviso> esperado;
};

TEST(Diagnostico, Tabla) {
  const std::vector<Caso> casos{
      {"solved floor gives nothing",
       {"P.....", "......", "..xx..", "......", "......", "......"},
       {}},
      {"all frozen off the clues: one PisoMuerto, even with blocks outside the figure",
       {"P.....", "......", "..x#..", "E.....", "......", "......"},
       {{TipoAviso::PisoMuerto, 0}}},
      {"first superfluous block in enemy order wins over every other warning",
       {"P....e", "......", "..##..", "......", "....E.", "E....."},
       {{TipoAviso::BloqueSobrante, 28}}},
      {"enemy shut in a region without pending cells: SinCasilla; the other is fine",
       {"ex....", "x.....", "...#..", "...e..", "..P...", "......"},
       {{TipoAviso::SinCasilla, 0}}},
      {"player shut off from the pending cells: SinEmpuje",
       {"..x...", ".xex..", "x.#.x.", ".x.x..", "..x...", ".....P"},
       {{TipoAviso::SinEmpuje, 2}}},
      {"mobile enemies never block a flood",
       {"P.....", "......", "e.e.#.", "......", "......", "......"},
       {}},
      {"no pending cells left but a mobile enemy: SinCasilla",
       {"P.....", "......", "..x...", "......", "....e.", "......"},
       {{TipoAviso::SinCasilla, 1}}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    EXPECT_EQ(encierro::diagnosticar(dibujo(c.piso)), c.esperado);
  }
}

TEST(Alcanzables, BordesYArranqueBloqueado) {
  Celdas bloqueadas{};
  bloqueadas[7] = true;  // (1, 1)
  const Celdas desde_fuera = encierro::alcanzables(bloqueadas, 6, 0);
  EXPECT_EQ(desde_fuera, Celdas{});
  EXPECT_EQ(encierro::alcanzables(bloqueadas, 255, 255), Celdas{});

  // Shut the blocked start in completely: it reaches only itself.
  for (std::size_t c : {1, 6, 8, 13}) bloqueadas[c] = true;
  const Celdas solo = encierro::alcanzables(bloqueadas, 1, 1);
  Celdas esperado{};
  esperado[7] = true;
  EXPECT_EQ(solo, esperado);

  // An open board is reached whole from a corner, except the blocked cells.
  const Celdas abierto = encierro::alcanzables(bloqueadas, 5, 5);
  for (std::size_t c = 0; c < 36; ++c) EXPECT_EQ(abierto[c], !bloqueadas[c] && c != 0) << c;
}

}  // namespace
