// Hexadecimal seeds, trimming and date numbers.
#include <gtest/gtest.h>

#include <chrono>

#include "semillas.hpp"
#include "tolvex_garuna_cli/tolvex_garuna_cli.hpp"

namespace tolvex_garuna_cli {
namespace {

const std::string kDigitos = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";

Semilla contando() {
  std::array<std::uint8_t, 32> b{};
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i);
  return Semilla(b);
}

std::string mayusculas(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

TEST(Hex, LowerCaseTwoDigitsPerByte) {
  EXPECT_EQ(hex({}), "");
  const std::array<std::uint8_t, 4> b{0x00, 0x0a, 0xf0, 0xff};
  EXPECT_EQ(hex(b), "000af0ff");
  EXPECT_EQ(hex(contando().bytes()), kDigitos);
}

TEST(DeHex, AcceptsSixtyFourDigitsOfEitherCaseAmongWhiteSpace) {
  const std::string aceptados[] = {
      kDigitos,
      mayusculas(kDigitos),
      "  " + kDigitos + "  ",
      kDigitos + "\n",
      "\t\r\n\v\f" + kDigitos,
      "\u00a0\u3000" + kDigitos + "\u2028\u0085\u200a",  // Unicode white space
  };
  for (const auto& texto : aceptados) {
    auto semilla = de_hex(texto);
    ASSERT_TRUE(semilla.has_value()) << texto;
    EXPECT_TRUE(misma(*semilla, contando())) << texto;
  }
}

TEST(DeHex, RefusesEverythingElse) {
  const std::string rechazados[] = {
      "",
      kDigitos.substr(0, 63),
      kDigitos + "0",
      kDigitos.substr(0, 63) + "g",
      kDigitos.substr(0, 32) + " " + kDigitos.substr(32, 31),  // a space inside
      "0x" + kDigitos.substr(2),
      "\u200b" + kDigitos,  // zero width space is not White_Space
      "\xff" + kDigitos,    // invalid UTF-8 is not trimmed
      "+" + kDigitos.substr(1),
  };
  for (const auto& texto : rechazados) EXPECT_FALSE(de_hex(texto).has_value()) << texto;
}

TEST(Recortar, TrimsOnlyTheEnds) {
  EXPECT_EQ(recortar(""), "");
  EXPECT_EQ(recortar(" \u00a0 "), "");
  EXPECT_EQ(recortar(" a b "), "a b");
  EXPECT_EQ(recortar("\u3000año\u2029"), "año");
  EXPECT_EQ(recortar("x\xe2\x80"), "x\xe2\x80");  // truncated sequence stays
}

std::chrono::system_clock::time_point mediodia_utc(int y, unsigned m, unsigned d) {
  using namespace std::chrono;
  return sys_days{year{y} / month{m} / day{d}} + hours{12};
}

TEST(Hoy, DateNumberOfTheClock) {
  // Noon UTC falls on the same calendar day in every time zone from UTC-11 to
  // UTC+11, so these hold wherever the tests run.
  const std::pair<std::chrono::system_clock::time_point, std::uint32_t> casos[] = {
      {mediodia_utc(2026, 12, 13), 20261213u},
      {mediodia_utc(2027, 1, 1), 20270101u},
      {mediodia_utc(2028, 2, 29), 20280229u},
      {mediodia_utc(1999, 12, 31), 19991231u},
  };
  for (const auto& [instante, numero] : casos) EXPECT_EQ(hoy([t = instante] { return t; }), numero);
  const std::uint32_t hoy_real = hoy();
  EXPECT_GE(hoy_real, 20240101u);
  EXPECT_LE(hoy_real % 100, 31u);
}

}  // namespace
}  // namespace tolvex_garuna_cli
