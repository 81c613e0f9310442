/*
 * Checks the stored form of the format's record types against exact bytes, sizes and error texts.
 * Valid values go through comprobar_ida_vuelta, which writes and reads them back, and damaged
 * inputs through comprobar_rechazos, which expects one fixed text per case. Damaged inputs are
 * either cut from a real encoding or assembled by hand with hex and unir. The last test leaves
 * records aside and checks the mapping between service bits and names.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "format/format.hpp"
#include "tramos.hpp"

namespace {

using namespace prueba;
using namespace format::tipos;

std::array<std::uint8_t, 32> lleno(std::uint8_t b) {
  std::array<std::uint8_t, 32> a;
  a.fill(b);
  return a;
}

// Used with "ñ", which is two bytes in UTF-8, to separate byte length from letter count.
std::string repetir(std::string_view pieza, std::size_t veces) {
  std::string out;
  for (std::size_t i = 0; i < veces; ++i) out += pieza;
  return out;
}

// A stored channel written by hand: version, name, 32 carried bytes, no roots.
Bytes canal_a_mano(std::uint8_t version, const std::string& nombre) {
  // The length is written as one byte, which is a valid varint only for names up to 127 bytes.
  return unir({{version, static_cast<std::uint8_t>(nombre.size())}, texto(nombre), repetido(32, 0x33), {0x00}});
}

TEST(Canal, RoundTrips) {
  Canal con_raices{.version = 1, .nombre = "tablero", .identificador = lleno(0x42), .raices = {}};
  // Sequence 300 comes before 0 on purpose: the list must come back in the order given, not
  // sorted.
  con_raices.raices.push_back({.secuencia = 300, .raiz = lleno(0x01), .firma = {}});
  con_raices.raices.push_back({.secuencia = 0, .raiz = lleno(0x02), .firma = {}});
  comprobar_ida_vuelta<Canal>({
      {"empty name", Canal{}},
      {"64 ASCII bytes", Canal{.version = 1, .nombre = std::string(64, 'a'), .identificador = {}, .raices = {}}},
      {"32 two-byte letters", Canal{.version = 1, .nombre = repetir("ñ", 32), .identificador = {}, .raices = {}}},
      {"with signed roots", con_raices},
  });
}

TEST(Canal, WritingRefusesNamesOverSixtyFourBytes) {
  // These are 65, 66 and 66 bytes. The second has only 33 letters, so a limit counted in letters
  // would let it through.
  for (const std::string& nombre : {std::string(65, 'a'), repetir("ñ", 33), std::string(64, 'a') + "ñ"}) {
    SCOPED_TRACE(nombre.size());
    const auto escrito = Canal{.version = 1, .nombre = nombre, .identificador = {}, .raices = {}}.serializar();
    ASSERT_FALSE(escrito.has_value());
    EXPECT_EQ(escrito.error().texto(), "canal :: nombre demasiado largo");
  }
}

TEST(Canal, AnotherVersionIsWrittenButNotRead) {
  // Writing does not check the version, which makes it possible to produce a foreign record with
  // the normal writer.
  const Bytes bytes = bytes_de(Canal{.version = 2, .nombre = "x", .identificador = {}, .raices = {}});
  EXPECT_EQ(bytes.front(), 0x02);
  EXPECT_EQ(Canal::deserializar(bytes).error().texto(), "canal :: version de format desconocida");
}

TEST(Canal, ReadingFailures) {
  const Bytes entero = canal_a_mano(1, "abc");
  // The whole record is 2 + 3 + 32 + 1 = 38 bytes, so a cut at 20 falls inside the 32 carried
  // bytes. The cut at 10 below does too.
  const Bytes truncado(entero.begin(), entero.begin() + 20);
  const Bytes ajeno = canal_a_mano(2, "abc");
  const Bytes version_mala_truncada(ajeno.begin(), ajeno.begin() + 10);
  Bytes utf8_malo = canal_a_mano(1, "ab");
  // Index 2 is the first name byte, after the version and the length.
  utf8_malo[2] = 0xC3;  // a lead byte followed by 'b'
  // Rows with two faults show the precedence: a truncated version 2 reports decoding, and version
  // 2 with a 100-byte name reports the version, not the name.
  comprobar_rechazos<Canal>({
      {"empty input", {}, "canal :: deserializacion fallida"},
      {"truncated", truncado, "canal :: deserializacion fallida"},
      {"invalid UTF-8 name", utf8_malo, "canal :: deserializacion fallida"},
      {"wrong version and truncated", version_mala_truncada, "canal :: deserializacion fallida"},
      {"version 2", canal_a_mano(2, "abc"), "canal :: version de format desconocida"},
      {"version 2 and a 100-byte name", canal_a_mano(2, std::string(100, 'n')), "canal :: version de format desconocida"},
      {"65-byte name", canal_a_mano(1, std::string(65, 'n')), "canal :: nombre excede el techo"},
      {"33 two-byte letters (66 bytes)", canal_a_mano(1, repetir("ñ", 33)), "canal :: nombre excede el techo"},
  });
  EXPECT_TRUE(Canal::deserializar(canal_a_mano(1, std::string(64, 'n'))).has_value());
}

TEST(Objeto, EncodingAndRoundTrips) {
  // One zero for the payload length and one for the reference count; this kind has no version
  // byte.
  EXPECT_EQ(bytes_de(Objeto{}), hex("00 00"));
  comprobar_ida_vuelta<Objeto>({
      {"empty", Objeto{}},
      {"payload and duplicate references", Objeto{.datos = {1, 2, 3}, .referencias = {lleno(7), lleno(7), lleno(9)}}},
  });
  comprobar_rechazos<Objeto>({
      {"empty input", {}, "objeto :: deserializacion fallida"},
      {"length beyond the input", hex("05 01 02"), "objeto :: deserializacion fallida"},
      {"reference cut short", unir({hex("00 01"), repetido(31, 0)}), "objeto :: deserializacion fallida"},
  });
}

// Designated initializers must follow the order in which the fields are declared. The values mix
// sizes: 70000 takes three varint bytes, and 256 | 2048 sets two service bits at once.
EntradaApp entrada_de_muestra(std::string nombre) {
  return EntradaApp{.nombre = std::move(nombre),
                    .contenido = lleno(0xC0),
                    .tamano = 70000,
                    .permisos = 0755,
                    .usuario = 1000,
                    .grupo = 1000,
                    .clases_servicio = 256 | 2048,
                    .orden = 3,
                    .icono = lleno(0x1C),
                    .banderas = 0,
                    .configuracion = std::nullopt};
}

TEST(Manifiesto, EncodingAndRoundTrips) {
  // Version 7, no entries, then one zero byte for each of the three absent options.
  EXPECT_EQ(bytes_de(Manifiesto{}), hex("07 00 00 00 00"));
  comprobar_ida_vuelta<Manifiesto>({
      {"empty", Manifiesto{}},
      {"entries and options",
       Manifiesto{.version = 7,
                  .entradas = {entrada_de_muestra("reloj"), entrada_de_muestra("bitácora")},
                  .anterior = lleno(1),
                  .raiz_datos = std::nullopt,
                  .raiz_configuracion = lleno(3)}},
  });
  // The reader accepts neither an older nor a newer version: 1 and 8 are both refused. "01 00 00"
  // lacks two option bytes, so decoding fails before the version is looked at.
  comprobar_rechazos<Manifiesto>({
      {"empty input", {}, "manifiesto :: deserializacion fallida"},
      {"option byte 2", hex("07 00 02 00 00"), "manifiesto :: deserializacion fallida"},
      {"version 1 and truncated", hex("01 00 00"), "manifiesto :: deserializacion fallida"},
      {"version 1", hex("01 00 00 00 00"), "manifiesto :: version de format desconocida"},
      {"version 8", hex("08 00 00 00 00"), "manifiesto :: version de format desconocida"},
  });
}

TEST(SuperBloque, RoundTripsWithAndWithoutSeal) {
  SelloEpoca sello{.epoca = 4,
                   .gastado = 1u << 20,
                   .cabeza = lleno(0xCA),
                   .num_entradas = 9,
                   .ancla = lleno(0xA1),
                   .clave = lleno(0xC1),
                   .firma = {}};
  SuperBloque lleno_todo{.magia = {'T', 'O', 'L', 'V', 'E', 'X', 0, 1},
                         .formato = 12,
                         .generacion = std::numeric_limits<std::uint64_t>::max(),
                         .bloques = 4096,
                         .raiz = lleno(0x0A),
                         .manifiesto = lleno(0x0B),
                         .creado = 1'700'000'000,
                         .actualizado = 1'700'000'100,
                         .sello = sello};
  comprobar_ida_vuelta<SuperBloque>({
      {"all zero, leading bytes included", SuperBloque{}},
      {"every field and a seal", lleno_todo},
  });
  Bytes sello_cortado = bytes_de(lleno_todo);
  // The seal is encoded last, so dropping one byte cuts its signature while everything before it
  // stays whole.
  sello_cortado.pop_back();
  comprobar_rechazos<SuperBloque>({
      {"empty input", {}, "superbloque :: deserializacion fallida"},
      {"seal cut short", sello_cortado, "superbloque :: deserializacion fallida"},
  });
}

TEST(Configuracion, SixteenBitFieldAndRoundTrips) {
  Configuracion maximo{.version = 1, .puerto = 65535, .huella = {}};
  const Bytes bytes = bytes_de(maximo);
  // 1 byte of version, 3 of port and 20 of fingerprint. Port 0 needs a single byte, hence 22 for
  // the default value.
  EXPECT_EQ(bytes.size(), 24u);
  // 65535 is split into 7, 7 and 2 bits from the low end: 7F and 7F with the continuation bit,
  // then 03.
  EXPECT_EQ(Bytes(bytes.begin() + 1, bytes.begin() + 4), hex("FF FF 03"));
  EXPECT_EQ(bytes_de(Configuracion{}).size(), 22u);
  comprobar_ida_vuelta<Configuracion>({
      {"zero", Configuracion{}},
      {"largest port", maximo},
      {"two-byte port", Configuracion{.version = 1, .puerto = 200, .huella = {1, 2, 3}}},
  });
  Bytes tercero_malo = bytes;
  // 04 in the third byte sets bit 16, giving 81919, which does not fit in 16 bits.
  tercero_malo[3] = 0x04;
  comprobar_rechazos<Configuracion>({
      {"empty input", {}, "configuracion :: deserializacion fallida"},
      {"16-bit varint third byte 04", tercero_malo, "configuracion :: deserializacion fallida"},
      {"fingerprint cut short", Bytes(bytes.begin(), bytes.end() - 1), "configuracion :: deserializacion fallida"},
      {"version 2", unir({{0x02, 0x00}, repetido(20, 0)}), "configuracion :: version de format desconocida"},
  });
}

TEST(ManifiestoFirmado, AlwaysOneHundredTwentyEightBytes) {
  ManifiestoFirmado m{.manifiesto = lleno(1), .autor = lleno(2), .firma = {}};
  m.firma.fill(3);
  EXPECT_EQ(bytes_de(m).size(), ManifiestoFirmado::BYTES);
  comprobar_ida_vuelta<ManifiestoFirmado>({{"any bytes", m}, {"zeros", ManifiestoFirmado{}}});
  Bytes cualquiera(128);
  // Arbitrary bytes of the right length decode, so a successful read says nothing about whether
  // the signature is valid.
  for (std::size_t i = 0; i < cualquiera.size(); ++i) cualquiera[i] = static_cast<std::uint8_t>(i * 7);
  EXPECT_TRUE(ManifiestoFirmado::deserializar(cualquiera).has_value());
  comprobar_rechazos<ManifiestoFirmado>({
      {"empty input", {}, "manifiesto_firmado :: deserializacion fallida"},
      {"127 bytes", Bytes(127, 0xAB), "manifiesto_firmado :: deserializacion fallida"},
  });
}

TEST(ClaseServicio, NamesOnlySingleKnownBits) {
  struct Caso {
    std::uint32_t valor;
    std::optional<std::string_view> nombre;
  };
  // 1 is a single bit without a name, 768 is 256 | 512 and so two known bits, and 8192 is the bit
  // just above the last named one.
  for (const Caso& caso : std::initializer_list<Caso>{{0, std::nullopt},
                                                      {1, std::nullopt},
                                                      {768, std::nullopt},
                                                      {8192, std::nullopt},
                                                      {256, "dns"},
                                                      {512, "tls-certs"},
                                                      {1024, "random"},
                                                      {2048, "tz"},
                                                      {4096, "syslog"}}) {
    SCOPED_TRACE(caso.valor);
    EXPECT_EQ(nombre_de_clase_servicio(caso.valor), caso.nombre);
    if (caso.nombre) {
      // Named values must also map back to the same bit, so both directions have to change
      // together.
      EXPECT_EQ(clase_servicio_desde_nombre(*caso.nombre), caso.valor);
    }
  }
  // The lookup is exact: no case folding, no trimming and no prefix match, as "tls" is not
  // "tls-certs".
  for (std::string_view nombre : {"DNS", " dns", "dns ", "", "tls"}) EXPECT_EQ(clase_servicio_desde_nombre(nombre), std::nullopt);
}

}  // namespace
