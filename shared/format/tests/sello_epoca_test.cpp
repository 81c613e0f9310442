/*
 * Fixes two separate byte forms of SelloEpoca: the fixed-width message, whose hash is the seal's
 * digest, and the compact encoding used for storage. The message is 139 bytes long and leaves out
 * firma, while the compact form includes it and varies in length with its integers. Changing
 * either layout would break agreement with bytes already signed or stored.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "format/format.hpp"

namespace {

using format::tipos::SelloEpoca;

// Each array gets a different fill byte, so two swapped fields cannot go unnoticed.
SelloEpoca sello_de_muestra() {
  SelloEpoca s;
  s.epoca = 3;
  s.gastado = 1234;
  s.cabeza.fill(0xCA);
  s.num_entradas = 17;
  s.ancla.fill(0xA1);
  s.clave.fill(0xC1);
  s.firma.fill(0xF1);
  return s;
}

TEST(SelloEpoca, AllZeroSealGivesTagVersionAndZeros) {
  const auto mensaje = SelloEpoca{}.mensaje();
  // 17 bytes of tag, 2 of version, three 8-byte integers and three 32-byte arrays: 17 + 2 + 24 +
  // 96 = 139.
  ASSERT_EQ(mensaje.size(), 139u);
  const auto etiqueta = format::etiquetas::SELLO_EPOCA.bytes();
  EXPECT_TRUE(std::equal(etiqueta.begin(), etiqueta.end(), mensaje.begin()));
  EXPECT_EQ(mensaje[17], 0x01);
  EXPECT_EQ(mensaje[18], 0x00);
  EXPECT_TRUE(std::all_of(mensaje.begin() + 19, mensaje.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST(SelloEpoca, FieldsSitAtTheirOffsetsLittleEndian) {
  SelloEpoca s = sello_de_muestra();
  s.epoca = 1;
  s.gastado = 256;
  // Eight different bytes reveal any wrong byte order; 256 above does the same for gastado, as 00
  // 01.
  s.num_entradas = 0x0102030405060708;
  const auto m = s.mensaje();
  EXPECT_EQ(std::vector<std::uint8_t>(m.begin() + 19, m.begin() + 27),
            (std::vector<std::uint8_t>{1, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(std::vector<std::uint8_t>(m.begin() + 27, m.begin() + 35),
            (std::vector<std::uint8_t>{0, 1, 0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(std::all_of(m.begin() + 35, m.begin() + 67, [](std::uint8_t b) { return b == 0xCA; }));
  EXPECT_EQ(std::vector<std::uint8_t>(m.begin() + 67, m.begin() + 75),
            (std::vector<std::uint8_t>{8, 7, 6, 5, 4, 3, 2, 1}));
  EXPECT_TRUE(std::all_of(m.begin() + 75, m.begin() + 107, [](std::uint8_t b) { return b == 0xA1; }));
  EXPECT_TRUE(std::all_of(m.begin() + 107, m.end(), [](std::uint8_t b) { return b == 0xC1; }));
}

TEST(SelloEpoca, SignatureIsOutsideMessageAndDigest) {
  const SelloEpoca a = sello_de_muestra();
  SelloEpoca b = a;
  // One flipped bit in firma must leave the message as it was, because a signature cannot cover
  // itself.
  b.firma[0] ^= 1;
  EXPECT_EQ(a.mensaje(), b.mensaje());
  EXPECT_EQ(a.hash(), b.hash());
  EXPECT_EQ(a.hash(), format::cable::hash(a.mensaje()));
}

// Every field but firma moves the digest.
TEST(SelloEpoca, EveryUnsignedFieldChangesTheDigest) {
  const SelloEpoca base = sello_de_muestra();
  const std::vector<void (*)(SelloEpoca&)> cambios{
      [](SelloEpoca& s) { s.epoca += 1; },       [](SelloEpoca& s) { s.gastado += 1; },
      [](SelloEpoca& s) { s.cabeza[31] ^= 1; },  [](SelloEpoca& s) { s.num_entradas += 1; },
      [](SelloEpoca& s) { s.ancla[0] ^= 0x80; }, [](SelloEpoca& s) { s.clave[16] ^= 4; },
  };
  for (std::size_t i = 0; i < cambios.size(); ++i) {
    // Starts from a fresh copy, so each change is judged alone and two changes cannot cancel out.
    SelloEpoca s = base;
    cambios[i](s);
    EXPECT_NE(s.hash(), base.hash()) << "cambio " << i;
  }
}

TEST(SelloEpoca, EncodingIsVarintsAndRawArrays) {
  const SelloEpoca pequeno = sello_de_muestra();
  const auto bytes = plat::compact::to_bytes(pequeno);
  EXPECT_EQ(bytes.size(), 164u);  // 1234 takes two varint bytes: 1 + 2 + 32 + 1 + 32 + 32 + 64
  SelloEpoca chico = pequeno;
  // 127 is the largest value that fits one varint byte, so the encoding shrinks by one.
  chico.gastado = 127;
  EXPECT_EQ(plat::compact::to_bytes(chico).size(), 163u);

  SelloEpoca grande = pequeno;
  // The largest 64-bit value takes ten varint bytes: 3 * 10 for the integers plus 160 for the
  // arrays gives 190.
  grande.epoca = grande.gastado = grande.num_entradas = std::numeric_limits<std::uint64_t>::max();
  const auto bytes_grande = plat::compact::to_bytes(grande);
  EXPECT_EQ(bytes_grande.size(), 190u);
  EXPECT_EQ(plat::compact::from_bytes<SelloEpoca>(bytes_grande), grande);

  // Bytes from outside: every cut-off encoding is refused.
  for (std::size_t n = 0; n < bytes_grande.size(); ++n)
    EXPECT_FALSE(plat::compact::from_bytes<SelloEpoca>(std::span(bytes_grande).first(n)).has_value()) << n;
}

}  // namespace
