/*
 * Pins the random stream number by number, along with the daily and floor seeds derived from it.
 * Several tests run a second generator from the same seed and compare its next output or its
 * state, so one draw too many or too few shows up even when the returned values look right.
 */
#include "tolvex_garuna_core/azar.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

using tolvex_garuna_core::azar::garuna_del_dia;
using tolvex_garuna_core::azar::semilla_de_piso;
using tolvex_garuna_core::azar::SplitMix64;

TEST(SplitMix64, MatchesPublishedOutputsFromStateZero) {
  SplitMix64 s{0};
  EXPECT_EQ(s.siguiente(), 0xe220a8397b1dcdafULL);
  EXPECT_EQ(s.siguiente(), 0x6e789e6aa1b965f4ULL);
  EXPECT_EQ(s.siguiente(), 0x06c45d188009454fULL);
}

TEST(SplitMix64, ACopyContinuesIdentically) {
  SplitMix64 a{12345};
  (void)a.siguiente();
  SplitMix64 b = a;
  for (int i = 0; i < 10; ++i) EXPECT_EQ(a.siguiente(), b.siguiente());
}

TEST(SplitMix64, IndiceOfZeroDrawsNothingAndIndiceOfOneDrawsOnce) {
  SplitMix64 con{7};
  SplitMix64 sin{7};
  EXPECT_EQ(con.indice(0), 0u);
  // con still gives the first output of seed 7, so the bound of zero used up no draw.
  EXPECT_EQ(con.siguiente(), sin.siguiente());

  SplitMix64 uno{7};
  SplitMix64 referencia{7};
  // Zero is the only possible answer, yet a draw is spent; skipping it would shift each later
  // value.
  EXPECT_EQ(uno.indice(1), 0u);
  (void)referencia.siguiente();
  EXPECT_EQ(uno.siguiente(), referencia.siguiente());
}

TEST(SplitMix64, IndiceIsTheHighWordOfTheProduct) {
  // First output of state 0 is 0xe220a8397b1dcdaf: times 10, the high word is 8.
  SplitMix64 s{0};
  EXPECT_EQ(s.indice(10), 8u);
  SplitMix64 t{0};
  // For a bound of 2^64 - 1 the product is x * 2^64 - x, whose high word is x - 1: the first
  // output ends in af, the result in ae.
  EXPECT_EQ(t.indice(std::numeric_limits<std::size_t>::max()), 0xe220a8397b1dcdaeULL);
}

TEST(SplitMix64, IndiceStaysBelowItsBoundForAnyBound) {
  // The two largest bounds overflow a 64-bit product, so they need the full 128 bits.
  const std::array<std::size_t, 6> cotas{1, 2, 3, 36, std::size_t{1} << 63, std::numeric_limits<std::size_t>::max()};
  for (std::size_t n : cotas) {
    SplitMix64 s{n};
    for (int i = 0; i < 2000; ++i) ASSERT_LT(s.indice(n), n) << "n = " << n;
  }
}

TEST(SplitMix64, ShuffleMatchesTheKnownPermutation) {
  std::vector<int> lista{0, 1, 2, 3, 4};
  SplitMix64 s{0};
  s.barajar(lista);
  EXPECT_EQ(lista, (std::vector<int>{2, 3, 0, 1, 4}));
}

TEST(SplitMix64, ShuffleDrawsOncePerSwap) {
  std::array<std::uint8_t, 36> celdas{};
  SplitMix64 s{99};
  SplitMix64 referencia{99};
  s.barajar(celdas);
  // Shuffling 36 cells takes 35 swaps; the last cell left has nothing to trade with.
  for (int i = 0; i < 35; ++i) (void)referencia.siguiente();
  EXPECT_EQ(s.estado, referencia.estado);
}

TEST(SplitMix64, ShortListsAreLeftAloneWithoutDrawing) {
  SplitMix64 s{5};
  std::vector<int> vacia;
  std::vector<int> una{42};
  s.barajar(vacia);
  s.barajar(una);
  EXPECT_EQ(s.estado, 5u);
  EXPECT_EQ(una, std::vector<int>{42});
}

TEST(SemillasDerivadas, DailySeedsAndFloorSeeds) {
  EXPECT_EQ(garuna_del_dia(20250101), 879045642558616841ULL);
  EXPECT_EQ(garuna_del_dia(20260819), 2012983175153491588ULL);
  EXPECT_EQ(semilla_de_piso(2012983175153491588ULL, 0), 6347872184152954406ULL);
  // Counts through plain numbers, so it also covers values that are no calendar date, such as
  // 20200132.
  for (std::uint32_t fecha = 20200101; fecha < 20200101 + 5000; ++fecha) {
    ASSERT_LT(garuna_del_dia(fecha), std::uint64_t{1} << 61) << fecha;
  }
}

TEST(SemillasDerivadas, FloorSeedMixesTheFloorIndexIntoTheWorldSeed) {
  const std::uint64_t s = 0x0123456789abcdefULL;
  EXPECT_EQ(semilla_de_piso(s, 0), SplitMix64{s}.siguiente());
  // The product wraps modulo 2^64. For floor 0 it is zero, which leaves the world seed as it is in
  // the line above.
  EXPECT_EQ(semilla_de_piso(s, 3), SplitMix64{s ^ (3 * 0x9E3779B97F4A7C15ULL)}.siguiente());
  EXPECT_NE(semilla_de_piso(s, 1), semilla_de_piso(s, 2));
}

}  // namespace
