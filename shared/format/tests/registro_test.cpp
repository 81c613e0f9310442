/*
 * Exercises the record layer with three small kinds defined here, so the checks do not depend on
 * real stored types. Values go through serializar into bytes and back through deserializar, and
 * failures are compared by their fixed text. Hand-built byte strings cover inputs the writer would
 * not produce, such as overflowing varints or a bad option byte. Reading works in stages: decode
 * the fields, compare the version, then run the kind's own check. The first stage to fail decides
 * the error.
 */
#include "format/registro.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using format::registro::Resultado;
using Bytes = std::vector<std::uint8_t>;

// Kinds shaped like the library's own: a versioned one with a write
// precondition and a read check, one versioned at 7, and an unversioned one.
struct Canal {
  std::uint32_t version = 1;
  std::string nombre;
  std::optional<std::uint64_t> limite;

  // Runs before encoding. size() counts bytes, not letters, and 64 is still accepted.
  Resultado<void> comprobar_escritura() const {
    if (nombre.size() > 64) return std::unexpected(clase.fallo<"nombre demasiado largo">());
    return {};
  }
  // Same limit as the write check, so a name that could be written is accepted again on reading.
  // The text differs, which lets a test tell which direction refused it.
  Resultado<void> comprobar_lectura() const {
    if (nombre.size() > 64) return std::unexpected(clase.fallo<"nombre excede el techo">());
    return {};
  }

  friend bool operator==(const Canal&, const Canal&) = default;
  // The hand-built inputs below rely on this order: version, name length, name bytes, option byte.
  COMPACT_FIELDS(version, nombre, limite)
  FORMAT_REGISTRO_VERSIONADO(Canal, "canal", 1)
};

// Declares no checks of its own, so reading it can fail only in decoding or on the version.
struct Manifiesto {
  std::uint32_t version = 7;
  std::vector<std::uint64_t> tamanos;
  friend bool operator==(const Manifiesto&, const Manifiesto&) = default;
  COMPACT_FIELDS(version, tamanos)
  FORMAT_REGISTRO_VERSIONADO(Manifiesto, "manifiesto", 7)
};

struct Objeto {
  std::array<std::uint8_t, 8> magia{};
  std::uint32_t sin_comprobar = 0;  // carried as it is, never checked
  Bytes carga;
  friend bool operator==(const Objeto&, const Objeto&) = default;
  COMPACT_FIELDS(magia, sin_comprobar, carga)
  FORMAT_REGISTRO(Objeto, "objeto")
};

// Uses EXPECT because ASSERT macros need a function returning void. A failed write is therefore
// recorded and the caller receives an empty buffer.
template <class T>
Bytes bytes_de(const T& valor) {
  auto bytes = valor.serializar();
  EXPECT_TRUE(bytes.has_value());
  return bytes.value_or(Bytes{});
}

TEST(Registro, FixedTextsNameTheKind) {
  EXPECT_EQ(Canal::clase.serializacion_fallida, "canal :: serializacion fallida");
  EXPECT_EQ(Canal::clase.deserializacion_fallida, "canal :: deserializacion fallida");
  EXPECT_EQ(Canal::clase.version_desconocida, "canal :: version de format desconocida");
  EXPECT_EQ(Manifiesto::clase.version_desconocida, "manifiesto :: version de format desconocida");
  EXPECT_EQ(Objeto::clase.deserializacion_fallida, "objeto :: deserializacion fallida");
  EXPECT_EQ(Canal::clase.fallo<"nombre excede el techo">(), "canal :: nombre excede el techo");
  // One text, one static object: two spellings of it compare equal.
  EXPECT_EQ(Canal::clase.fallo<"deserializacion fallida">().texto().data(),
            Canal::clase.deserializacion_fallida.texto().data());
  EXPECT_FALSE(Objeto::clase.versionada);
  EXPECT_TRUE(Manifiesto::clase.versionada);
}

// No field is filled from its default when the bytes run out, so even the unversioned kind refuses
// an empty input.
TEST(Registro, EmptyInputFailsToDecodeForEveryKind) {
  EXPECT_EQ(Canal::deserializar({}).error(), "canal :: deserializacion fallida");
  EXPECT_EQ(Manifiesto::deserializar({}).error(), "manifiesto :: deserializacion fallida");
  EXPECT_EQ(Objeto::deserializar({}).error(), "objeto :: deserializacion fallida");
}

TEST(Registro, RoundTripsAndIgnoresTrailingBytes) {
  const Canal canal{1, "partidas", 300};
  Bytes bytes = bytes_de(canal);
  EXPECT_EQ(bytes[0], 0x01);  // the version is the first field on the wire
  EXPECT_EQ(Canal::deserializar(bytes), canal);
  // Trailing bytes are ignored, so a successful read does not prove that the input was fully
  // consumed.
  bytes.insert(bytes.end(), {0xFF, 0xFF, 0x00});
  EXPECT_EQ(Canal::deserializar(bytes), canal);

  // 1 << 20 needs 21 bits and so three varint bytes, which puts a multi-byte element in the list.
  const Manifiesto manifiesto{7, {1, 1u << 20}};
  EXPECT_EQ(bytes_de(manifiesto)[0], 0x07);
  EXPECT_EQ(Manifiesto::deserializar(bytes_de(manifiesto)), manifiesto);

  const Objeto objeto{{1, 2, 3, 4, 5, 6, 7, 8}, 0xFFFF'FFFF, {9, 9}};
  EXPECT_EQ(Objeto::deserializar(bytes_de(objeto)), objeto);
}

TEST(Registro, WritingLeavesTheVersionAloneAndReadingRefusesAForeignOne) {
  // The writer stores whatever version the value holds. Only the reader compares it with the one
  // declared for the kind.
  const Canal canal{2, "x", std::nullopt};
  const Bytes bytes = bytes_de(canal);
  EXPECT_EQ(bytes[0], 0x02);
  EXPECT_EQ(Canal::deserializar(bytes).error(), "canal :: version de format desconocida");

  // The manifest reads 7 only, not 1.
  EXPECT_EQ(Manifiesto::deserializar(bytes_de(Manifiesto{1, {}})).error(),
            "manifiesto :: version de format desconocida");
}

// What fails, in which order: decoding, then the version, then the kind's checks.
struct CasoLectura {
  // Becomes the suffix of the generated test name, so it must be unique and made of letters,
  // digits and underscores.
  const char* nombre;
  Bytes bytes;
  std::string_view esperado;
};

class LecturaDeCanal : public testing::TestWithParam<CasoLectura> {};

TEST_P(LecturaDeCanal, FailsWithTheFirstFaultInOrder) {
  const auto leido = Canal::deserializar(GetParam().bytes);
  // Must stop the test here: error() may only be called on a result without a value.
  ASSERT_FALSE(leido.has_value());
  EXPECT_EQ(leido.error().texto(), GetParam().esperado);
}

// Writes the name length as a single byte, which is a valid varint only up to 127. With truncado
// the name must not be empty, since pop_back removes its last letter: (9, 5, true) gives 09 05 and
// four letters.
Bytes canal_crudo(std::uint8_t version, std::size_t largo_nombre, bool truncado = false) {
  Bytes out{version, static_cast<std::uint8_t>(largo_nombre)};
  out.insert(out.end(), largo_nombre, 'a');
  if (truncado) {
    out.pop_back();  // the name ends early, and the option byte is missing
  } else {
    out.push_back(0);
  }
  return out;
}

// The first two rows fix the order by holding two faults each: version 9 with a cut body reports
// decoding, while version 9 with a 65-byte name reports the version. In the overflow row the fifth
// byte 1F sets bit 32, one more than a 32-bit version holds; the two zeros after it would be a
// valid empty name and absent option, so the version is the only fault.
INSTANTIATE_TEST_SUITE_P(
    Registro, LecturaDeCanal,
    testing::Values(
        CasoLectura{"version_ajena_y_cuerpo_truncado", canal_crudo(9, 5, true), "canal :: deserializacion fallida"},
        CasoLectura{"version_ajena_y_nombre_largo", canal_crudo(9, 65), "canal :: version de format desconocida"},
        CasoLectura{"version_ajena", canal_crudo(0, 3), "canal :: version de format desconocida"},
        CasoLectura{"nombre_largo", canal_crudo(1, 65), "canal :: nombre excede el techo"},
        CasoLectura{"largo_mayor_que_lo_que_queda", Bytes{1, 0x7F, 'a'}, "canal :: deserializacion fallida"},
        CasoLectura{"version_varint_desbordado", Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x1F, 0, 0},
                    "canal :: deserializacion fallida"},
        CasoLectura{"opcion_invalida", Bytes{1, 1, 'a', 2}, "canal :: deserializacion fallida"},
        CasoLectura{"texto_no_utf8", Bytes{1, 1, 0xC3, 0}, "canal :: deserializacion fallida"}),
    [](const auto& info) { return std::string(info.param.nombre); });

TEST(Registro, WritePreconditionComesBeforeAnyByte) {
  // 65 is the first refused length and 64 the last accepted one, so an off-by-one in either check
  // shows up here.
  const Canal largo{1, std::string(65, 'n'), std::nullopt};
  EXPECT_EQ(largo.serializar().error(), "canal :: nombre demasiado largo");
  const Canal justo{1, std::string(64, 'n'), std::nullopt};
  EXPECT_EQ(Canal::deserializar(bytes_de(justo)), justo);
}

TEST(Registro, EveryPrefixOfARecordFailsToDecode) {
  // The elements take 1, 2, 5 and 10 varint bytes, so the 20-byte record is also cut in the middle
  // of numbers. The loop stops before the full length, which would decode.
  const Bytes bytes = bytes_de(Manifiesto{7, {1, 200, 1u << 30, ~0ull}});
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    const auto leido = Manifiesto::deserializar(std::span(bytes).first(n));
    ASSERT_FALSE(leido.has_value()) << n;
    EXPECT_EQ(leido.error(), Manifiesto::clase.deserializacion_fallida) << n;
  }
}

// A count far beyond the input is refused before anything is reserved.
TEST(Registro, AHugeCountIsRefusedWithoutAllocating) {
  // Eight FF bytes and 7F give the count 2^63 - 1, with a single byte left for elements. Reserving
  // that many would throw instead of returning the expected error.
  const Bytes bytes{7, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 1};
  EXPECT_EQ(Manifiesto::deserializar(bytes).error(), "manifiesto :: deserializacion fallida");
}

// Kinds that are not structs use a descriptor directly.
TEST(Registro, ADescriptorServesAListOfRecords) {
  using Celdas = format::registro::Clase<"celdas">;
  // The list has no version of its own. The empty input fails because even an empty list needs its
  // count.
  const std::vector<Objeto> lista{Objeto{{}, 1, {1}}, Objeto{{}, 2, {}}};
  const auto bytes = Celdas::serializar(lista);
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(Celdas::deserializar<std::vector<Objeto>>(*bytes), lista);
  EXPECT_EQ(Celdas::deserializar<std::vector<Objeto>>({}).error(), "celdas :: deserializacion fallida");
}

}  // namespace
