// World seeds: the seed box text read as a seed, the next world, the level
// bits and the match file names.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tolvex_garuna_nivora/mundo.hpp"

namespace tolvex_garuna_nivora {
namespace {

// Checks the arithmetic on 64-bit world seeds and the names of the match files. A seed carries its
// starting level in bits 61 to 63, read modulo 5. Text from the seed box becomes a seed, a request
// for the next world or a rejection, and the next world is derived by mixing the current seed. The
// tests combine these functions, for instance reading the level back after con_nivel has written
// it.
constexpr std::uint64_t ACTUAL = 0x0123456789abcdefULL;

// An empty esperado means the text is rejected, which is different from empty text, which asks for
// the next world.
struct CasoCaja {
  const char* nombre;
  std::string texto;
  std::optional<std::uint64_t> esperado;
};

TEST(GarunaPedida, ReadsTheSeedBoxText) {
  const std::uint64_t siguiente = garuna_siguiente(ACTUAL);
  // Blanks are trimmed first, Unicode ones included, then one plus sign may precede the digits.
  // Some literals are split in two because a hexadecimal escape would otherwise take the following
  // 42 as more of its digits.
  const CasoCaja casos[] = {
      {"blanks around digits", " 42 ", 42},
      {"leading plus", "+42", 42},
      {"zero", "0", 0},
      {"leading zeros", "0007", 7},
      {"largest", "18446744073709551615", 18446744073709551615ULL},
      {"empty asks for the next world", "", siguiente},
      {"only blanks ask for the next world", " \t\n ", siguiente},
      {"plus alone", "+", std::nullopt},
      {"minus alone", "-", std::nullopt},
      {"plus then minus", "+-1", std::nullopt},
      {"two pluses", "++1", std::nullopt},
      {"negative", "-1", std::nullopt},
      {"hexadecimal", "0x10", std::nullopt},
      {"one past the largest", "18446744073709551616", std::nullopt},
      {"inner blank", "4 2", std::nullopt},
      {"full-width digits", "\xEF\xBC\x94\xEF\xBC\x92", std::nullopt},
      {"no-break spaces around digits", "\xC2\xA0" "42" "\xC2\xA0", 42},
      {"ideographic spaces around digits", "\xE3\x80\x80" "42" "\xE3\x80\x80", 42},
      {"zero-width space is not a blank", "\xE2\x80\x8B" "42", std::nullopt},
      {"zero-width space after", "42\xE2\x80\x8B", std::nullopt},
      {"letters", "abc", std::nullopt},
      {"decimal point", "4.2", std::nullopt},
      {"invalid UTF-8", "4\xFF", std::nullopt},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(garuna_pedida(c.texto, ACTUAL), c.esperado) << c.nombre;
  }
}

TEST(GarunaPedida, TenKilobytesOfDigitsOverflow) {
  EXPECT_EQ(garuna_pedida(std::string(10 * 1024, '9'), ACTUAL), std::nullopt);
  // Leading zeros do not count toward overflow.
  EXPECT_EQ(garuna_pedida(std::string(10 * 1024, '0') + "5", ACTUAL), 5u);
}

TEST(GarunaSiguiente, IsTheMixOfTheSaltedSeed) {
  // z = (g xor salt) + G, then the two multiply-xorshift rounds and the final xorshift.
  const auto a_mano = [](std::uint64_t g) {
    std::uint64_t z = (g ^ 0x5deece66d1251d23ULL) + 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  };
  // All ones is included because adding the constant then wraps around 64 bits, which unsigned
  // arithmetic defines.
  for (const std::uint64_t g : {std::uint64_t{0}, ACTUAL, ~std::uint64_t{0}, garuna_del_dia(20250101)}) {
    EXPECT_EQ(garuna_siguiente(g), a_mano(g)) << g;
  }
  // Two steps give two different worlds, each derived from the one before.
  const std::uint64_t uno = garuna_siguiente(ACTUAL);
  const std::uint64_t dos = garuna_siguiente(uno);
  EXPECT_NE(uno, ACTUAL);
  EXPECT_NE(dos, uno);
}

TEST(GarunaSiguiente, KeepsItsTopBitsAsTheStartingLevel) {
  // The derived seed is not masked: its level is whatever bits 61..63 say.
  std::set<std::uint32_t> niveles;
  std::uint64_t g = garuna_del_dia(20250101);
  for (int i = 0; i < 64; ++i) {
    g = garuna_siguiente(g);
    // Three bits give 0 to 7, and 5, 6 and 7 fold onto levels 0, 1 and 2.
    EXPECT_EQ(nivel_inicial(g), (g >> 61) % 5);
    niveles.insert(nivel_inicial(g));
  }
  EXPECT_EQ(niveles.size(), 5u);
}

TEST(GarunaDelDia, StartsAtLevelZero) {
  for (std::uint32_t fecha : {0u, 20250101u, 20261299u, 4294967295u}) {
    // Checks the raw bits as well as the level, because top bits of 5 would also read as level 0.
    EXPECT_EQ(garuna_del_dia(fecha) >> 61, 0u) << fecha;
    EXPECT_EQ(nivel_inicial(garuna_del_dia(fecha)), 0u);
  }
}

TEST(ConNivel, ReplacesOnlyTheTopThreeBits) {
  struct Caso {
    std::uint64_t garuna;
    std::uint32_t nivel;
    std::uint64_t esperado;
  };
  // The level is reduced modulo 5 before it is stored, and the low 61 bits pass through. In the
  // 0xe000000000000001 row the top bits 111 become 001, and 4294967295 is a multiple of 5, so the
  // last row stays 42.
  const Caso casos[] = {
      {0, 0, 0},
      {0, 1, std::uint64_t{1} << 61},
      {0, 4, std::uint64_t{4} << 61},
      {0, 5, 0},                                // 5 mod 5
      {0, 7, std::uint64_t{2} << 61},           // 7 mod 5
      {~std::uint64_t{0}, 0, 0x1fffffffffffffffULL},
      {~std::uint64_t{0}, 3, (std::uint64_t{3} << 61) | 0x1fffffffffffffffULL},
      {0xe000000000000001ULL, 1, 0x2000000000000001ULL},
      {42, 4294967295u, (std::uint64_t{4294967295u % 5} << 61) | 42},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(con_nivel(c.garuna, c.nivel), c.esperado) << c.garuna << " " << c.nivel;
    EXPECT_EQ(nivel_inicial(con_nivel(c.garuna, c.nivel)), c.nivel % 5);
  }
  EXPECT_EQ(con_nivel(ACTUAL, 2), con_nivel(ACTUAL, 7));
}

TEST(Archivos, NameTheDateAndTheSeed) {
  // Date and seed are written as plain decimal numbers without padding, so date 7 appears as 7,
  // and the largest seed keeps all its 20 digits.
  EXPECT_EQ(archivo_del_dia(20250101), std::filesystem::path("tolvex-garuna-20250101.obj"));
  EXPECT_EQ(archivo_del_mundo(20250101, 0), std::filesystem::path("tolvex-garuna-20250101-0.obj"));
  EXPECT_EQ(archivo_del_mundo(7, 18446744073709551615ULL),
            std::filesystem::path("tolvex-garuna-7-18446744073709551615.obj"));
}

}  // namespace
}  // namespace tolvex_garuna_nivora
