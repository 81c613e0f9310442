// The generator's herding run against the same run played with the floor's
// own rules, start by start: same moves, same outcome, same figure and the
// same number of draws (the stream must end in the same state, or every
// later attempt of the generator would differ).
#include <gtest/gtest.h>

#include <array>
#include <numeric>

#include "../src/arreo.hpp"
#include "generador_literal.hpp"

namespace {

using namespace tolvex_garuna_core;
using namespace tolvex_garuna_core::juego;

TEST(Arreo, EveryRunMatchesThePlainRules) {
  azar::SplitMix64 inicios{314159};
  std::vector<piso::Jugada> jugadas;
  std::size_t exitos = 0;
  std::size_t corridas = 0;
  // Budgets that end runs in the middle of repeated stretches as well as long
  // ones where runs wander.
  for (std::uint32_t turnos : {6U, 13U, 27U, 80U, 161U}) {
    for (int k = 0; k < 1500; ++k) {
      const std::size_t n = 6 + inicios.indice(5);
      std::array<std::uint8_t, 36> celdas{};
      std::iota(celdas.begin(), celdas.end(), std::uint8_t{0});
      inicios.barajar(celdas);
      std::vector<piso::Enemigo> enemigos;
      for (std::size_t i = 0; i < n; ++i) enemigos.push_back({piso::Pos::de_celda(celdas[i + 1]), false});
      const auto jugador = piso::Pos::de_celda(celdas[0]);
      const std::uint64_t semilla = inicios.siguiente();

      azar::SplitMix64 azar_rapido{semilla};
      std::uint64_t figura = 0;
      const bool exito = generador::detalle::arrear(celdas[0], std::span(celdas.data() + 1, n), turnos, azar_rapido,
                                                     jugadas, figura);
      azar::SplitMix64 azar_literal{semilla};
      const auto esperado =
          literal::arrear(piso::Piso::sembrado(jugador.x, jugador.y, enemigos), turnos, azar_literal);

      SCOPED_TRACE(testing::Message() << "budget " << turnos << " start " << k);
      ASSERT_EQ(exito, esperado.exito);
      ASSERT_EQ(jugadas, esperado.jugadas);
      ASSERT_EQ(azar_rapido.estado, azar_literal.estado);
      if (exito) {
        for (std::size_t c = 0; c < 36; ++c) ASSERT_EQ((figura >> c) & 1U, esperado.figura[c] ? 1U : 0U);
        ++exitos;
      }
      ++corridas;
    }
  }
  // Both outcomes are exercised.
  EXPECT_GT(exitos, 30u);
  EXPECT_GT(corridas - exitos, 50u);
}

}  // namespace
