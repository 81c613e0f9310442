/*
 * Checks the two header writers against literal bytes. Both put their numbers big-endian, return
 * the count of bytes written, and on a short destination return nothing and leave it as it was.
 * Filling the buffers with 0xEE beforehand makes stray writes visible.
 */
#include <gtest/gtest.h>

#include <array>

#include "bytes_prueba.hpp"
#include "format/cable/cabeceras.hpp"

namespace {

using format::prueba::Bytes;
using format::prueba::hex;

TEST(CabeceraCable, WritesMagicKindAndBigEndianLength) {
  struct Caso {
    std::uint8_t tipo;
    std::uint64_t longitud;
    Bytes esperado;
  };
  // The length takes eight bytes even when small: 300 is 0x012C, so six zeros come before 01 2C.
  // The extreme value shows that the full 64-bit range is carried.
  const Caso casos[] = {
      {9, 300, hex("41 53 00 09 00 00 00 00 00 00 01 2C")},
      {0, 0, hex("41 53 00 00 00 00 00 00 00 00 00 00")},
      {255, 0xFFFF'FFFF'FFFF'FFFF, hex("41 53 00 FF FF FF FF FF FF FF FF FF")},
      {1, 0x0102'0304'0506'0708, hex("41 53 00 01 01 02 03 04 05 06 07 08")},
  };
  for (const auto& c : casos) {
    Bytes destino(14, 0xEE);
    ASSERT_EQ(format::cable::escribir_cabecera_cable(destino, c.tipo, c.longitud), 12u);
    EXPECT_EQ(Bytes(destino.begin(), destino.begin() + 12), c.esperado);
    EXPECT_EQ(destino[12], 0xEE) << "only the first 12 bytes are touched";
    EXPECT_EQ(destino[13], 0xEE);
  }
}

TEST(CabeceraCable, ShortDestinationIsLeftUntouched) {
  // Eleven bytes are one short of the header, the nearest size that must be refused.
  Bytes destino(11, 0xEE);
  EXPECT_EQ(format::cable::escribir_cabecera_cable(destino, 9, 300), std::nullopt);
  EXPECT_EQ(destino, Bytes(11, 0xEE));
  EXPECT_EQ(format::cable::escribir_cabecera_cable({}, 9, 300), std::nullopt);
}

TEST(CabeceraPuente, WritesEveryFieldBigEndianUnchecked) {
  struct Caso {
    std::uint8_t tipo;
    std::uint64_t id;
    std::uint16_t indice, total;
    Bytes esperado;
  };
  const Caso casos[] = {
      {1, 7, 2, 3, hex("50 52 00 01 00 00 00 00 00 00 00 07 00 02 00 03")},
      // Values the reassembler would refuse are still written as given.
      {200, 0x1122'3344'5566'7788, 0xABCD, 0, hex("50 52 00 C8 11 22 33 44 55 66 77 88 AB CD 00 00")},
  };
  // The sixteen bytes are two of magic, two of kind, eight of id and two each for index and total;
  // the seventeenth is a guard.
  for (const auto& c : casos) {
    Bytes destino(17, 0xEE);
    ASSERT_EQ(format::cable::escribir_cabecera_puente(destino, c.tipo, c.id, c.indice, c.total), 16u);
    EXPECT_EQ(Bytes(destino.begin(), destino.begin() + 16), c.esperado);
    EXPECT_EQ(destino[16], 0xEE);
  }
  Bytes corto(15, 0xEE);
  EXPECT_EQ(format::cable::escribir_cabecera_puente(corto, 1, 7, 2, 3), std::nullopt);
  EXPECT_EQ(corto, Bytes(15, 0xEE));
}

}  // namespace
