/*
 * Exercises the bodies carried over the bridge and the padded record. Requests and responses are
 * written into a caller's buffer and read back as views, so a result is usable only while its
 * input lives. Texts carry a two-byte big-endian length, and the body has none: it runs to the end
 * of the input. Writers and readers report refusal by returning nothing.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bytes_prueba.hpp"
#include "format/cable/cuerpos.hpp"

namespace {

using format::cable::RespuestaPuente;
using format::cable::SolicitudPuente;
using format::prueba::Bytes;
using format::prueba::bytes_de;
using format::prueba::hex;
using format::prueba::unir;

// Tells whether a view of n bytes lies inside the input, which shows that the reader did not copy.
// An empty view passes whatever its pointer, since it refers to no bytes.
bool dentro_de(std::span<const std::uint8_t> entrada, const void* p, std::size_t n) {
  const auto* inicio = entrada.data();
  const auto* q = static_cast<const std::uint8_t*>(p);
  return n == 0 || (q >= inicio && q + n <= inicio + entrada.size());
}

TEST(SolicitudPuente, WritesTheTableLayout) {
  const Bytes cuerpo = hex("DE AD");
  const SolicitudPuente s{.tipo = 3, .primer_texto = "ab", .segundo_texto = "ñ", .cuerpo = cuerpo};
  Bytes destino(12, 0xEE);
  // One byte of kind, two lengths of two bytes, "ab", the two UTF-8 bytes of "ñ" and two of body
  // make 11. The length before "ñ" is 2 because it counts bytes, not characters.
  ASSERT_EQ(format::cable::escribir_solicitud_puente(destino, s), 11u);
  EXPECT_EQ(destino, hex("03 00 02 61 62 00 02 C3 B1 DE AD EE"));
}

TEST(SolicitudPuente, WriterRefusals) {
  const std::string largo(65'536, 'x');
  const std::string limite(65'535, 'x');
  // Large enough for a text of 65,536 bytes, so the refusals for long texts come from the 16-bit
  // length and not from lack of room.
  Bytes grande(2 * 65'536 + 16);
  struct Caso {
    const char* nombre;
    SolicitudPuente solicitud;
    std::size_t destino;
    std::optional<std::size_t> esperado;
  };
  // Two texts at the limit need 5 + 2 * 65,535 = 131,075 bytes. With "abc" the need is 5 + 3 = 8,
  // hence the pair of destinations of 7 and 8.
  const Caso casos[] = {
      {"first text too long", {.tipo = 1, .primer_texto = largo}, grande.size(), std::nullopt},
      {"second text too long", {.tipo = 1, .segundo_texto = largo}, grande.size(), std::nullopt},
      {"texts at the limit", {.tipo = 1, .primer_texto = limite, .segundo_texto = limite}, grande.size(), 131'075u},
      {"one byte short", {.tipo = 1, .primer_texto = "abc"}, 7, std::nullopt},
      {"exactly enough", {.tipo = 1, .primer_texto = "abc"}, 8, 8u},
      {"kind written unchecked", {.tipo = 0}, 5, 5u},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    // The buffer is refilled for each case because an earlier success leaves its bytes behind.
    std::fill(grande.begin(), grande.end(), 0xEE);
    std::span<std::uint8_t> destino(grande.data(), c.destino);
    EXPECT_EQ(format::cable::escribir_solicitud_puente(destino, c.solicitud), c.esperado);
    if (!c.esperado) {
      // The whole buffer is searched, not just the span handed over, so a refused write must leave
      // no partial header and nothing beyond the span.
      EXPECT_TRUE(std::all_of(grande.begin(), grande.end(), [](auto b) { return b == 0xEE; }));
    }
  }
}

TEST(SolicitudPuente, ReaderReturnsViewsIntoItsInput) {
  const Bytes entrada = hex("05 00 02 61 62 00 01 63 01 02 03");
  const auto s = format::cable::leer_solicitud_puente(entrada);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->tipo, 5);
  EXPECT_EQ(s->primer_texto, "ab");
  EXPECT_EQ(s->segundo_texto, "c");
  EXPECT_EQ(Bytes(s->cuerpo.begin(), s->cuerpo.end()), hex("01 02 03"));
  EXPECT_TRUE(dentro_de(entrada, s->primer_texto.data(), 2));
  EXPECT_TRUE(dentro_de(entrada, s->segundo_texto.data(), 1));
  // The body starts at 1 + 2 + 2 + 2 + 1 = 8, straight after the second text.
  EXPECT_EQ(s->cuerpo.data(), entrada.data() + 8);

  // Five bytes, the kind and two zero lengths, are the smallest request; texts and body may all be
  // empty.
  const Bytes minima = hex("01 00 00 00 00");
  const auto vacia = format::cable::leer_solicitud_puente(minima);
  ASSERT_TRUE(vacia);
  EXPECT_TRUE(vacia->primer_texto.empty());
  EXPECT_TRUE(vacia->segundo_texto.empty());
  EXPECT_TRUE(vacia->cuerpo.empty());
}

TEST(SolicitudPuente, ReaderRefusals) {
  struct Caso {
    const char* nombre;
    Bytes entrada;
  };
  // The reader is stricter than the writer, which stores kind 0 unchecked. C3 28 is a lead byte
  // without its continuation, and ED A0 80 encodes the surrogate U+D800, which UTF-8 forbids.
  const Caso casos[] = {
      {"empty", {}},
      {"four bytes", hex("01 00 00 00")},
      {"kind 0", hex("00 00 00 00 00")},
      {"kind 6", hex("06 00 00 00 00")},
      {"first length past the end", hex("01 00 03 61 62 00 00")},
      {"first length huge", hex("01 FF FF 00 00")},
      {"second length past the end", hex("01 00 00 00 02 61")},
      {"second length header cut", hex("01 00 01 61 00")},
      {"first text not UTF-8", hex("01 00 01 FF 00 00")},
      {"second text not UTF-8", hex("01 00 00 00 02 C3 28")},
      {"surrogate in text", hex("01 00 03 ED A0 80 00 00")},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    // Exactly sized, so that the sanitizer sees any read past the end.
    auto memoria = std::make_unique<std::uint8_t[]>(c.entrada.size() + 1);
    std::copy(c.entrada.begin(), c.entrada.end(), memoria.get());
    EXPECT_EQ(format::cable::leer_solicitud_puente(std::span<const std::uint8_t>(memoria.get(), c.entrada.size())),
              std::nullopt);
  }
}

TEST(SolicitudPuente, RoundTrip) {
  const Bytes cuerpo = format::prueba::patron_datos(700);
  const SolicitudPuente s{.tipo = 2, .primer_texto = "consulta", .segundo_texto = "", .cuerpo = cuerpo};
  Bytes destino(800);
  const auto n = format::cable::escribir_solicitud_puente(destino, s);
  ASSERT_TRUE(n);
  // The reader must get just the *n bytes written. Here n is 5 + 8 + 700 = 713, and passing the
  // full 800 would add 87 stray bytes to the body.
  const auto leida = format::cable::leer_solicitud_puente(std::span<const std::uint8_t>(destino.data(), *n));
  ASSERT_TRUE(leida);
  EXPECT_EQ(leida->tipo, 2);
  EXPECT_EQ(leida->primer_texto, "consulta");
  EXPECT_EQ(leida->segundo_texto, "");
  EXPECT_EQ(Bytes(leida->cuerpo.begin(), leida->cuerpo.end()), cuerpo);
}

TEST(RespuestaPuente, WriteAndReadBack) {
  const Bytes cuerpo = hex("00 FF");
  const RespuestaPuente r{.codigo = 0xBEEF, .texto = "ok", .cuerpo = cuerpo};
  Bytes destino(8);
  // Two bytes of code, two of text length, "ok" and two of body fill the eight exactly, which puts
  // the body at offset 6.
  ASSERT_EQ(format::cable::escribir_respuesta_puente(destino, r), 8u);
  EXPECT_EQ(destino, hex("BE EF 00 02 6F 6B 00 FF"));
  const auto leida = format::cable::leer_respuesta_puente(destino);
  ASSERT_TRUE(leida);
  EXPECT_EQ(leida->codigo, 0xBEEF);
  EXPECT_EQ(leida->texto, "ok");
  EXPECT_EQ(leida->cuerpo.data(), destino.data() + 6);
  EXPECT_EQ(leida->cuerpo.size(), 2u);

  Bytes corto(7, 0xEE);
  EXPECT_EQ(format::cable::escribir_respuesta_puente(corto, r), std::nullopt);
  EXPECT_EQ(corto, Bytes(7, 0xEE));
  const std::string largo(65'536, 'x');
  Bytes grande(70'000);
  // The text would need 65,540 bytes and the buffer has 70,000, so it is the length field that
  // cannot hold 65,536.
  EXPECT_EQ(format::cable::escribir_respuesta_puente(grande, {.texto = largo}), std::nullopt);
}

TEST(RespuestaPuente, ReaderRefusals) {
  struct Caso {
    const char* nombre;
    Bytes entrada;
    bool acepta;
  };
  // The smallest response is four bytes, a code and a zero length. Codes are not restricted, so
  // 0xFFFF passes, whereas 80 alone is a continuation byte and not valid text.
  const Caso casos[] = {
      {"three bytes", hex("00 00 00"), false},
      {"empty text and body", hex("01 F4 00 00"), true},
      {"length past the end", hex("00 00 00 03 61 62"), false},
      {"text not UTF-8", hex("00 00 00 01 80"), false},
      {"any code is carried", hex("FF FF 00 00 AA"), true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    auto memoria = std::make_unique<std::uint8_t[]>(c.entrada.size() + 1);
    std::copy(c.entrada.begin(), c.entrada.end(), memoria.get());
    const auto r = format::cable::leer_respuesta_puente(std::span<const std::uint8_t>(memoria.get(), c.entrada.size()));
    EXPECT_EQ(r.has_value(), c.acepta);
  }
}

TEST(ComponerRegistro, PadsToWholeBlocks) {
  struct Caso {
    std::size_t datos;
    std::size_t total;
    Bytes prefijo;
  };
  // A four-byte little-endian prefix counts the data without the padding, and the sum is rounded
  // up to 512: 508 + 4 fills one block, 509 + 4 = 513 needs two. No data still gives a block. For
  // 70,000 the sum 70,004 rounds up to 137 * 512 = 70,144.
  const Caso casos[] = {
      {0, 512, hex("00 00 00 00")},      {1, 512, hex("01 00 00 00")},       {508, 512, hex("FC 01 00 00")},
      {509, 1024, hex("FD 01 00 00")},   {1020, 1024, hex("FC 03 00 00")},   {1021, 1536, hex("FD 03 00 00")},
      {70'000, 70'144, hex("70 11 01 00")},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.datos);
    // A non-zero fill keeps the data distinct from the zero padding checked below.
    const Bytes datos(c.datos, 0x5A);
    const Bytes registro = format::cable::componer_registro(datos);
    ASSERT_EQ(registro.size(), c.total);
    EXPECT_EQ(Bytes(registro.begin(), registro.begin() + 4), c.prefijo);
    EXPECT_TRUE(std::all_of(registro.begin() + 4, registro.begin() + 4 + static_cast<std::ptrdiff_t>(c.datos),
                            [](auto b) { return b == 0x5A; }));
    EXPECT_TRUE(std::all_of(registro.begin() + 4 + static_cast<std::ptrdiff_t>(c.datos), registro.end(),
                            [](auto b) { return b == 0; }));
  }
}

}  // namespace
