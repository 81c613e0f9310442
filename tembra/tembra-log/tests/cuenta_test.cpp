/*
 * Checks the spend counter, the seals it signs and the ways others can recheck both. A counter
 * logs its spends as Avance payloads in a chain that starts at raiz_cuenta, a hash over epoch,
 * carried-over total and anchor. reconstruir_gasto takes those same three values and the log and
 * gives back the total, or nothing when they do not fit. sellar condenses the state into a signed
 * SelloEpoca, which sello_concuerda checks alone and cotejar_sello checks against an earlier seal.
 * The table cases alter a valid log or seal, so the answer shows which rule applied.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "format/etiquetas.hpp"
#include "sello_fixture.hpp"

namespace {

using namespace tembra_log;
using namespace tembra_log::testing;

constexpr std::uint64_t MAX = std::numeric_limits<std::uint64_t>::max();
// The bytes not listed are zero, so flipping a bit of byte 5 in otra_ancla gives an anchor that
// differs in a single place.
constexpr Hash ANCLA{0xA7, 0xA7, 0x01};
constexpr Hash REFERENCIA{0x5E, 0xF0};

TEST(RaizCuenta, HashesTheTaggedLayout) {
  std::vector<std::uint8_t> esperado;
  const auto etiqueta = format::etiquetas::RAIZ_CUENTA.bytes();
  // The layout is built by hand so that a change of order, width or byte order in raiz_cuenta
  // fails here. After the tag come 2 + 8 + 8 + 32 = 50 bytes, so a total of 85 leaves 35 for the
  // tag.
  esperado.insert(esperado.end(), etiqueta.begin(), etiqueta.end());
  esperado.insert(esperado.end(), {1, 0});
  esperado.insert(esperado.end(), {9, 0, 0, 0, 0, 0, 0, 0});     // epoca
  // Little-endian: 0x8000000000000100 has its 01 in the second byte and its 80 in the last, so
  // both a swapped order and a cut to 32 bits would change the hash.
  esperado.insert(esperado.end(), {0, 1, 0, 0, 0, 0, 0, 0x80});  // base
  esperado.insert(esperado.end(), ANCLA.begin(), ANCLA.end());
  ASSERT_EQ(esperado.size(), 85u);
  EXPECT_EQ(raiz_cuenta(9, 0x8000'0000'0000'0100, ANCLA), format::cable::hash(esperado));
}

TEST(Avance, IsA48BytePayload) {
  // The layout is epoch in bytes 0 to 7, amount in 8 to 15 and reference in 16 to 47. Epoch 0x0102
  // therefore starts 02, 01, and an amount of MAX fills its eight bytes with FF.
  const Avance avance{0x0102, MAX, REFERENCIA};
  const auto carga = avance.a_carga();
  ASSERT_EQ(carga.size(), 48u);
  EXPECT_EQ(carga[0], 0x02);
  EXPECT_EQ(carga[1], 0x01);
  EXPECT_EQ(carga[8], 0xFF);
  EXPECT_EQ(carga[15], 0xFF);
  EXPECT_EQ(carga[16], 0x5E);
  EXPECT_EQ(Avance::de_carga(carga), avance);

  // Decoding needs exactly 48 bytes; shorter, empty or longer input gives an empty optional
  // instead of being padded or cut.
  for (std::size_t largo : {0u, 47u, 49u}) EXPECT_FALSE(Avance::de_carga(std::vector<std::uint8_t>(largo)));
}

TEST(CuentaSoberana, ANewCounterSealedAtOnce) {
  const auto cuenta = CuentaSoberana::nueva(SEMILLA, 4);
  const auto sello = cuenta.sellar();
  EXPECT_EQ(sello.epoca, 4u);
  EXPECT_EQ(sello.gastado, 0u);
  EXPECT_EQ(sello.num_entradas, 0u);
  // With no spends the sealed head is the counter's root, which already binds epoch, base and
  // anchor; it is not the zero hash that an empty log reports as its own head.
  EXPECT_EQ(sello.cabeza, raiz_cuenta(4, 0, RAIZ_CERO));
  EXPECT_EQ(sello.ancla, RAIZ_CERO);
  // The key of the hashed seed, as the hashed log writer derives it.
  EXPECT_EQ(sello.clave, par_hasheado(SEMILLA).public_key());
  EXPECT_TRUE(verificar_sello(sello));
  // Deterministic: the same state seals to the same bytes.
  EXPECT_EQ(cuenta.sellar(), sello);
}

TEST(CuentaSoberana, SpendsAreLoggedAndRecomputed) {
  auto cuenta = CuentaSoberana::nueva(SEMILLA, 1);
  cuenta.gastar(5);
  cuenta.gastar_por(REFERENCIA, 7);
  EXPECT_EQ(cuenta.gastado(), 12u);
  const LogFirmado& log = cuenta.escritor().log();
  ASSERT_EQ(log.entradas.size(), 2u);
  // An entry holds the amount of its own spend, not the running total, and gastar stores the zero
  // hash where gastar_por stores its reference.
  EXPECT_EQ(Avance::de_carga(log.entradas[0].payload), (Avance{1, 5, RAIZ_CERO}));
  EXPECT_EQ(Avance::de_carga(log.entradas[1].payload), (Avance{1, 7, REFERENCIA}));
  EXPECT_EQ(reconstruir_gasto(log, 1, 0, RAIZ_CERO), 12u);

  const auto sello = cuenta.sellar();
  EXPECT_EQ(sello.gastado, 12u);
  EXPECT_EQ(sello.num_entradas, 2u);
  EXPECT_EQ(sello.cabeza, log.cabeza());
}

TEST(CuentaSoberana, ResumedCountersCarryTheirTotal) {
  auto sin_ancla = CuentaSoberana::reanudar(SEMILLA, 2, 100);
  auto anclada = CuentaSoberana::reanudar_tras(SEMILLA, 2, 100, ANCLA);
  // Both ways of resuming must count alike, 100 + 5 + 7 = 112; they differ just in the anchor that
  // goes into the root.
  for (auto* cuenta : {&sin_ancla, &anclada}) {
    EXPECT_EQ(cuenta->base(), 100u);
    cuenta->gastar(5);
    cuenta->gastar(7);
    EXPECT_EQ(cuenta->gastado(), 112u);
  }
  // A counter resumed without an anchor has RAIZ_CERO in its root, so that is the anchor to pass
  // when recomputing.
  EXPECT_EQ(reconstruir_gasto(sin_ancla.escritor().log(), 2, 100, RAIZ_CERO), 112u);
  EXPECT_EQ(reconstruir_gasto(anclada.escritor().log(), 2, 100, ANCLA), 112u);
  EXPECT_EQ(anclada.sellar().ancla, ANCLA);
  EXPECT_EQ(anclada.escritor().raiz(), raiz_cuenta(2, 100, ANCLA));
  // An empty log recomputes to the carried-over total.
  EXPECT_EQ(reconstruir_gasto(CuentaSoberana::reanudar(SEMILLA, 2, 100).escritor().log(), 2, 100, RAIZ_CERO), 100u);
}

// reconstruir_gasto over the log of spends 5 and 7 in epoch 3 carried over
// from 40 with ANCLA, asked with one thing changed.
struct Reconstruccion {
  // Becomes the suffix of the GoogleTest name, so it must be unique in its table and made of
  // letters, digits and underscores.
  const char* nombre;
  // Receives log, epoch, base and anchor in that order, and may edit the log or the values the
  // question is asked with.
  std::function<void(LogFirmado&, std::uint64_t&, std::uint64_t&, Hash&)> cambiar;
  // An empty optional means that no total may be given, which is different from a total of zero.
  std::optional<std::uint64_t> esperado;
};

LogFirmado con_cargas(std::uint64_t epoca, std::uint64_t base, const Hash& ancla,
                      const std::vector<std::vector<std::uint8_t>>& cargas) {
  // Writes the payloads through a real writer from the counter's own root, so chain and signatures
  // hold and a refusal can come just from what the payloads say.
  auto escritor = Escritor::desde_garuna_con_raiz(SEMILLA, raiz_cuenta(epoca, base, ancla));
  for (const auto& carga : cargas) escritor.anexar(carga);
  return escritor.log();
}

// Unchanged, the answer is 40 + 5 + 7 = 52. A different epoch, base or anchor gives another root,
// which the first entry's prev no longer matches. Payload byte 8 is the lowest byte of the amount
// and byte 40 lies in the reference, so even an edit that leaves the sum alone is refused.
// Dropping the last entry leaves a valid shorter chain, hence 40 + 5 = 45 and not a refusal.
const Reconstruccion RECONSTRUCCIONES[] = {
    {"tal_cual", [](auto&, auto&, auto&, auto&) {}, 52},
    {"otra_epoca", [](auto&, auto& epoca, auto&, auto&) { epoca = 4; }, std::nullopt},
    {"otro_total", [](auto&, auto&, auto& base, auto&) { base = 41; }, std::nullopt},
    {"otra_ancla", [](auto&, auto&, auto&, auto& ancla) { ancla[5] ^= 1; }, std::nullopt},
    {"sin_ancla", [](auto&, auto&, auto&, auto& ancla) { ancla = RAIZ_CERO; }, std::nullopt},
    {"cantidad_alterada", [](auto& log, auto&, auto&, auto&) { log.entradas[1].payload[8] = 8; }, std::nullopt},
    {"referencia_alterada", [](auto& log, auto&, auto&, auto&) { log.entradas[0].payload[40] ^= 1; }, std::nullopt},
    {"entrada_quitada", [](auto& log, auto&, auto&, auto&) { log.entradas.pop_back(); }, 45},
    {"carga_de_47",
     [](auto& log, auto&, auto&, auto&) {
       // The first payload is good, so the bad one must void the sum already gathered instead of
       // being skipped.
       log = con_cargas(3, 40, ANCLA, {Avance{3, 5, {}}.a_carga(), std::vector<std::uint8_t>(47)});
     },
     std::nullopt},
    {"carga_de_49",
     [](auto& log, auto&, auto&, auto&) {
       auto carga = Avance{3, 7, {}}.a_carga();
       carga.push_back(0);
       log = con_cargas(3, 40, ANCLA, {carga});
     },
     std::nullopt},
    {"carga_de_otra_epoca",
     [](auto& log, auto&, auto&, auto&) {
       // The root is for epoch 3 and the chain is valid; the second payload's own epoch, 2, is
       // what gets it refused.
       log = con_cargas(3, 40, ANCLA, {Avance{3, 5, {}}.a_carga(), Avance{2, 7, {}}.a_carga()});
     },
     std::nullopt},
    {"suma_que_no_cabe",
     [](auto& log, auto&, auto&, auto&) {
       // 40 + (MAX - 40) is exactly MAX, so the extra 1 no longer fits in 64 bits and the answer
       // is none, not a wrapped 0.
       log = con_cargas(3, 40, ANCLA, {Avance{3, MAX - 40, {}}.a_carga(), Avance{3, 1, {}}.a_carga()});
     },
     std::nullopt},
    {"suma_justa",
     [](auto& log, auto&, auto&, auto&) {
       // The same first spend alone reaches MAX without passing it, so the largest value is still
       // a valid total.
       log = con_cargas(3, 40, ANCLA, {Avance{3, MAX - 40, {}}.a_carga()});
     },
     MAX},
};

class ReconstruirGasto : public ::testing::TestWithParam<Reconstruccion> {};

TEST_P(ReconstruirGasto, AnswersTheTotalOrNone) {
  auto cuenta = CuentaSoberana::reanudar_tras(SEMILLA, 3, 40, ANCLA);
  cuenta.gastar(5);
  cuenta.gastar_por(REFERENCIA, 7);
  // A copy, because cambiar edits entries in place and the counter hands out its log as const.
  LogFirmado log = cuenta.escritor().log();
  std::uint64_t epoca = 3, base = 40;
  Hash ancla = ANCLA;
  GetParam().cambiar(log, epoca, base, ancla);
  EXPECT_EQ(reconstruir_gasto(log, epoca, base, ancla), GetParam().esperado);
}

INSTANTIATE_TEST_SUITE_P(CuentaSoberana, ReconstruirGasto, ::testing::ValuesIn(RECONSTRUCCIONES),
                         [](const auto& info) { return std::string(info.param.nombre); });

TEST(CuentaSoberana, RunningTotalSaturatesWhileRecomputingRefuses) {
  auto cuenta = CuentaSoberana::reanudar(SEMILLA, 1, MAX);
  // Adding 1 to a total of MAX stays at MAX instead of wrapping to 0, which would look like a
  // counter that had spent nothing.
  cuenta.gastar(1);
  EXPECT_EQ(cuenta.gastado(), MAX);
  EXPECT_EQ(cuenta.escritor().log().entradas.size(), 1u);  // the spend is logged all the same
  EXPECT_EQ(reconstruir_gasto(cuenta.escritor().log(), 1, MAX, RAIZ_CERO), std::nullopt);

  auto nueva = CuentaSoberana::nueva(SEMILLA, 1);
  nueva.gastar(MAX - 1);
  // MAX - 1 + 2 would be MAX + 1, so the running total stops at MAX and the seal carries that
  // value. reconstruir_gasto does not saturate: it gives none, and such a seal cannot be confirmed
  // from its log.
  nueva.gastar(2);
  nueva.gastar(0);
  EXPECT_EQ(nueva.gastado(), MAX);
  EXPECT_EQ(nueva.sellar().gastado, MAX);
  EXPECT_EQ(reconstruir_gasto(nueva.escritor().log(), 1, 0, RAIZ_CERO), std::nullopt);
}

TEST(SelloConcuerda, RightKeyEpochAndTotal) {
  auto cuenta = CuentaSoberana::nueva(SEMILLA, 6);
  cuenta.gastar(30);
  const auto sello = cuenta.sellar();
  const auto clave = sello.clave;
  EXPECT_TRUE(sello_concuerda(sello, 6, 30, clave));
  EXPECT_FALSE(sello_concuerda(sello, 7, 30, clave));
  EXPECT_FALSE(sello_concuerda(sello, 6, 31, clave));
  // The seal is valid under its own key, so the caller has to state which key it expects; a good
  // signature alone is not enough.
  EXPECT_FALSE(sello_concuerda(sello, 6, 30, par_hasheado(OTRA_SEMILLA).public_key()));
  // These are the first and last bytes of the two 32-byte halves of an Ed25519 signature, so
  // damage in either half is noticed.
  for (std::size_t byte : {0u, 31u, 32u, 63u}) {
    auto roto = sello;
    roto.firma[byte] ^= 0x01;
    EXPECT_FALSE(sello_concuerda(roto, 6, 30, clave)) << byte;
    EXPECT_FALSE(verificar_sello(roto)) << byte;
  }
  auto sin_punto = sello;
  // A key field of this form must lead to a plain false, as a bad signature does.
  sin_punto.clave.fill(0xFF);
  EXPECT_FALSE(verificar_sello(sin_punto));
}

// cotejar_sello(A, B, K): A is a valid earlier seal; each case builds B (or
// changes A) with one thing changed, re-signed unless the case breaks the
// signature on purpose. The first rule that applies must decide.
SelloEpoca sello_a() {
  SelloEpoca a;
  a.epoca = 4;
  a.gastado = 50;
  a.cabeza.fill(0xAA);
  a.num_entradas = 6;
  a.ancla.fill(0x11);
  // Signing comes last because the signature covers the fields as they stand; a later change needs
  // firmar again, or the answer becomes FirmaRota.
  return firmado(a);
}

struct CasoCotejo {
  const char* nombre;
  // b is copied before cambiar runs, so a change made to a does not reach b unless the case copies
  // it again.
  std::function<void(SelloEpoca& a, SelloEpoca& b)> cambiar;  // b starts as a copy of a
  // The printed answer, as texto gives it. Retroceso shows the earlier value and then the later
  // one, as in Retroceso(50, 49).
  std::string esperado;
};

void firma_rota(SelloEpoca& s) { s.firma[10] ^= 0x40; }

// The cases with two faults fix the order of the rules: key, then signature, then a lower total, a
// lower epoch, fewer entries, and after those the anchor and head. Entry counts are compared
// within one epoch, since a following epoch may start again at 0.
const CasoCotejo CASOS_COTEJO[] = {
    {"igual", [](auto&, auto&) {}, "Coherente"},
    {"posterior_de_otra_clave", [](auto&, auto& b) { firmar(b, OTRA_SEMILLA); }, "ClaveAjena"},
    {"anterior_de_otra_clave", [](auto& a, auto&) { firmar(a, OTRA_SEMILLA); }, "ClaveAjena"},
    {"otra_clave_antes_que_firma_rota",
     [](auto& a, auto&) {
       // firmar replaces the signature, so it has to run before firma_rota or it would undo the
       // damage.
       firmar(a, OTRA_SEMILLA);
       firma_rota(a);
     },
     "ClaveAjena"},
    {"firma_posterior_rota", [](auto&, auto& b) { firma_rota(b); }, "FirmaRota"},
    {"firma_anterior_rota", [](auto& a, auto&) { firma_rota(a); }, "FirmaRota"},
    {"campo_cambiado_sin_refirmar", [](auto&, auto& b) { b.num_entradas += 1; }, "FirmaRota"},
    {"firma_rota_antes_que_retroceso",
     [](auto&, auto& b) {
       b.gastado = 10;
       firma_rota(b);
     },
     "FirmaRota"},
    {"gastado_menor",
     [](auto&, auto& b) {
       b.gastado = 49;
       firmar(b);
     },
     "Retroceso(50, 49)"},
    {"gastado_menor_antes_que_epoca_menor",
     [](auto&, auto& b) {
       // Both total and epoch fall; the answer carries 50 and 20, not 4 and 3, because the total
       // is compared first.
       b.gastado = 20;
       b.epoca = 3;
       firmar(b);
     },
     "Retroceso(50, 20)"},
    {"epoca_menor",
     [](auto&, auto& b) {
       b.epoca = 2;
       firmar(b);
     },
     "Retroceso(4, 2)"},
    {"menos_entradas",
     [](auto&, auto& b) {
       b.num_entradas = 5;
       firmar(b);
     },
     "Retroceso(6, 5)"},
    {"menos_entradas_antes_que_otra_ancla",
     [](auto&, auto& b) {
       b.num_entradas = 1;
       b.ancla.fill(0x22);
       firmar(b);
     },
     "Retroceso(6, 1)"},
    {"otra_ancla_en_la_misma_epoca",
     [](auto&, auto& b) {
       b.ancla[0] = 0x99;
       firmar(b);
     },
     "Bifurcacion"},
    {"otra_ancla_con_mas_entradas",
     [](auto&, auto& b) {
       // The anchor is fixed for a whole epoch, so having more entries does not excuse a different
       // one.
       b.ancla[0] = 0x99;
       b.num_entradas = 9;
       firmar(b);
     },
     "Bifurcacion"},
    {"otra_cabeza_con_las_mismas_entradas",
     [](auto&, auto& b) {
       b.cabeza[7] ^= 1;
       firmar(b);
     },
     "Bifurcacion"},
    {"otra_cabeza_con_mas_entradas",
     [](auto&, auto& b) {
       // Growing from 6 to 7 entries is expected to change the head, whereas the same count with
       // another head is a split.
       b.cabeza.fill(0xBB);
       b.num_entradas = 7;
       b.gastado = 60;
       firmar(b);
     },
     "Coherente"},
    {"mas_gastado_mismas_entradas_misma_cabeza",
     [](auto&, auto& b) {
       // Comparing two seals looks for steps back and splits, so a higher total over the same
       // entries passes; tying a total to its entries is done by reconstruir_gasto.
       b.gastado = 80;
       firmar(b);
     },
     "Coherente"},
    {"epoca_siguiente_anclada",
     [](auto& a, auto& b) {
       b.epoca = 5;
       b.num_entradas = 0;
       // Epoch 5 follows 4 directly, so its anchor must be the hash of the earlier seal.
       b.ancla = a.hash();
       firmar(b);
     },
     "Coherente"},
    {"epoca_siguiente_anclada_a_otro",
     [](auto&, auto& b) {
       b.epoca = 5;
       b.num_entradas = 0;
       firmar(b);  // still carries A's own ancla, not A's digest
     },
     "AnclaRota"},
    {"dos_epocas_despues_sin_ancla",
     [](auto&, auto& b) {
       // The anchor rule covers the directly following epoch; from 4 to 6 there is a gap, and a
       // zero anchor is accepted.
       b.epoca = 6;
       b.ancla = RAIZ_CERO;
       firmar(b);
     },
     "Coherente"},
    {"epoca_maxima_tras_epoca_maxima_menos_uno",
     [](auto& a, auto& b) {
       a.epoca = MAX - 1;
       firmar(a);
       // b still holds the old a, so it is copied again after a gets its new epoch and signature.
       // MAX directly follows MAX - 1, so the anchor rule must hold at the top of the range too.
       b = a;
       b.epoca = MAX;
       b.ancla = a.hash();
       firmar(b);
     },
     "Coherente"},
};

class Cotejo : public ::testing::TestWithParam<CasoCotejo> {};

TEST_P(Cotejo, FirstRuleThatAppliesDecides) {
  SelloEpoca a = sello_a();
  SelloEpoca b = a;
  GetParam().cambiar(a, b);
  EXPECT_EQ(texto(cotejar_sello(a, b, par_hasheado(SEMILLA).public_key())), GetParam().esperado);
}

INSTANTIATE_TEST_SUITE_P(CotejarSello, Cotejo, ::testing::ValuesIn(CASOS_COTEJO),
                         [](const auto& info) { return std::string(info.param.nombre); });

TEST(CotejarSello, KeepsTheNumbersOfItsAnswers) {
  // Inside this namespace the plain name Cotejo is the test fixture, so the answer type has to be
  // qualified. The indices are positions in the variant, and reordering its alternatives would
  // change them.
  EXPECT_EQ(tembra_log::Cotejo(cotejo::ClaveAjena{}).index(), 0u);
  EXPECT_EQ(tembra_log::Cotejo(cotejo::Retroceso{}).index(), 3u);
  EXPECT_EQ(tembra_log::Cotejo(cotejo::AnclaRota{}).index(), 5u);
  SelloEpoca menor = sello_a();
  menor.gastado = 7;
  const auto r = cotejar_sello(sello_a(), firmado(menor), par_hasheado(SEMILLA).public_key());
  EXPECT_EQ(r, tembra_log::Cotejo(cotejo::Retroceso{50, 7}));
}

TEST(ErrorPublicacion, Displays) {
  const ErrorPublicacion error{"sin red"};
  EXPECT_EQ(error.mensaje(), "no se pudo publicar el sello: sin red");
  EXPECT_EQ(texto(error), "no se pudo publicar el sello: sin red");
}

}  // namespace
