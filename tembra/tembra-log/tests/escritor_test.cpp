/*
 * Checks Escritor, which signs payloads and chains them into a log from a chosen root. The hashed
 * constructors sign with a key made from the hash of the seed, the standard one with the seed
 * itself, and a log can be resumed just by the hashed kind that wrote it. The root lives in the
 * writer and not in the log, so whoever verifies or resumes a log has to supply it again. The
 * resuming cases change one of seed, root, key kind or content and state whether a writer comes
 * back.
 */
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>

#include "../src/acceso_firma.hpp"
#include "log_fixture.hpp"

namespace {

using namespace tembra_log;
using namespace tembra_log::testing;

constexpr std::array<std::uint8_t, 32> CEROS{};

TEST(Escritor, VacioTieneSuRaizPorCabezaYSuLogCeros) {
  const auto escritor = Escritor::desde_garuna_con_raiz(SEMILLA, RAIZ);
  EXPECT_EQ(escritor.cabeza(), RAIZ);
  EXPECT_EQ(escritor.raiz(), RAIZ);
  // With no entries the writer's head is its root, but the log does not hold the root and reports
  // zero. Code that needs the head of a possibly empty chain must ask the writer.
  EXPECT_EQ(escritor.log().cabeza(), RAIZ_CERO);
  EXPECT_TRUE(escritor.log().entradas.empty());
}

TEST(Escritor, PrimeraEntradaEncadenaALaRaiz) {
  auto sin_raiz = Escritor::desde_garuna(SEMILLA);
  sin_raiz.anexar({7});
  EXPECT_EQ(sin_raiz.log().entradas[0].seq, 0u);
  EXPECT_EQ(sin_raiz.log().entradas[0].prev, RAIZ_CERO);

  auto con_raiz = Escritor::desde_garuna_con_raiz(SEMILLA, RAIZ);
  con_raiz.anexar({7});
  EXPECT_EQ(con_raiz.log().entradas[0].prev, RAIZ);
  // After the first entry both heads are that entry's hash, so the difference between writer and
  // log exists just while the log is empty.
  EXPECT_EQ(con_raiz.cabeza(), con_raiz.log().entradas[0].hash());
  EXPECT_EQ(con_raiz.cabeza(), con_raiz.log().cabeza());
}

TEST(Escritor, CadaAnexoEsLaSiguienteEntradaFirmada) {
  const auto escritor = escritor_con_entradas();
  const auto& log = escritor.log();
  const auto esperados = payloads();
  ASSERT_EQ(log.entradas.size(), esperados.size());
  for (std::size_t i = 0; i < log.entradas.size(); ++i) {
    const auto& e = log.entradas[i];
    EXPECT_EQ(e.seq, i);
    EXPECT_EQ(e.payload, esperados[i]);
    // The first entry has no predecessor and stores the root in prev, so changing the root changes
    // the whole chain after it.
    EXPECT_EQ(e.prev, i == 0 ? RAIZ : log.entradas[i - 1].hash());
    EXPECT_TRUE(e.verificar_firma(log.clave));
  }
}

TEST(Escritor, ClavesDeLosConstructores) {
  const auto hasheado = Escritor::desde_garuna_con_raiz(SEMILLA, RAIZ);
  const auto estandar = Escritor::desde_garuna_estandar_con_raiz(SEMILLA, RAIZ);
  ASSERT_TRUE(estandar);
  EXPECT_EQ(hasheado.log().clave, par_hasheado(SEMILLA).public_key());
  EXPECT_EQ(Escritor::desde_garuna(SEMILLA).log().clave, hasheado.log().clave);
  // The standard writer signs as the identity of the seed itself.
  EXPECT_EQ(estandar->log().clave, tembra_core::Keypair::from_seed(SEMILLA).public_key());
  EXPECT_NE(estandar->log().clave, hasheado.log().clave);
}

TEST(Escritor, SemillaCeroSoloConClaveHasheada) {
  EXPECT_FALSE(Escritor::desde_garuna_estandar_con_raiz(CEROS, RAIZ).has_value());

  for (std::size_t bit : {0u, 7u, 255u}) {
    auto un_bit = CEROS;
    // Bits 0, 7 and 255 are the lowest and highest bit of byte 0 and the highest of byte 31 (255 /
    // 8 = 31, 255 % 8 = 7). One set bit at either end is enough for a seed to be accepted.
    un_bit[bit / 8] = static_cast<std::uint8_t>(1u << (bit % 8));
    EXPECT_TRUE(Escritor::desde_garuna_estandar_con_raiz(un_bit, RAIZ).has_value()) << bit;
  }

  auto hasheado = Escritor::desde_garuna_con_raiz(CEROS, RAIZ);
  EXPECT_EQ(hasheado.log().clave, par_hasheado(CEROS).public_key());
  hasheado.anexar({1});
  EXPECT_TRUE(hasheado.log().verificar_desde(RAIZ));
}

TEST(Escritor, EsDeterminista) {
  auto a = Escritor::desde_garuna_estandar_con_raiz(SEMILLA, RAIZ);
  auto b = Escritor::desde_garuna_estandar_con_raiz(SEMILLA, RAIZ);
  ASSERT_TRUE(a && b);
  for (const auto& p : payloads()) {
    a->anexar(p);
    b->anexar(p);
  }
  // Equality includes the signatures, which holds because Ed25519 signing uses no randomness.
  EXPECT_EQ(a->log(), b->log());
  EXPECT_TRUE(a->log().verificar_desde(RAIZ));
  EXPECT_EQ(escritor_con_entradas().log(), escritor_con_entradas().log());
}

enum class Autor { Hasheado, Estandar };

struct Reanudacion {
  const char* nombre;
  Autor autor;
  Hash raiz_escrita;
  std::size_t entradas;
  std::array<std::uint8_t, 32> semilla;
  // The root claimed when resuming, which may differ from raiz_escrita, the one the log was really
  // written from.
  Hash raiz_reanudada;
  // Needs at least three entries, since the change is made in entry 2.
  bool alterar_payload;
  bool reanuda;
};

// The root is checked through the first entry's prev, so an empty log can be resumed from a
// different root: nothing in it contradicts the claim. The key is compared even then, which is why
// another seed fails with 0 entries. Logs of the standard key are refused with the right seed as
// well, because resuming derives the hashed key.
const Reanudacion REANUDACIONES[] = {
    {"misma_semilla_y_raiz", Autor::Hasheado, RAIZ, 4, SEMILLA, RAIZ, false, true},
    {"raiz_cero_con_reanudar", Autor::Hasheado, RAIZ_CERO, 4, SEMILLA, RAIZ_CERO, false, true},
    {"otra_semilla", Autor::Hasheado, RAIZ, 4, OTRA_SEMILLA, RAIZ, false, false},
    {"otra_raiz", Autor::Hasheado, RAIZ, 4, SEMILLA, OTRA_RAIZ, false, false},
    {"raiz_cero_en_vez_de_la_escrita", Autor::Hasheado, RAIZ, 4, SEMILLA, RAIZ_CERO, false, false},
    {"log_alterado", Autor::Hasheado, RAIZ, 4, SEMILLA, RAIZ, true, false},
    {"log_vacio_desde_otra_raiz", Autor::Hasheado, RAIZ, 0, SEMILLA, OTRA_RAIZ, false, true},
    {"log_vacio_con_otra_semilla", Autor::Hasheado, RAIZ, 0, OTRA_SEMILLA, RAIZ, false, false},
    {"escrito_con_clave_estandar", Autor::Estandar, RAIZ, 4, SEMILLA, RAIZ, false, false},
    {"escrito_con_clave_estandar_vacio", Autor::Estandar, RAIZ, 0, SEMILLA, RAIZ, false, false},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Reanudacion; failures then show the case name instead of raw bytes.
void PrintTo(const Reanudacion& c, std::ostream* out) { *out << c.nombre; }

class Reanudar : public ::testing::TestWithParam<Reanudacion> {};

TEST_P(Reanudar, SoloContinuaSuPropioLogDesdeSuRaiz) {
  const auto& c = GetParam();
  auto original = c.autor == Autor::Hasheado ? Escritor::desde_garuna_con_raiz(SEMILLA, c.raiz_escrita)
                                             : *Escritor::desde_garuna_estandar_con_raiz(SEMILLA, c.raiz_escrita);
  auto todos = payloads();
  for (std::size_t i = 0; i < c.entradas; ++i) original.anexar(todos[i]);
  LogFirmado log = original.log();
  // Entry 2 is the 1,500-byte payload, the one in the fixture long enough to have an index 3. The
  // edit comes after signing, so the log no longer verifies.
  if (c.alterar_payload) log.entradas[2].payload[3] ^= 0x01;

  // RAIZ_CERO selects reanudar, which takes no root and assumes the zero one, so both entry points
  // go through this one test.
  const auto reanudado = c.raiz_reanudada == RAIZ_CERO ? Escritor::reanudar(c.semilla, log)
                                                       : Escritor::reanudar_desde(c.semilla, log, c.raiz_reanudada);
  ASSERT_EQ(reanudado.has_value(), c.reanuda);
  if (!c.reanuda) return;

  EXPECT_EQ(reanudado->log(), original.log());
  EXPECT_EQ(reanudado->raiz(), c.raiz_reanudada);
  // An empty resumed log takes its head from the root just given, not from the original writer's.
  EXPECT_EQ(reanudado->cabeza(), c.entradas == 0 ? c.raiz_reanudada : original.cabeza());
}

INSTANTIATE_TEST_SUITE_P(Escritor, Reanudar, ::testing::ValuesIn(REANUDACIONES),
                         [](const auto& info) { return std::string(info.param.nombre); });

TEST(Escritor, ReanudadoSigueComoElOriginal) {
  auto original = Escritor::desde_garuna_con_raiz(SEMILLA, RAIZ);
  original.anexar({1});
  original.anexar({2});
  // Kept before either writer appends, because the resumed writer's next entry must chain to this
  // head.
  const Hash cabeza_antes = original.cabeza();

  auto reanudado = Escritor::reanudar_desde(SEMILLA, original.log(), RAIZ);
  ASSERT_TRUE(reanudado);
  reanudado->anexar({3});
  original.anexar({3});

  const auto& nueva = reanudado->log().entradas.back();
  EXPECT_EQ(nueva.seq, 2u);
  EXPECT_EQ(nueva.prev, cabeza_antes);
  EXPECT_EQ(reanudado->log(), original.log());
  EXPECT_TRUE(reanudado->log().verificar_desde(RAIZ));
}

TEST(Escritor, FirmarMensajeFirmaLosBytesTalCual) {
  const auto escritor = Escritor::desde_garuna_con_raiz(SEMILLA, RAIZ);
  const std::vector<std::uint8_t> mensaje(139, 0x5C);
  const auto firma = AccesoFirma::firmar_mensaje(escritor, mensaje);
  EXPECT_TRUE(tembra_core::verify_signature(escritor.log().clave, mensaje, firma));
  // Equal to a direct signature over the same bytes, so no prefix or hash is put in front of the
  // message; a caller has to add its own domain separation.
  EXPECT_EQ(firma, par_hasheado(SEMILLA).sign(mensaje));
}

TEST(Escritor, AlImprimirseNoMuestraSecretos) {
  const auto escritor = escritor_con_entradas();
  std::ostringstream salida;
  salida << escritor;
  EXPECT_EQ(salida.str(), "Escritor(4 entradas, " +
                              tembra_core::to_string(tembra_core::IdentityId::from_public_key(escritor.log().clave)) +
                              ")");
}

TEST(EscritorDeathTest, UnEscritorMovidoNoFirma) {
  auto escritor = Escritor::desde_garuna(SEMILLA);
  Escritor destino = std::move(escritor);
  destino.anexar({1});
  // EXPECT_DEATH runs the statement in a child process and matches the text against its stderr.
  // Appending through a moved-from writer must abort rather than sign, while the destination goes
  // on working.
  EXPECT_DEATH(escritor.anexar({1}), "moved from");  // NOLINT(bugprone-use-after-move)
}

}  // namespace
