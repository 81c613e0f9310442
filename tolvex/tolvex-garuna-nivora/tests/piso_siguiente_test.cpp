// The floor generated ahead of a win is the engine's own floor.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "../src/piso_siguiente.hpp"

namespace tolvex_garuna_nivora::detalle {
namespace {

using tolvex_garuna_core::juego::motor::Garuna;

constexpr std::uint64_t MUNDO = 0x0123456789abcdefULL;

TEST(PisoSiguiente, GivesItsFloorAsTheEngineGeneratesItAndAnyOtherInLine) {
  const auto siguiente = PisoSiguiente::empezar(MUNDO, 3);
  const auto copia = siguiente;  // models copied from one another share it
  EXPECT_EQ(siguiente->piso(MUNDO, 3), Garuna::piso_de(MUNDO, 3));
  EXPECT_EQ(copia->piso(MUNDO, 3), Garuna::piso_de(MUNDO, 3));  // asked twice
  EXPECT_EQ(siguiente->piso(MUNDO, 4), Garuna::piso_de(MUNDO, 4));
  EXPECT_EQ(siguiente->piso(MUNDO + 1, 3), Garuna::piso_de(MUNDO + 1, 3));
  // One never asked for ends with its generation.
  { const auto olvidado = PisoSiguiente::empezar(MUNDO, 9); }
}

}  // namespace
}  // namespace tolvex_garuna_nivora::detalle
