/*
 * Pins down which patterns are well formed, which names they cover, when a concession applies, and
 * its exact bytes. The pattern functions are tested alone with tables; the fixture then supplies
 * one valid concession that tests copy before changing it. Writing accepts bad values, while
 * reading decodes first and then checks version, window and pattern, in that order. The identifier
 * is the hash of the body without the signature.
 */
#include <gtest/gtest.h>

#include "bytes_prueba.hpp"
#include "format/concesion_tejido.hpp"

namespace {

using namespace format::concesion_tejido;
using format::prueba::Bytes;
using format::prueba::hex;
using format::prueba::unir;

TEST(PatronTejido, WellFormedPatterns) {
  struct Caso {
    const char* patron;
    bool bien_formado;
  };
  // Three forms pass: a lone "*", one segment without dots followed by ".*", and a star-free name
  // with a dot that has text on both sides. "a.b." passes because its first dot has "a" before it
  // and "b." after it, while "a." has nothing after its dot.
  const Caso casos[] = {
      {"*", true},      {"a.*", true},    {"abc.*", true},  {".*", false},   {"a.b.*", false}, {"a*.*", false},
      {"*.*", false},   {"a.", false},    {".a", false},    {"a..b", true},  {"a.b.", true},   {"a.b", true},
      {"a.b.c", true},  {"ab", false},    {"", false},      {"a.b*", false}, {"**", false},    {"a.*b", false},
      {".", false},     {"*a.b", false},  {"a .b", true},
  };
  for (const auto& c : casos) EXPECT_EQ(patron_bien_formado(c.patron), c.bien_formado) << '"' << c.patron << '"';
}

TEST(PatronTejido, Covering) {
  struct Caso {
    const char* patron;
    const char* nombre;
    bool cubre;
  };
  // Covering does not require a well-formed pattern. "*" covers any name, even an empty one. A
  // pattern ending in ".*" needs the text before its star plus at least one more byte, so "a.*"
  // covers "a.b.c" but not "a.", and a star further left is literal. Other patterns must equal the
  // name byte for byte, including case and trailing spaces.
  const Caso casos[] = {
      {"*", "a.b", true},      {"*", "", true},         {"*", "*", true},        {"a.*", "a.b", true},
      {"a.*", "a.b.c", true},  {"a.*", "a.", false},    {"a.*", "a", false},     {"a.*", "ab.c", false},
      {"a.*", "A.b", false},   {"a.*", "a.*", true},    {"a.b.*", "a.b.c", true}, {"a.b.*", "a.b.", false},
      {".*", ".a", true},      {".*", ".", false},      {".*", "a.b", false},    {"a*.*", "a*.x", true},
      {"a.b", "a.b", true},    {"a.b", "a.b.c", false}, {"a.b", "a.B", false},   {"a.", "a.", true},
      {".a", ".a", true},      {"a..b", "a..b", true},  {"a.b.", "a.b.", true},  {"", "", true},
      {"", "a", false},        {"a.b", "a.b ", false},
  };
  for (const auto& c : casos)
    EXPECT_EQ(patron_cubre(c.patron, c.nombre), c.cubre) << '"' << c.patron << "\" / \"" << c.nombre << '"';
}

class ConcesionTejidoTest : public ::testing::Test {
 protected:
  static std::array<std::uint8_t, 32> identidad(std::uint8_t b) {
    std::array<std::uint8_t, 32> out;
    out.fill(b);
    return out;
  }

  // Members not named here keep their defaults, so the version is 1. GoogleTest builds a new
  // fixture for each test, so changes cannot leak between tests.
  ConcesionTejido concesion{.cuerpo = {.sujeto = identidad(7), .patron = "red.*", .desde = 100, .hasta = 200}};
};

TEST_F(ConcesionTejidoTest, PermiteAtTheEdgesOfItsWindow) {
  struct Caso {
    std::uint64_t instante;
    bool permite;
  };
  const auto& cuerpo = concesion.cuerpo;
  // The window is half-open: 100 is inside, 200 is already outside. The two extremes would catch
  // unsigned arithmetic that wraps around.
  for (const Caso c : {Caso{99, false}, Caso{100, true}, Caso{150, true}, Caso{199, true}, Caso{200, false},
                       Caso{0, false}, Caso{UINT64_MAX, false}}) {
    EXPECT_EQ(cuerpo.permite(identidad(7), "red.x", c.instante), c.permite) << c.instante;
  }
  EXPECT_FALSE(cuerpo.permite(identidad(8), "red.x", 150));
  EXPECT_FALSE(cuerpo.permite(identidad(7), "roja.x", 150));

  auto todo = cuerpo;
  todo.patron = "*";
  EXPECT_TRUE(todo.permite(identidad(7), "", 150));
  auto otra = identidad(7);
  otra[31] = 6;
  EXPECT_FALSE(todo.permite(otra, "cualquiera.cosa", 150)) << "every byte of the identity counts";

  // permite checks neither version nor the pattern's form.
  auto raro = cuerpo;
  // The first table refuses this pattern as malformed, yet it covers "a.b.c". Code that relies on
  // those rules has to call validar itself, or get the value from deserializar.
  raro.version = 9;
  raro.patron = "a.b.*";
  EXPECT_TRUE(raro.permite(identidad(7), "a.b.c", 100));
}

TEST_F(ConcesionTejidoTest, KnownEncodingOfTheBody) {
  const ConcesionTejido c{.cuerpo = {.patron = "a.b", .desde = 0, .hasta = 1}};
  const auto bytes = c.serializar();
  ASSERT_TRUE(bytes);
  // The body is 1 version byte, 32 zeros, a length byte with 3 characters, one byte for each
  // window edge, and 32 more zeros: 1 + 32 + 4 + 2 + 32 = 71. The 64 signature bytes follow and
  // stay out of the hash.
  const Bytes cuerpo = unir({hex("01"), Bytes(32, 0), hex("03 61 2E 62 00 01"), Bytes(32, 0)});
  ASSERT_EQ(cuerpo.size(), 71u);
  EXPECT_EQ(*bytes, unir({cuerpo, Bytes(64, 0)}));
  EXPECT_EQ(c.id(), format::cable::hash(cuerpo));
}

TEST_F(ConcesionTejidoTest, ReadingChecksInOrder) {
  struct Caso {
    const char* nombre;
    std::uint8_t version;
    std::uint64_t desde, hasta;
    std::string patron;
    std::optional<ErrorTejido> error;
  };
  // Rows with two faults fix the order of the checks, since only the first fault is reported. A
  // window needs desde below hasta, so 5 to 5 counts as empty.
  const Caso casos[] = {
      {"valid", 1, 100, 200, "red.*", std::nullopt},
      {"version 2 and empty window", 2, 5, 5, "red.*", VersionDesconocida{2}},
      {"version 0", 0, 0, 1, "a.b", VersionDesconocida{0}},
      {"empty window", 1, 5, 5, "red.*", VentanaVacia{}},
      {"reversed window and bad pattern", 1, 6, 5, "a.b.*", VentanaVacia{}},
      {"bad pattern", 1, 0, 1, "a.b.*", PatronMalFormado{}},
      {"empty pattern", 1, 0, 1, "", PatronMalFormado{}},
      {"widest window", 1, 0, UINT64_MAX, "*", std::nullopt},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    ConcesionTejido g = concesion;
    g.cuerpo.version = c.version;
    g.cuerpo.desde = c.desde;
    g.cuerpo.hasta = c.hasta;
    g.cuerpo.patron = c.patron;
    const auto bytes = g.serializar();  // writing checks nothing
    ASSERT_TRUE(bytes);
    const auto leida = ConcesionTejido::deserializar(*bytes);
    if (c.error) {
      ASSERT_FALSE(leida);
      EXPECT_EQ(leida.error(), *c.error);
      // The value in memory must give the same error as its bytes, so a writer can learn
      // beforehand what a reader would refuse.
      EXPECT_EQ(g.cuerpo.validar().error(), *c.error);
    } else {
      ASSERT_TRUE(leida);
      EXPECT_EQ(*leida, g);
      EXPECT_TRUE(g.cuerpo.validar());
    }
  }
}

TEST_F(ConcesionTejidoTest, DecodingFailuresAreCodificacion) {
  const Bytes bien = concesion.serializar().value();
  Bytes texto_malo = bien;
  // Offset 34 follows the version byte, 32 identity bytes and the length byte. 0xFF cannot occur
  // in UTF-8 text.
  texto_malo[34] = 0xFF;  // first byte of the pattern
  for (const Bytes& entrada : {Bytes{}, Bytes(bien.begin(), bien.end() - 1), Bytes(bien.begin(), bien.begin() + 40), texto_malo}) {
    const auto leida = ConcesionTejido::deserializar(entrada);
    ASSERT_FALSE(leida);
    EXPECT_EQ(leida.error(), ErrorTejido{Codificacion{}});
  }
  // Bytes after the signature are ignored, so a successful read does not prove that the whole
  // input was used.
  Bytes con_cola = bien;
  con_cola.insert(con_cola.end(), {1, 2, 3});
  EXPECT_EQ(ConcesionTejido::deserializar(con_cola), concesion);
}

TEST_F(ConcesionTejidoTest, IdentifierIgnoresTheSignature) {
  ConcesionTejido otra = concesion;
  otra.firma.fill(0x55);
  EXPECT_EQ(otra.id(), concesion.id());
  otra.cuerpo.otorgante[0] ^= 1;
  EXPECT_NE(otra.id(), concesion.id());
}

}  // namespace
