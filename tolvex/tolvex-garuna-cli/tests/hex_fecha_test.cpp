// Hexadecimal seeds, trimming and date numbers.
#include <gtest/gtest.h>

#include <time.h>

#include <chrono>
#include <optional>

#include "plat/testing/testing.hpp"
#include "semillas.hpp"
#include "tolvex_garuna_cli/tolvex_garuna_cli.hpp"

namespace tolvex_garuna_cli {
namespace {

const std::string DIGITOS = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";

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
  EXPECT_EQ(hex(contando().bytes()), DIGITOS);
}

TEST(DeHex, AcceptsSixtyFourDigitsOfEitherCaseAmongWhiteSpace) {
  const std::string aceptados[] = {
      DIGITOS,
      mayusculas(DIGITOS),
      "  " + DIGITOS + "  ",
      DIGITOS + "\n",
      "\t\r\n\v\f" + DIGITOS,
      "\u00a0\u3000" + DIGITOS + "\u2028\u0085\u200a",  // Unicode white space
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
      DIGITOS.substr(0, 63),
      DIGITOS + "0",
      DIGITOS.substr(0, 63) + "g",
      DIGITOS.substr(0, 32) + " " + DIGITOS.substr(32, 31),  // a space inside
      "0x" + DIGITOS.substr(2),
      "\u200b" + DIGITOS,  // zero width space is not White_Space
      "\xff" + DIGITOS,    // invalid UTF-8 is not trimmed
      "+" + DIGITOS.substr(1),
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

// The process's time zone for one scope, the C library told of each change.
class ZonaHoraria {
 public:
  explicit ZonaHoraria(const char* tz) : tz_(std::in_place, "TZ", tz) { ::tzset(); }
  ~ZonaHoraria() {
    tz_.reset();
    ::tzset();
  }
  ZonaHoraria(const ZonaHoraria&) = delete;
  ZonaHoraria& operator=(const ZonaHoraria&) = delete;

 private:
  std::optional<plat::testing::ScopedEnv> tz_;
};

TEST(Hoy, DateNumberOfTheClockInTheLocalZone) {
  using namespace std::chrono_literals;
  // POSIX zone rules, so that no time zone database is needed, and the same
  // result on every machine whatever its own zone.
  struct Caso {
    const char* zona;
    std::chrono::system_clock::time_point instante;
    std::uint32_t numero;
  };
  const Caso casos[] = {
      {"UTC0", mediodia_utc(2026, 12, 13), 20261213u},
      {"UTC0", mediodia_utc(2027, 1, 1), 20270101u},
      {"UTC0", mediodia_utc(2028, 2, 29), 20280229u},
      {"UTC0", mediodia_utc(1999, 12, 31), 19991231u},
      // Fourteen hours east, noon UTC is already the next day.
      {"<+14>-14", mediodia_utc(2026, 12, 13), 20261214u},
      {"<+14>-14", mediodia_utc(2028, 2, 28), 20280229u},
      // Eleven hours west, nine in the morning UTC is still the evening before.
      {"<-11>11", mediodia_utc(2027, 1, 1) - 3h, 20261231u},
  };
  for (const Caso& c : casos) {
    const ZonaHoraria zona(c.zona);
    EXPECT_EQ(hoy([t = c.instante] { return t; }), c.numero) << c.zona;
  }
  const std::uint32_t hoy_real = hoy();
  EXPECT_GE(hoy_real, 20240101u);
  EXPECT_LE(hoy_real % 100, 31u);
}

}  // namespace
}  // namespace tolvex_garuna_cli
