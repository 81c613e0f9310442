/*
 * Pins how grants are checked, laid out for signing and stored. Agent grants are queried over a
 * table of scopes and instants; signing messages, built by the free functions and again through
 * the methods, are compared with bytes written out by hand; stored records are read back whole and
 * damaged. Signing messages use fixed-width little-endian integers, whereas records use
 * variable-length ones, so the two byte forms are not interchangeable.
 */
#include <gtest/gtest.h>

#include "bytes_prueba.hpp"
#include "format/agente.hpp"
#include "format/etiquetas.hpp"
#include "format/unidad.hpp"

namespace {

using format::agente::ConcesionAgente;
using format::agente::mensaje_concesion_agente;
using format::prueba::Bytes;
using format::prueba::hex;
using format::prueba::unir;
using format::unidad::ConcesionUnidad;
using format::unidad::mensaje_concesion_unidad;

Bytes etiqueta_agente() {
  const auto b = format::etiquetas::CONCESION_AGENTE.bytes();
  return Bytes(b.begin(), b.end());
}
Bytes etiqueta_unidad() {
  const auto b = format::etiquetas::CONCESION_UNIDAD.bytes();
  return Bytes(b.begin(), b.end());
}

// The window is half-open: with desde 10 and hasta 20, instants 10 to 19 concede and 20 gives 0.
// The result is one byte, so a valor of 0x100 concedes 0 although it is not zero itself.
TEST(ConcesionAgente, ConcedeOverItsWindowAndScope) {
  struct Caso {
    const char* alcance;
    std::uint32_t valor;
    std::uint64_t desde;
    std::optional<std::uint64_t> hasta;
    const char* nombre;
    std::uint64_t instante;
    std::uint8_t esperado;
  };
  const Caso casos[] = {
      {"app.notas", 5, 10, 20, "app.notas", 10, 5},         // at desde
      {"app.notas", 5, 10, 20, "app.notas", 9, 0},          // one instant earlier
      {"app.notas", 5, 10, 20, "app.notas", 19, 5},
      {"app.notas", 5, 10, 20, "app.notas", 20, 0},         // at hasta
      {"app.notas", 5, 10, std::nullopt, "app.notas", UINT64_MAX, 5},
      {"app.notas", 5, 10, 0, "app.notas", 10, 0},          // hasta 0 present: never
      {"app.notas", 5, 0, std::nullopt, "app.nota", 1, 0},  // no prefix matching
      {"app.notas", 5, 0, std::nullopt, "app.notas.x", 1, 0},
      {"*", 5, 0, std::nullopt, "", 0, 5},                  // "*" covers the empty name
      {"*", 5, 0, std::nullopt, "lo.que.sea", 0, 5},
      {"*x", 5, 0, std::nullopt, "*x", 0, 5},               // only that exact name
      {"*x", 5, 0, std::nullopt, "ax", 0, 0},
      {"**", 5, 0, std::nullopt, "a", 0, 0},
      {"a.*", 5, 0, std::nullopt, "a.b", 0, 0},
      {"", 5, 0, std::nullopt, "", 0, 5},
      {"*", 0x1FF, 0, std::nullopt, "n", 0, 0xFF},           // low eight bits
      {"*", 0x100, 0, std::nullopt, "n", 0, 0},
      {"*", 0xFFFF'FF01, 0, std::nullopt, "n", 0, 1},
  };
  for (const auto& c : casos) {
    const ConcesionAgente g{.alcance = c.alcance, .valor = c.valor, .desde = c.desde, .hasta = c.hasta};
    EXPECT_EQ(g.concede(c.nombre, c.instante), c.esperado)
        << '"' << c.alcance << "\" \"" << c.nombre << "\" at " << c.instante;
  }
}

TEST(ConcesionAgente, CanonicalMessageLayout) {
  const Bytes vacio = mensaje_concesion_agente("", 0, "", 0, std::nullopt);
  // The 21 zero bytes are the empty scope's length (4), valor (4), the empty purpose's length (4),
  // desde (8) and the absent-end flag (1). With the 20-byte tag and the version byte that makes
  // 42.
  EXPECT_EQ(vacio, unir({etiqueta_agente(), hex("01"), Bytes(21, 0)}));
  ASSERT_EQ(vacio.size(), 42u);

  const Bytes con_fin = mensaje_concesion_agente("", 0, "", 0, 0);
  ASSERT_EQ(con_fin.size(), 50u);
  EXPECT_EQ(con_fin[41], 1);
  // Cut to 42 bytes, the longer message still differs in its flag at index 41, so the message
  // without an end is not a prefix of the one that ends at 0.
  EXPECT_NE(vacio, Bytes(con_fin.begin(), con_fin.begin() + 42));

  const Bytes lleno = mensaje_concesion_agente("ab", 0x01020304, "xyz", 0x1122334455667788, 0x0A0B);
  // Lengths count bytes and stand before their text, as in 02 00 00 00 61 62. The flag 01 comes
  // before hasta, whose 0x0A0B is written 0B 0A and six zeros.
  EXPECT_EQ(lleno, unir({etiqueta_agente(), hex("01 02 00 00 00 61 62 04 03 02 01 03 00 00 00 78 79 7A"),
                         hex("88 77 66 55 44 33 22 11 01 0B 0A 00 00 00 00 00 00")}));
  EXPECT_EQ(lleno.size(), 2u + 3u + 50u);

  // The message takes just these five values; otorgante and firma have no place in its 55 bytes.
  const ConcesionAgente g{.alcance = "ab", .valor = 0x01020304, .proposito = "xyz", .desde = 0x1122334455667788, .hasta = 0x0A0B};
  EXPECT_EQ(g.mensaje(), lleno);
}

TEST(ConcesionUnidad, CanonicalMessageLayout) {
  const Bytes con_fin = mensaje_concesion_unidad("abc", 7, 9, 11);
  ASSERT_EQ(con_fin.size(), 48u);
  EXPECT_EQ(con_fin, unir({etiqueta_unidad(), hex("01 03 00 00 00 61 62 63 07 00 00 00 09 00 00 00 00 00 00 00"),
                           hex("01 0B 00 00 00 00 00 00 00")}));
  const Bytes sin_fin = mensaje_concesion_unidad("abc", 7, 9, std::nullopt);
  // Without an end the eight bytes of hasta go but the flag stays as the last byte: 48 - 8 = 40.
  // Dropping "abc" as well leaves 37.
  EXPECT_EQ(sin_fin.size(), 40u);
  EXPECT_EQ(sin_fin.back(), 0);
  EXPECT_EQ(mensaje_concesion_unidad("", 0, 0, std::nullopt).size(), 37u);
  EXPECT_NE(mensaje_concesion_unidad("", 0, 0, std::nullopt), mensaje_concesion_unidad("", 0, 0, 0));

  const ConcesionUnidad u{.unidad = "abc", .valor = 7, .desde = 9, .hasta = 11};
  EXPECT_EQ(u.mensaje(), con_fin);
}

TEST(ConcesionAgente, TagsDifferFromEachOther) {
  EXPECT_EQ(format::etiquetas::CONCESION_AGENTE.ancho, 20u);
  EXPECT_EQ(format::etiquetas::CONCESION_UNIDAD.ancho, 19u);
  const Bytes a = mensaje_concesion_agente("", 0, "", 0, std::nullopt);
  const Bytes u = mensaje_concesion_unidad("", 0, 0, std::nullopt);
  // Nineteen bytes are the whole unit tag and all but the last byte of the agent tag. A difference
  // within them keeps the two kinds of message apart whatever fields follow.
  EXPECT_NE(Bytes(a.begin(), a.begin() + 19), Bytes(u.begin(), u.begin() + 19));
}

TEST(ConcesionAgente, RecordRoundTripAndFailures) {
  // Values picked to expose loss: valor needs more than the byte that concede returns, and a
  // present hasta of 0 must not come back as absent.
  ConcesionAgente g{.alcance = "app.notas", .valor = 0x1FF, .proposito = "leer", .desde = 3, .hasta = 0};
  g.otorgante.fill(0x0F);
  g.firma.fill(0xF0);
  const auto bytes = g.serializar();
  ASSERT_TRUE(bytes);
  EXPECT_EQ(ConcesionAgente::deserializar(*bytes), g);
  // A reader accepts bytes after the record, so different inputs can give equal grants.
  Bytes con_cola = *bytes;
  con_cola.push_back(0);
  EXPECT_EQ(ConcesionAgente::deserializar(con_cola), g);

  ConcesionAgente sin_fin = g;
  sin_fin.hasta.reset();
  EXPECT_NE(sin_fin.serializar(), g.serializar()) << "absent and 0 differ";
  EXPECT_NE(sin_fin.mensaje(), g.mensaje());

  for (const Bytes& malo : {Bytes{}, Bytes(bytes->begin(), bytes->end() - 1), hex("01 FF")}) {
    const auto leida = ConcesionAgente::deserializar(malo);
    ASSERT_FALSE(leida);
    EXPECT_EQ(leida.error(), "concesion_agente :: deserializacion fallida");
  }
  EXPECT_EQ(ConcesionAgente::clase.serializacion_fallida, "concesion_agente :: serializacion fallida");
}

TEST(ConcesionUnidad, RecordRoundTripAndFailures) {
  ConcesionUnidad u{.unidad = "cpu", .valor = 4, .desde = 1, .hasta = std::nullopt};
  u.firma.fill(9);
  const auto bytes = u.serializar();
  ASSERT_TRUE(bytes);
  EXPECT_EQ(ConcesionUnidad::deserializar(*bytes), u);
  Bytes opcion_mala = *bytes;
  // Index 6 follows the length byte, the three letters of "cpu", and valor and desde at one byte
  // each. It holds while both numbers stay below 128; larger ones take more bytes and move the
  // tag.
  opcion_mala[1 + 3 + 1 + 1] = 2;  // the option tag of hasta
  for (const Bytes& malo : {Bytes{}, Bytes(bytes->begin(), bytes->end() - 1), opcion_mala}) {
    const auto leida = ConcesionUnidad::deserializar(malo);
    ASSERT_FALSE(leida);
    EXPECT_EQ(leida.error(), "concesion_unidad :: deserializacion fallida");
  }
  EXPECT_EQ(ConcesionUnidad::clase.serializacion_fallida, "concesion_unidad :: serializacion fallida");
}

}  // namespace
