/*
 * Fixes the byte layout of three signed records and the error text each gives for bad input.
 * Builders fill each field with its own byte value, so a swapped or shifted field shows up when
 * the encoding is compared stretch by stretch at given offsets. The same values then go through a
 * round trip, and damaged copies must be refused. For the overlay, the version is checked on
 * reading, after the whole input has decoded, and not on writing.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "format/format.hpp"
#include "tramos.hpp"

namespace {

using namespace prueba;
using namespace format::firma;

std::array<std::uint8_t, 32> lleno(std::uint8_t b) {
  std::array<std::uint8_t, 32> a;
  a.fill(b);
  return a;
}

Firma firma_llena(std::uint8_t b) {
  Firma f;
  f.fill(b);
  return f;
}

TEST(CuadernoFirmado, ExactlyOneHundredTwentyEightBytes) {
  const CuadernoFirmado cuaderno{.cuaderno = lleno(1), .autor = lleno(2), .firma = firma_llena(3)};
  const Bytes bytes = bytes_de(cuaderno);
  // The record is its three fields back to back, 32 + 32 + 64 = 128 bytes, with no version byte
  // and no lengths. A single missing byte therefore leaves the signature incomplete.
  comprobar_tramos(bytes, {{0, repetido(32, 1)}, {32, repetido(32, 2)}, {64, repetido(64, 3)}});
  comprobar_ida_vuelta<CuadernoFirmado>({{"filled", cuaderno}, {"zeros", CuadernoFirmado{}}});
  comprobar_rechazos<CuadernoFirmado>({
      {"empty input", {}, "cuaderno_firmado :: deserializacion fallida"},
      {"127 bytes", Bytes(bytes.begin(), bytes.end() - 1), "cuaderno_firmado :: deserializacion fallida"},
  });
}

// Co-signer i gets an identity filled with the byte i, so co-signatures can be told apart by
// position up to 256 of them, where the cast wraps.
RevocacionFirmada revocacion(std::uint8_t motivo, std::uint64_t numero, std::optional<std::uint64_t> opcional,
                             std::size_t cofirmas) {
  RevocacionFirmada r{.objetivo = lleno(0x7A), .motivo = motivo, .numero = numero, .numero_opcional = opcional,
                      .firmas = {}};
  for (std::size_t i = 0; i < cofirmas; ++i)
    r.firmas.push_back({.firmante = lleno(static_cast<std::uint8_t>(i)), .firma = firma_llena(0xF0)});
  return r;
}

TEST(OverlayRevocacion, Encoding) {
  EXPECT_EQ(bytes_de(OverlayRevocacion{}), hex("01 00"));
  const OverlayRevocacion una{.version = 1, .revocaciones = {revocacion(3, 1, std::nullopt, 0)}};
  // Offset 34 holds the reason 03, the number 01, 00 for the absent optional number and 00 for an
  // empty list of co-signatures.
  comprobar_tramos(bytes_de(una), {{0, hex("01 01")}, {2, repetido(32, 0x7A)}, {34, hex("03 01 00 00")}});
  // 300 shows the variable-length form: its low seven bits, 44, with the continuation bit set give
  // ac, and the remaining 2 follows. The reason 255 stays a single raw ff. The optional zero is
  // written as 01 00, a presence byte and then the value, so it differs from an absent one.
  const OverlayRevocacion cofirmada{.version = 1, .revocaciones = {revocacion(255, 300, 0, 1)}};
  comprobar_tramos(bytes_de(cofirmada), {{0, hex("01 01")},
                                         {2, repetido(32, 0x7A)},
                                         {34, hex("ff ac 02 01 00 01")},
                                         {40, repetido(32, 0)},
                                         {72, repetido(64, 0xF0)}});
}

TEST(OverlayRevocacion, RoundTrips) {
  comprobar_ida_vuelta<OverlayRevocacion>({
      {"empty", OverlayRevocacion{}},
      {"absent and zero optional numbers differ, duplicates kept",
       OverlayRevocacion{.version = 1,
                         .revocaciones = {revocacion(0, 0, std::nullopt, 2), revocacion(0, 0, 0, 2),
                                          revocacion(0, 0, 0, 2)}}},
  });
}

TEST(OverlayRevocacion, ReadingFailures) {
  const Bytes una = bytes_de(OverlayRevocacion{.version = 1, .revocaciones = {revocacion(3, 1, 5, 1)}});
  Bytes opcion_mala = una;
  opcion_mala[36] = 0x02;  // the option byte after reason 03 and number 01
  // Damaged bodies that also carry version 2 must still report a decoding failure. The version
  // error appears when the rest decodes well, as with 02 00.
  Bytes opcion_mala_v2 = opcion_mala;
  opcion_mala_v2[0] = 0x02;
  // The dropped byte is the last of the co-signature's 64, since the list of co-signatures ends
  // the encoding.
  const Bytes cofirma_corta(una.begin(), una.end() - 1);
  Bytes cofirma_corta_v2 = cofirma_corta;
  cofirma_corta_v2[0] = 0x02;
  comprobar_rechazos<OverlayRevocacion>({
      {"empty input", {}, "overlay_revocacion :: deserializacion fallida"},
      {"option byte 2", opcion_mala, "overlay_revocacion :: deserializacion fallida"},
      {"option byte 2, version 2", opcion_mala_v2, "overlay_revocacion :: deserializacion fallida"},
      {"co-signature cut short", cofirma_corta, "overlay_revocacion :: deserializacion fallida"},
      {"co-signature cut short, version 2", cofirma_corta_v2, "overlay_revocacion :: deserializacion fallida"},
      {"version 2", hex("02 00"), "overlay_revocacion :: version de format desconocida"},
  });
  // Writing does not check the version, so a caller can produce bytes that this same reader
  // refuses.
  EXPECT_EQ(bytes_de(OverlayRevocacion{.version = 2, .revocaciones = {}}), hex("02 00"));
}

TEST(ConcesionCapacidad, EncodingAndRoundTrips) {
  const auto capacidad = format::grafo::mensaje_capacidad(lleno(0x11), 256);
  const ConcesionCapacidad concesion{.capacidad = capacidad, .titular = lleno(0x22), .firma = firma_llena(0x33)};
  // 256 becomes 80 02: seven zero bits with the continuation bit, then 2, worth 2 * 128. It takes
  // two bytes, so the holder starts at 34 and the signature at 66.
  comprobar_tramos(bytes_de(concesion),
                   {{0, repetido(32, 0x11)}, {32, hex("80 02")}, {34, repetido(32, 0x22)}, {66, repetido(64, 0x33)}});
  comprobar_ida_vuelta<ConcesionCapacidad>({
      {"value 256", concesion},
      {"largest value", ConcesionCapacidad{.capacidad = format::grafo::mensaje_capacidad(lleno(0), UINT32_MAX),
                                           .titular = {}, .firma = {}}},
  });
  // Four varint bytes carry 28 bits, which leaves 4 bits for the fifth, so 0f is its highest value
  // and 10 would need a 33rd bit. The 96 zeros after it supply a complete holder and signature, so
  // the number alone causes the failure.
  comprobar_rechazos<ConcesionCapacidad>({
      {"empty input", {}, "concesion_capacidad :: deserializacion fallida"},
      {"32-bit varint fifth byte 16", unir({repetido(32, 0), hex("ff ff ff ff 10"), repetido(96, 0)}),
       "concesion_capacidad :: deserializacion fallida"},
      {"signature cut short", unir({repetido(32, 0), hex("00"), repetido(95, 0)}),
       "concesion_capacidad :: deserializacion fallida"},
  });
}

}  // namespace
