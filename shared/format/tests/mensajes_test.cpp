/*
 * Fixes the exact bytes of the messages built for signing, for key rotation and for key
 * revocation. Numbers in them take eight bytes, lowest byte first, unlike the varints of the
 * stored records, so a field's offset does not depend on the values before it. Each message is
 * compared stretch by stretch, because a signature over it stops verifying if any byte moves. The
 * capability message is the exception: it is a pair of fields, not bytes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "format/format.hpp"
#include "tramos.hpp"

namespace {

using namespace prueba;
using format::grafo::mensaje_a_firmar;
using format::grafo::mensaje_revocacion_clave;
using format::grafo::mensaje_rotacion_clave;

std::array<std::uint8_t, 32> lleno(std::uint8_t b) {
  std::array<std::uint8_t, 32> a;
  a.fill(b);
  return a;
}

// The expected tag comes from the library itself, so the tests below check where it stands, and
// the last test checks its width.
Bytes etiqueta_rotacion() {
  const auto e = format::etiquetas::ROTACION_CLAVE.bytes();
  return Bytes(e.begin(), e.end());
}
Bytes etiqueta_revocacion() {
  const auto e = format::etiquetas::REVOCACION_CLAVE.bytes();
  return Bytes(e.begin(), e.end());
}

TEST(MensajeAFirmar, PrefixNumberAndDigestAtTheirOffsets) {
  const auto digest = lleno(0xD1);
  // Eight different bytes make the order visible: 08, the lowest, comes first. With an empty
  // prefix the digest starts at 8.
  comprobar_tramos(mensaje_a_firmar({}, 0x0102030405060708, digest), {
                                                                         {0, hex("08 07 06 05 04 03 02 01")},
                                                                         {8, repetido(32, 0xD1)},
                                                                     });
  const Bytes prefijo = texto("abc");
  // The prefix is written without a length or separator, so three bytes of prefix move everything
  // after it by exactly three.
  comprobar_tramos(mensaje_a_firmar(prefijo, 1, digest), {
                                                             {0, texto("abc")},
                                                             {3, hex("01 00 00 00 00 00 00 00")},
                                                             {11, repetido(32, 0xD1)},
                                                         });
}

TEST(MensajeRotacion, NinetyOneBytesAtTheirOffsets) {
  const auto msg = mensaje_rotacion_clave(lleno(0xA0), lleno(0xB0), 1);
  ASSERT_EQ(msg.size(), format::grafo::MENSAJE_ROTACION_BYTES);
  // The 18-byte tag, the byte 01, two 32-byte keys and an eight-byte number add up to 18 + 1 + 64
  // + 8 = 91. UINT64_MAX below gives the same length, which a varint would not.
  comprobar_tramos(msg, {
                            {0, etiqueta_rotacion()},
                            {18, hex("01")},
                            {19, repetido(32, 0xA0)},
                            {51, repetido(32, 0xB0)},
                            {83, hex("01 00 00 00 00 00 00 00")},
                        });
  EXPECT_EQ(mensaje_rotacion_clave(lleno(0), lleno(0), UINT64_MAX).size(), 91u);
  EXPECT_NE(mensaje_rotacion_clave(lleno(0xB0), lleno(0xA0), 1), msg) << "swapping the keys must change it";
}

TEST(MensajeRevocacion, FiftyNineOrSixtySevenBytesAtTheirOffsets) {
  const auto ausente = mensaje_revocacion_clave(lleno(0xC0), 3, 0x0A0B, std::nullopt);
  // An absent optional number is the single byte 00 with no padding: 16 + 1 + 32 + 1 + 8 + 1 = 59.
  // A present one is 01 and eight bytes, 67 in all, even when it is zero.
  comprobar_tramos(ausente, {
                                {0, etiqueta_revocacion()},
                                {16, hex("01")},
                                {17, repetido(32, 0xC0)},
                                {49, hex("03")},
                                {50, hex("0b 0a 00 00 00 00 00 00")},
                                {58, hex("00")},
                            });
  const auto cero = mensaje_revocacion_clave(lleno(0xC0), 3, 0x0A0B, 0);
  comprobar_tramos(cero, {
                             {0, etiqueta_revocacion()},
                             {16, hex("01")},
                             {17, repetido(32, 0xC0)},
                             {49, hex("03")},
                             {50, hex("0b 0a 00 00 00 00 00 00")},
                             {58, hex("01")},
                             {59, repetido(8, 0)},
                         });
  // Cut to the same 59 bytes, the two messages still differ in the presence byte at 58, so the
  // shorter one is not a prefix of the longer.
  EXPECT_NE(Bytes(ausente.begin(), ausente.end()), Bytes(cero.begin(), cero.begin() + 59));
  const auto presente = mensaje_revocacion_clave(lleno(0), 0, 0, 0x1122334455667788);
  EXPECT_EQ(Bytes(presente.begin() + 59, presente.end()), hex("88 77 66 55 44 33 22 11"));
}

TEST(MensajeRevocacion, AnyReasonByteIsWrittenUnchanged) {
  // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would never
  // end. The reason sits at 16 + 1 + 32 = 49.
  for (int motivo = 0; motivo <= 255; ++motivo)
    EXPECT_EQ(mensaje_revocacion_clave(lleno(0), static_cast<std::uint8_t>(motivo), 0, std::nullopt)[49], motivo);
}

TEST(MensajeCapacidad, IsTheTwoFieldsOfAGrant) {
  const auto valor = format::grafo::mensaje_capacidad(lleno(0x11), 256);
  EXPECT_EQ(valor.capacidad, lleno(0x11));
  EXPECT_EQ(valor.valor, 256u);
}

TEST(Etiquetas, WidthsOfTheLifecycleTags) {
  // The rotation and revocation widths fix the offsets 18 and 16 used above, so a tag of another
  // length would shift every later field.
  EXPECT_EQ(format::etiquetas::CLAIM.ancho, 15u);
  EXPECT_EQ(format::etiquetas::RETRACTACION.ancho, 18u);
  EXPECT_EQ(format::etiquetas::ROTACION_CLAVE.ancho, 18u);
  EXPECT_EQ(format::etiquetas::REVOCACION_CLAVE.ancho, 16u);
}

}  // namespace
