/*
 * Fixes how trees, conflict values and cells are encoded, and when building or reading them fails.
 * The objeto_ functions return the encoded bytes together with the hashes they refer to, and the
 * tests compare both. objeto_arbol sorts its entries and objeto_conflicto refuses a broken
 * invariant, whereas plain serialization writes what it is given. Reading decodes the whole input
 * first, then checks the version, and for conflicts the invariant last.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "format/format.hpp"
#include "tramos.hpp"

namespace {

using namespace prueba;
using namespace format::grafo;
using format::cable::Hash;

Hash lleno(std::uint8_t b) {
  Hash a;
  a.fill(b);
  return a;
}

// The digest byte fills the whole hash, so a list of references shows directly which entry went
// where.
EntradaArbol entrada(std::string nombre, std::uint8_t digest, ModoEntrada modo = ModoEntrada::Archivo) {
  return EntradaArbol{.nombre = std::move(nombre), .modo = modo, .hash = lleno(digest)};
}

// Takes the names from the encoded bytes, and reading does not sort, so the order compared is the
// one really stored.
std::vector<std::string> nombres_de(const Bytes& datos) {
  auto arbol = Arbol::deserializar(datos);
  EXPECT_TRUE(arbol.has_value());
  std::vector<std::string> out;
  for (const auto& e : arbol->entradas) out.push_back(e.nombre);
  return out;
}

TEST(ObjetoArbol, EmptyTree) {
  auto objeto = objeto_arbol({});
  ASSERT_TRUE(objeto.has_value());
  EXPECT_EQ(objeto->datos, hex("01 00"));
  EXPECT_TRUE(objeto->referencias.empty());
}

TEST(ObjetoArbol, SortsStablyByUnsignedBytes) {
  struct Caso {
    const char* caso;
    std::vector<EntradaArbol> entradas;
    std::vector<std::string> orden;
    std::vector<Hash> referencias;
  };
  // References follow the sorted entries, not the input. In the second case the duplicates hold
  // digests 5 and 4 and must stay that way round, which an unstable sort or one that also compared
  // hashes could break. "ñ" starts with 0xC3 in UTF-8; compared as a signed char it would be
  // negative and land before "z", giving a different object for the same tree.
  const std::vector<Caso> casos{
      {"prefix first", {entrada("b", 1), entrada("a", 2), entrada("ab", 3)}, {"a", "ab", "b"}, {lleno(2), lleno(3), lleno(1)}},
      {"equal names keep their order",
       {entrada("x", 9), entrada("dup", 5), entrada("dup", 4)},
       {"dup", "dup", "x"},
       {lleno(5), lleno(4), lleno(9)}},
      {"bytes above 0x7F sort after ASCII", {entrada("ñ", 1), entrada("z", 2)}, {"z", "ñ"}, {lleno(2), lleno(1)}},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.caso);
    auto objeto = objeto_arbol(caso.entradas);
    ASSERT_TRUE(objeto.has_value());
    EXPECT_EQ(nombres_de(objeto->datos), caso.orden);
    EXPECT_EQ(objeto->referencias, caso.referencias);
  }
}

TEST(Arbol, RoundTripsWithoutSorting) {
  // Entries z, a, m, b must come back in that order. Sorting belongs to objeto_arbol, so a tree
  // serialized directly keeps the order its caller chose.
  comprobar_ida_vuelta<Arbol>({
      {"empty", Arbol{}},
      {"unsorted entries of every mode",
       Arbol{.version = 1,
             .entradas = {entrada("z", 1, ModoEntrada::Submodulo), entrada("a", 2, ModoEntrada::Directorio),
                          entrada("m", 3, ModoEntrada::Enlace), entrada("b", 4, ModoEntrada::Ejecutable)}}},
  });
}

TEST(Arbol, ReadingFailures) {
  const Bytes una = bytes_de(Arbol{.version = 1, .entradas = {entrada("a", 1)}});  // 01 01 01 'a' modo hash
  Bytes modo_5 = una;
  modo_5[4] = 0x05;
  // With two faults at once the cut is what gets reported, because the version is looked at after
  // a complete decode.
  Bytes v2_truncado(una.begin(), una.end() - 1);
  v2_truncado[0] = 0x02;
  Bytes v2 = una;
  v2[0] = 0x02;
  comprobar_rechazos<Arbol>({
      {"empty input", {}, "arbol :: deserializacion fallida"},
      {"mode byte 5", modo_5, "arbol :: deserializacion fallida"},
      {"version 2 and truncated", v2_truncado, "arbol :: deserializacion fallida"},
      {"version 2", v2, "arbol :: version de format desconocida"},
  });
}

const TerminoConflicto BASE{ModoEntrada::Archivo, lleno(0xBA)};
const TerminoConflicto PRIMERO{ModoEntrada::Archivo, lleno(0x01)};
const TerminoConflicto SEGUNDO{ModoEntrada::Ejecutable, lleno(0x02)};

TEST(Conflicto, DeTresToObject) {
  const auto valor = ValorConflictuado::de_tres(BASE, PRIMERO, SEGUNDO);
  auto objeto = objeto_conflicto(valor);
  ASSERT_TRUE(objeto.has_value());
  // de_tres takes the base first, but both the references and the bytes list the sides before the
  // bases.
  EXPECT_EQ(objeto->referencias, (std::vector<Hash>{lleno(0x01), lleno(0x02), lleno(0xBA)}));
  // After the version and the count of sides, each present term is a presence byte, a mode byte
  // and a 32-byte hash. The first hash thus starts at 4 and the second at 38. At 70 come the count
  // of bases, the presence byte and the mode, and the base hash fills 73 to 104.
  comprobar_tramos(objeto->datos, {{0, hex("01 02 01 00")},
                                   {4, repetido(32, 0x01)},
                                   {36, hex("01 01")},
                                   {38, repetido(32, 0x02)},
                                   {70, hex("01 01 00")},
                                   {73, repetido(32, 0xBA)}});
  EXPECT_EQ(ValorConflictuado::deserializar(objeto->datos).value(), valor);

  // An absent base adds no reference, so just the hashes of the two sides remain.
  auto sin_base = objeto_conflicto(ValorConflictuado::de_tres(std::nullopt, PRIMERO, SEGUNDO));
  ASSERT_TRUE(sin_base.has_value());
  EXPECT_EQ(sin_base->referencias, (std::vector<Hash>{lleno(0x01), lleno(0x02)}));
}

TEST(Conflicto, RoundTrips) {
  comprobar_ida_vuelta<ValorConflictuado>({
      {"three-way", ValorConflictuado::de_tres(BASE, PRIMERO, SEGUNDO)},
      {"absent terms", ValorConflictuado::de_tres(std::nullopt, std::nullopt, SEGUNDO)},
      {"one side, no base", ValorConflictuado{.version = 1, .lados = {PRIMERO}, .bases = {}}},
  });
}

TEST(Conflicto, TwoSidesAndTwoBasesBreakTheInvariant) {
  // Two sides with one base pass, as does one side with none. Two against two fails, and so does
  // nothing against nothing. An absent term still counts as a base here.
  const ValorConflictuado roto{.version = 1, .lados = {PRIMERO, SEGUNDO}, .bases = {BASE, std::nullopt}};
  auto objeto = objeto_conflicto(roto);
  ASSERT_FALSE(objeto.has_value());
  EXPECT_EQ(objeto.error().texto(), "conflicto :: invariante impar violado");
  const Bytes bytes = bytes_de(roto);  // written anyway

  // The same broken counts under version 2 must report the version, which shows that it is checked
  // before the invariant.
  Bytes roto_v2 = bytes;
  roto_v2[0] = 0x02;
  Bytes modo_5 = bytes_de(ValorConflictuado::de_tres(BASE, PRIMERO, SEGUNDO));
  // Offset 3 is the mode of the first side, and offset 2 is the presence byte before it.
  modo_5[3] = 0x05;
  Bytes opcion_2 = bytes_de(ValorConflictuado::de_tres(BASE, PRIMERO, SEGUNDO));
  opcion_2[2] = 0x02;
  comprobar_rechazos<ValorConflictuado>({
      {"empty input", {}, "conflicto :: deserializacion fallida"},
      {"mode byte 5", modo_5, "conflicto :: deserializacion fallida"},
      {"option byte 2", opcion_2, "conflicto :: deserializacion fallida"},
      {"two sides and two bases", bytes, "conflicto :: invariante impar violado"},
      {"version 2 and broken invariant", roto_v2, "conflicto :: version de format desconocida"},
      {"no sides, no bases", hex("01 00 00"), "conflicto :: invariante impar violado"},
  });
}

CeldaDulox celda(std::uint32_t indice, std::optional<std::int32_t> ajuste, bool activa) {
  return CeldaDulox{.indice = indice, .clave = lleno(0xCE), .previa = lleno(0x9E), .ajuste = ajuste, .activa = activa};
}

TEST(Celdas, EncodingRoundTripAndFailures) {
  EXPECT_EQ(serializar_celdas({}).value(), hex("00"));

  // The values reach the limits of their types: 70000 does not fit in 16 bits, and -1 and
  // INT32_MIN test the sign. An absent adjustment and a default cell are included too.
  const std::vector<CeldaDulox> celdas{celda(0, std::nullopt, false), celda(70000, -1, true),
                                       celda(UINT32_MAX, INT32_MIN, true), CeldaDulox{}};
  const Bytes bytes = serializar_celdas(celdas).value();
  EXPECT_EQ(deserializar_celdas(bytes).value(), celdas);

  const Bytes una = serializar_celdas({celda(1, -1, true)}).value();
  // The three bytes at 67 are the presence of ajuste, its value and activa. Signed numbers are
  // zigzag coded, 0 as 00, -1 as 01 and 1 as 02, so -1 takes one byte.
  comprobar_tramos(una, {{0, hex("01 01")}, {2, repetido(32, 0xCE)}, {34, hex("01")}, {35, repetido(32, 0x9E)},
                         {67, hex("01 01 01")}});

  Bytes bandera_2 = una;
  bandera_2.back() = 0x02;
  // Cells carry no version, so each failure gives the same text. The last input announces five
  // cells and then ends.
  for (const Bytes& malo : {Bytes{}, bandera_2, Bytes(una.begin(), una.end() - 1), hex("05")}) {
    auto leido = deserializar_celdas(malo);
    ASSERT_FALSE(leido.has_value());
    EXPECT_EQ(leido.error().texto(), "celdas :: deserializacion fallida");
  }
}

}  // namespace
