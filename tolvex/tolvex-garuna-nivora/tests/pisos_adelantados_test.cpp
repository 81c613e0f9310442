// Floors generated ahead of a replay are the engine's own floors.
#include <gtest/gtest.h>

#include <cstdint>

#include "../src/pisos_adelantados.hpp"

namespace tolvex_garuna_nivora::detalle {
namespace {

using tolvex_garuna_core::juego::motor::Garuna;

constexpr std::uint64_t GARUNA = 0x0123456789abcdefULL;

TEST(PisosAdelantados, GivesEveryFloorAsTheEngineGeneratesIt) {
  PisosAdelantados pisos(GARUNA, 3);
  // Floor 0 and floors beyond the range are made on the spot; a floor asked
  // twice is made again rather than lost.
  for (const std::uint32_t k : {0U, 1U, 2U, 3U, 4U, 2U}) {
    EXPECT_EQ(pisos.piso(k), Garuna::piso_de(GARUNA, k)) << "floor " << k;
  }
  const auto fuente = pisos.fuente();
  EXPECT_EQ(fuente(3), Garuna::piso_de(GARUNA, 3));
}

TEST(PisosAdelantados, EndsWithFloorsNeverAskedFor) {
  { PisosAdelantados ninguno(GARUNA, 0); }
  PisosAdelantados pisos(GARUNA, 40);
  EXPECT_EQ(pisos.piso(1), Garuna::piso_de(GARUNA, 1));
  // Destruction stops the workers after the floors under way.
}

}  // namespace
}  // namespace tolvex_garuna_nivora::detalle
