#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "log_fixture.hpp"
#include "plat/compact/compact.hpp"

namespace {

using namespace tembra_log;
using namespace tembra_log::testing;

// A log of the fixture's payloads whose entry k (and all after it) carries
// other bytes: the same key and root up to k − 1.
LogFirmado divergente_en(std::size_t k, const Hash& raiz = RAIZ) {
  auto escritor = Escritor::desde_garuna_con_raiz(SEMILLA, raiz);
  auto cargas = payloads();
  for (std::size_t i = 0; i < cargas.size(); ++i) {
    if (i >= k) cargas[i].push_back(0xEE);
    escritor.anexar(cargas[i]);
  }
  return escritor.log();
}

TEST(DetectarFork, NoProofWithoutASplit) {
  const LogFirmado log = escritor_con_entradas().log();
  LogFirmado prefijo = log;
  prefijo.entradas.resize(2);
  LogFirmado vacio{{}, log.clave};

  EXPECT_FALSE(detectar_fork(log, log));
  EXPECT_FALSE(detectar_fork(log, prefijo));
  EXPECT_FALSE(detectar_fork(prefijo, log));
  EXPECT_FALSE(detectar_fork(vacio, log));
  EXPECT_FALSE(detectar_fork(log, vacio));
}

TEST(DetectarFork, NoProofAcrossKeys) {
  const LogFirmado propio = escritor_con_entradas().log();
  auto escritor = Escritor::desde_garuna_con_raiz(OTRA_SEMILLA, RAIZ);
  escritor.anexar(payloads()[0]);
  escritor.anexar({0x99});
  const LogFirmado ajeno = escritor.log();
  EXPECT_FALSE(detectar_fork(propio, ajeno));

  // The same entries under one key would be a split: only the key refuses it.
  LogFirmado misma_clave = ajeno;
  misma_clave.clave = propio.clave;
  EXPECT_TRUE(detectar_fork(propio, misma_clave).has_value());
}

// Forks from different roots differ at once, on what they chain to: they do
// not share a history, so there is nothing to prove.
TEST(DetectarFork, DifferentRootsAreNotAFork) {
  const LogFirmado de_raiz = escritor_con_entradas(SEMILLA, RAIZ).log();
  const LogFirmado de_otra = escritor_con_entradas(SEMILLA, OTRA_RAIZ).log();
  EXPECT_FALSE(detectar_fork(de_raiz, de_otra));
  // Even when the other copy also changes its payloads.
  EXPECT_FALSE(detectar_fork(de_raiz, divergente_en(0, OTRA_RAIZ)));
}

class ForkDesdeLaMismaRaiz : public ::testing::TestWithParam<std::size_t> {};

TEST_P(ForkDesdeLaMismaRaiz, ProvesTheFirstSplit) {
  const std::size_t k = GetParam();
  const LogFirmado original = escritor_con_entradas().log();
  const LogFirmado otro = divergente_en(k);

  const auto prueba = detectar_fork(original, otro);
  ASSERT_TRUE(prueba.has_value());
  EXPECT_EQ(prueba->seq, k);
  EXPECT_EQ(prueba->prev, k == 0 ? RAIZ : original.entradas[k - 1].hash());
  EXPECT_EQ(prueba->primera, original.entradas[k]);
  EXPECT_EQ(prueba->segunda, otro.entradas[k]);
  EXPECT_EQ(prueba->clave, original.clave);
  EXPECT_TRUE(prueba->verificar());

  // The other way round, the roles swap.
  const auto inversa = detectar_fork(otro, original);
  ASSERT_TRUE(inversa.has_value());
  EXPECT_EQ(inversa->primera, otro.entradas[k]);
  EXPECT_TRUE(inversa->verificar());

  // Still proven when one copy is shorter than the other after the split.
  LogFirmado corto = otro;
  corto.entradas.resize(k + 1);
  EXPECT_EQ(detectar_fork(original, corto), prueba);
}

INSTANTIATE_TEST_SUITE_P(DetectarFork, ForkDesdeLaMismaRaiz, ::testing::Values(0u, 1u, 2u, 3u));

// Single-field changes of a valid proof: each must make it false.
struct CambioDePrueba {
  const char* nombre;
  std::function<void(ForkProof&)> cambiar;
};

const CambioDePrueba CAMBIOS[] = {
    {"misma_entrada_dos_veces", [](ForkProof& p) { p.segunda = p.primera; }},
    {"payload_alterado_tras_firmar", [](ForkProof& p) { p.segunda.payload[0] ^= 1; }},
    {"firma_de_primera", [](ForkProof& p) { p.primera.firma[3] ^= 1; }},
    {"firma_de_segunda", [](ForkProof& p) { p.segunda.firma[40] ^= 1; }},
    {"otra_clave", [](ForkProof& p) { p.clave = par_hasheado(OTRA_SEMILLA).public_key(); }},
    {"clave_que_no_es_un_punto", [](ForkProof& p) { p.clave.fill(0xFF); }},
    {"seq_de_la_prueba", [](ForkProof& p) { p.seq += 1; }},
    {"seq_de_primera", [](ForkProof& p) { p.primera.seq += 1; }},
    {"seq_de_segunda", [](ForkProof& p) { p.segunda.seq -= 1; }},
    {"prev_de_la_prueba", [](ForkProof& p) { p.prev[0] ^= 1; }},
    {"prev_de_segunda", [](ForkProof& p) { p.segunda.prev[31] ^= 1; }},
};

class CambioDeForkProof : public ::testing::TestWithParam<CambioDePrueba> {};

TEST_P(CambioDeForkProof, MakesItFalse) {
  auto prueba = *detectar_fork(escritor_con_entradas().log(), divergente_en(2));
  ASSERT_TRUE(prueba.verificar());
  GetParam().cambiar(prueba);
  EXPECT_FALSE(prueba.verificar());
}

INSTANTIATE_TEST_SUITE_P(ForkProof, CambioDeForkProof, ::testing::ValuesIn(CAMBIOS),
                         [](const auto& info) { return std::string(info.param.nombre); });

// A proof from outside is decoded with the record codec; every cut-off
// encoding is refused.
TEST(ForkProof, TravelsAsARecord) {
  const auto prueba = *detectar_fork(escritor_con_entradas().log(), divergente_en(1));
  const auto bytes = plat::compact::to_bytes(prueba);
  const auto leida = plat::compact::from_bytes<ForkProof>(bytes);
  ASSERT_TRUE(leida.has_value());
  EXPECT_EQ(*leida, prueba);
  EXPECT_TRUE(leida->verificar());
  for (std::size_t n = 0; n < bytes.size(); n += 7)
    EXPECT_FALSE(plat::compact::from_bytes<ForkProof>(std::span(bytes).first(n)).has_value()) << n;
}

}  // namespace
