/*
 * Fixes the byte form of assistant messages in both directions. Known messages are encoded,
 * compared with literal bytes and decoded again; unusual floats are followed bit by bit; malformed
 * inputs must each give a particular codec error. In these bytes a variant starts with its index,
 * integers are varints, texts and lists carry a count, and floats are four little-endian bytes.
 */
#include <gtest/gtest.h>

#include <bit>
#include <limits>

#include "bytes_prueba.hpp"
#include "format/cable/asistente.hpp"

namespace {

using namespace format::cable;
using format::prueba::Bytes;
using format::prueba::hex;

std::array<std::uint8_t, 32> lleno(std::uint8_t b) {
  std::array<std::uint8_t, 32> out;
  out.fill(b);
  return out;
}

TEST(MensajeAsistente, KnownEncodings) {
  struct Caso {
    const char* nombre;
    MensajeAsistente mensaje;
    Bytes esperado;
  };
  // Worked through, 300 becomes AC 02: the low seven bits 0x2C with the continuation bit set, then
  // 300 >> 7 = 2. The last case reads as index 0, id 3, "hola", a list of two texts, a present
  // 32-byte value and an absent one.
  const Caso casos[] = {
      {"error", {Error{.id = 5, .mensaje = "x"}}, hex("02 05 01 78")},
      {"empty query", {Consulta{}}, hex("00 00 00 00 00 00")},
      {"proposal, note, 1.0", {Propuesta{.id = 0, .accion = Notar{}, .motivo = "", .confianza = 1.0F}},
       hex("01 00 03 00 00 00 00 80 3F")},
      {"proposal, launch app 300", {Propuesta{.id = 1, .accion = LanzarApp{300}, .motivo = "y", .confianza = -0.0F}},
       hex("01 01 00 AC 02 01 79 00 00 00 80")},
      {"proposal, configuration", {Propuesta{.id = 2, .accion = CambiarConfiguracion{lleno(0xAB)}, .confianza = 0.5F}},
       format::prueba::unir({hex("01 02 01"), Bytes(32, 0xAB), hex("00 00 00 00 3F")})},
      {"proposal, install", {Propuesta{.id = 128, .accion = InstalarApp{lleno(1)}}},
       format::prueba::unir({hex("01 80 01 02"), Bytes(32, 1), hex("00 00 00 00 00")})},
      {"query with context", {Consulta{.id = 3, .texto = "hola", .contexto = {{"a", ""}, lleno(7), std::nullopt}}},
       format::prueba::unir({hex("00 03 04 68 6F 6C 61 02 01 61 00 01"), Bytes(32, 7), hex("00")})},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    const auto bytes = c.mensaje.serializar();
    ASSERT_TRUE(bytes);
    // Comparing bytes also guards the sign of -0.0F, which the equality after decoding cannot see
    // because -0.0 equals 0.0.
    EXPECT_EQ(*bytes, c.esperado);
    const auto leido = MensajeAsistente::deserializar(*bytes);
    ASSERT_TRUE(leido);
    EXPECT_EQ(*leido, c.mensaje);
    // Extra bytes after the message are ignored.
    Bytes con_cola = *bytes;
    con_cola.push_back(0x99);
    EXPECT_EQ(MensajeAsistente::deserializar(con_cola), c.mensaje);
  }
}

TEST(MensajeAsistente, FloatTravelsByItsBits) {
  const float nan_con_carga = std::bit_cast<float>(std::uint32_t{0x7FC0'1234});
  for (float f : {nan_con_carga, std::numeric_limits<float>::infinity(), -0.0F, std::numeric_limits<float>::denorm_min()}) {
    const MensajeAsistente m{Propuesta{.id = 9, .accion = LanzarApp{1}, .confianza = f}};
    const auto leido = MensajeAsistente::deserializar(m.serializar().value());
    ASSERT_TRUE(leido);
    // Bits are compared because a NaN is unequal even to itself, and a value comparison would miss
    // a lost zero sign.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(std::get<Propuesta>(leido->contenido).confianza), std::bit_cast<std::uint32_t>(f));
  }
}

TEST(MensajeAsistente, DecodingFailures) {
  using plat::compact::Error;
  struct Caso {
    const char* nombre;
    Bytes entrada;
    // The using declaration above makes Error the codec's enumeration here, hiding the message
    // type of the same name.
    Error esperado;
  };
  // Nine varint bytes carry 63 bits, so the tenth may add one bit and 7F overflows. FF FF 03
  // announces 65,535 list items with no input behind it, which must end as Truncated.
  const Caso casos[] = {
      {"empty", {}, Error::Truncated},
      {"index 3", hex("03 00"), Error::InvalidVariant},
      {"action index 4", hex("01 00 04 00 00 00 00 00 00"), Error::InvalidVariant},
      {"proposal cut inside its float", hex("01 00 03 00 00 00 00 80"), Error::Truncated},
      {"proposal without float", hex("01 00 03 00 00"), Error::Truncated},
      {"option tag 2", hex("00 00 00 00 02 00"), Error::InvalidOption},
      {"text not UTF-8", hex("02 05 01 FF"), Error::InvalidUtf8},
      {"id varint too long", hex("02 FF FF FF FF FF FF FF FF FF 7F 00"), Error::VarintOverflow},
      {"list count beyond the input", hex("00 00 00 FF FF 03"), Error::Truncated},
      {"32-byte value cut", format::prueba::unir({hex("01 00 01"), Bytes(31, 0)}), Error::Truncated},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    const auto leido = MensajeAsistente::deserializar(c.entrada);
    ASSERT_FALSE(leido);
    EXPECT_EQ(leido.error(), c.esperado);
  }
}

}  // namespace
