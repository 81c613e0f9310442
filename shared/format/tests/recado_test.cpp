/*
 * Fixes the byte layout, the reading checks and the identifier of Recado. Tests start from basico,
 * a small valid message, and change what they need. Writing checks nothing; reading decodes
 * everything, then checks the version, the number and the name in that order, and validar gives
 * the same errors without bytes. The identifier hashes the body alone, so it does not change when
 * the message is signed.
 */
#include <gtest/gtest.h>

#include "bytes_prueba.hpp"
#include "format/recado.hpp"

namespace {

using namespace format::recado;
using format::prueba::Bytes;
using format::prueba::hex;
using format::prueba::unir;

Recado basico() { return Recado{.cuerpo = {.destino = Abierto{}, .nombre = "a.b", .numero = 1}}; }

TEST(Recado, KnownEncodingOfTheBody) {
  const Recado r = basico();
  // After the version and 32 zeros come the destination index 02 for Abierto, the length 03 with
  // "a.b", 00 for empty data, the number 01, and 00 for each of the two absent options: 1 + 32 + 9
  // = 42 bytes.
  const Bytes cuerpo = unir({hex("01"), Bytes(32, 0), hex("02 03 61 2E 62 00 01 00 00")});
  ASSERT_EQ(cuerpo.size(), 42u);
  EXPECT_EQ(r.serializar(), unir({cuerpo, Bytes(64, 0)}));
  EXPECT_EQ(r.id(), format::cable::hash(cuerpo));
}

TEST(Recado, DestinationsAndOptionsRoundTrip) {
  std::array<std::uint8_t, 32> a;
  a.fill(0xA1);
  std::array<std::uint8_t, 32> b;
  b.fill(0xB2);
  // An empty Nombrado survives the round trip, so the rule that a name needs a dot applies to the
  // message's own name and not to its destination.
  const Destino destinos[] = {Identidad{a}, Nombrado{"sala.general"}, Nombrado{""}, Abierto{}};
  for (const auto& destino : destinos) {
    Recado r = basico();
    r.cuerpo.destino = destino;
    r.cuerpo.datos = {0, 1, 2, 255};
    r.cuerpo.numero = 0xFFFF'FFFF;
    r.cuerpo.respuesta_a = a;
    r.cuerpo.hilo = b;
    r.firma.fill(0x33);
    const auto bytes = r.serializar();
    ASSERT_TRUE(bytes);
    EXPECT_EQ(Recado::deserializar(*bytes), r);
  }
}

TEST(Recado, ReadingChecksInOrder) {
  struct Caso {
    const char* nombre;
    std::uint8_t version;
    std::uint32_t numero;
    std::string nombre_recado;
    std::optional<ErrorRecado> error;
  };
  // The number must be at least 1, and the name needs a dot with text on both sides. A star is an
  // ordinary character here, so "a.*" is accepted. Rows with two faults show that the earlier
  // check wins.
  const Caso casos[] = {
      {"valid", 1, 1, "a.b", std::nullopt},
      {"number 0", 1, 0, "a.b", NumeroCero{}},
      {"version 2 and number 0", 2, 0, "a.b", VersionDesconocida{2}},
      {"version 255", 255, 1, "ab", VersionDesconocida{255}},
      {"number 0 and bad name", 1, 0, "ab", NumeroCero{}},
      {"a.* is a dotted name", 1, 1, "a.*", std::nullopt},
      {"a..b", 1, 1, "a..b", std::nullopt},
      {"a.b.c", 1, 1, "a.b.c", std::nullopt},
      {"ab", 1, 1, "ab", NombreMalFormado{}},
      {".a", 1, 1, ".a", NombreMalFormado{}},
      {"a.", 1, 1, "a.", NombreMalFormado{}},
      {"empty", 1, 1, "", NombreMalFormado{}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    Recado r = basico();
    r.cuerpo.version = c.version;
    r.cuerpo.numero = c.numero;
    r.cuerpo.nombre = c.nombre_recado;
    const auto bytes = r.serializar();  // writing checks nothing
    ASSERT_TRUE(bytes);
    const auto leido = Recado::deserializar(*bytes);
    if (c.error) {
      ASSERT_FALSE(leido);
      EXPECT_EQ(leido.error(), *c.error);
      EXPECT_EQ(r.cuerpo.validar().error(), *c.error);
    } else {
      EXPECT_EQ(leido, r);
    }
  }
}

TEST(Recado, DecodingFailuresAreCodificacion) {
  const Bytes bien = basico().serializar().value();
  // Returns a changed copy, so each case has one wrong byte and bien stays intact for the check at
  // the end.
  auto con = [&](std::size_t i, std::uint8_t b) {
    Bytes out = bien;
    out[i] = b;
    return out;
  };
  struct Caso {
    const char* nombre;
    Bytes entrada;
  };
  // In these bytes 33 is the destination index, 34 the name's length, 35 its first character and
  // 40 the presence byte of the first option. 1F as the fifth varint byte exceeds the four bits
  // left in 32, and 0xC0 cannot occur in UTF-8.
  const Caso casos[] = {
      {"empty", {}},
      {"destination index 3", con(33, 3)},
      {"destination index past u32", unir({Bytes(bien.begin(), bien.begin() + 33), hex("FF FF FF FF 1F")})},
      {"option tag 2", con(40, 2)},
      {"signature cut", Bytes(bien.begin(), bien.end() - 1)},
      {"name not UTF-8", con(35, 0xC0)},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    const auto leido = Recado::deserializar(c.entrada);
    ASSERT_FALSE(leido);
    EXPECT_EQ(leido.error(), ErrorRecado{Codificacion{}});
  }
  // A trailing byte is ignored and the message reads as if it were not there.
  Bytes con_cola = bien;
  con_cola.push_back(7);
  EXPECT_EQ(Recado::deserializar(con_cola), basico());
}

TEST(Recado, IdentifierIgnoresTheSignature) {
  Recado a = basico();
  Recado b = basico();
  b.firma.fill(1);
  EXPECT_EQ(a.id(), b.id());
  // Absent is the single byte 00, while a present zero is 01 and 32 zero bytes, so the hashed
  // bodies differ.
  b.cuerpo.hilo = std::array<std::uint8_t, 32>{};
  EXPECT_NE(a.id(), b.id()) << "an absent option and a present zero value differ";
}

}  // namespace
