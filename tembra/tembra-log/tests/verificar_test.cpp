/*
 * Checks that a damaged signed log fails with the right error at the right entry. Each row of the
 * mutation table damages a fresh log that verified, which must then fail both whole and when cut
 * just after the faulty entry, while the entries before it still pass. The other tests pin the
 * starting root, the empty log, the head, the compact encoding, and exactly which bytes are hashed
 * and signed.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "log_fixture.hpp"
#include "plat/compact/compact.hpp"

namespace tembra_log {
// Sits in the enum's namespace so GoogleTest finds it by argument-dependent lookup. The
// enumerator's number indexes the array, so the names must follow the enum's order.
void PrintTo(ErrorLog error, std::ostream* out) {
  static const char* const NOMBRES[] = {"SecuenciaRota", "PrevioRoto", "FirmaInvalida"};
  *out << NOMBRES[static_cast<int>(error)];
}
}  // namespace tembra_log

namespace {

using namespace tembra_log;
using namespace tembra_log::testing;

struct Mutacion {
  const char* nombre;
  std::function<void(LogFirmado&)> cambiar;
  ErrorLog error;
  std::size_t posicion;  // the first entry at fault
};

// Adds the Ed25519 group order L to s, the little-endian scalar in bytes 32 to 63. The group
// equation still holds for s + L, because L times the base point is the identity, so it takes a
// check that s < L to reject the result.
void sumar_orden_del_grupo_a_s(tembra_core::Signature& firma) {
  static constexpr std::array<std::uint8_t, 32> L{0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7,
                                                  0xa2, 0xde, 0xf9, 0xde, 0x14, 0,    0,    0,    0,    0,    0,
                                                  0,    0,    0,    0,    0,    0,    0,    0,    0,    0x10};
  unsigned acarreo = 0;
  for (std::size_t i = 0; i < 32; ++i) {
    // 0xff + 0xed gives 0x1ec: 0xec is stored and 1 carried. With s below L the total stays under
    // 2^254, so no carry is left after the last byte.
    const unsigned suma = firma[32 + i] + L[i] + acarreo;
    firma[32 + i] = static_cast<std::uint8_t>(suma);
    acarreo = suma >> 8;
  }
}

// Several rows break more than one check, which fixes the precedence: sequence, then link, then
// signature. Swapping entries 1 and 2 also breaks links yet must give SecuenciaRota; altering prev
// also changes the signed digest yet must give PrevioRoto. The fixture's entry 2 needs a payload
// of more than 1000 bytes.
const Mutacion MUTACIONES[] = {
    {"entradas_1_y_2_intercambiadas", [](LogFirmado& l) { std::swap(l.entradas[1], l.entradas[2]); },
     ErrorLog::SecuenciaRota, 1},
    {"entradas_0_y_3_intercambiadas", [](LogFirmado& l) { std::swap(l.entradas[0], l.entradas[3]); },
     ErrorLog::SecuenciaRota, 0},
    {"entrada_1_quitada", [](LogFirmado& l) { l.entradas.erase(l.entradas.begin() + 1); }, ErrorLog::SecuenciaRota, 1},
    {"seq_de_2_cambiado", [](LogFirmado& l) { l.entradas[2].seq = 5; }, ErrorLog::SecuenciaRota, 2},
    {"prev_de_2_cambiado", [](LogFirmado& l) { l.entradas[2].prev[17] ^= 0x01; }, ErrorLog::PrevioRoto, 2},
    {"prev_de_0_en_la_raiz_cero", [](LogFirmado& l) { l.entradas[0].prev = RAIZ_CERO; }, ErrorLog::PrevioRoto, 0},
    {"byte_del_payload_grande", [](LogFirmado& l) { l.entradas[2].payload[1000] ^= 0x01; }, ErrorLog::FirmaInvalida,
     2},
    {"payload_alargado", [](LogFirmado& l) { l.entradas[1].payload.push_back(0); }, ErrorLog::FirmaInvalida, 1},
    {"payload_vacio_rellenado", [](LogFirmado& l) { l.entradas[0].payload = {0}; }, ErrorLog::FirmaInvalida, 0},
    {"r_cambiado", [](LogFirmado& l) { l.entradas[3].firma[5] ^= 0x10; }, ErrorLog::FirmaInvalida, 3},
    {"s_cambiado", [](LogFirmado& l) { l.entradas[3].firma[50] ^= 0x10; }, ErrorLog::FirmaInvalida, 3},
    {"s_mas_l", [](LogFirmado& l) { sumar_orden_del_grupo_a_s(l.entradas[1].firma); }, ErrorLog::FirmaInvalida, 1},
    {"otra_clave_valida", [](LogFirmado& l) { l.clave = par_hasheado(OTRA_SEMILLA).public_key(); },
     ErrorLog::FirmaInvalida, 0},
    {"clave_que_no_es_un_punto",
     [](LogFirmado& l) {
       // An unusable key shows up as a signature failure at entry 0, not as an error of its own.
       l.clave = {};
       l.clave[0] = 2;
     },
     ErrorLog::FirmaInvalida, 0},
    // Signed by the right key, but over the payload instead of the digest.
    {"firma_sobre_el_payload_crudo",
     [](LogFirmado& l) { l.entradas[1].firma = par_hasheado(SEMILLA).sign(l.entradas[1].payload); },
     ErrorLog::FirmaInvalida, 1},
    // A valid replacement of entry 1 breaks the link of entry 2.
    {"entrada_1_refirmada_con_otro_payload",
     [](LogFirmado& l) {
       auto& e = l.entradas[1];
       e.payload = {0x42};
       // The digest covers the new payload, so the payload is set first; seq and prev stay, so
       // entry 1 itself passes.
       e.firma = par_hasheado(SEMILLA).sign(EntradaFirmada::resumen(e.seq, e.prev, e.payload));
     },
     ErrorLog::PrevioRoto, 2},
};

void PrintTo(const Mutacion& m, std::ostream* out) { *out << m.nombre; }

class Mutaciones : public ::testing::TestWithParam<Mutacion> {};

TEST_P(Mutaciones, DanSuErrorEnLaPrimeraEntradaAfectada) {
  const auto& m = GetParam();
  LogFirmado log = escritor_con_entradas().log();
  ASSERT_TRUE(log.verificar_desde(RAIZ));
  m.cambiar(log);

  EXPECT_EQ(log.verificar_desde(RAIZ), std::unexpected(m.error));

  // The entries before the fault still verify; the fault shows as soon as its
  // entry is included.
  LogFirmado antes{{log.entradas.begin(), log.entradas.begin() + static_cast<std::ptrdiff_t>(m.posicion)}, log.clave};
  // The error carries no index, so two cuts locate the fault: posicion entries must pass, one more
  // must fail. For posicion 0 this cut is empty and passes even with a replaced key.
  EXPECT_TRUE(antes.verificar_desde(RAIZ));
  LogFirmado hasta{{log.entradas.begin(), log.entradas.begin() + static_cast<std::ptrdiff_t>(m.posicion) + 1},
                   log.clave};
  EXPECT_EQ(hasta.verificar_desde(RAIZ), std::unexpected(m.error));
}

INSTANTIATE_TEST_SUITE_P(LogFirmado, Mutaciones, ::testing::ValuesIn(MUTACIONES),
                         [](const auto& info) { return std::string(info.param.nombre); });

TEST(LogFirmado, VerificaDesdeSuRaizYNoDesdeOtra) {
  const LogFirmado log = escritor_con_entradas().log();
  ASSERT_EQ(log.entradas.size(), 4u);
  EXPECT_TRUE(log.verificar_desde(RAIZ));
  // verificar() starts from the zero root, so it accepts only the second log below.
  EXPECT_EQ(log.verificar(), std::unexpected(ErrorLog::PrevioRoto));
  EXPECT_EQ(log.verificar_desde(OTRA_RAIZ), std::unexpected(ErrorLog::PrevioRoto));

  const LogFirmado desde_cero = escritor_con_entradas(SEMILLA, RAIZ_CERO).log();
  EXPECT_TRUE(desde_cero.verificar());
  EXPECT_EQ(desde_cero.verificar_desde(RAIZ), std::unexpected(ErrorLog::PrevioRoto));
}

TEST(LogFirmado, VacioVerificaDesdeCualquierRaizYSuCabezaEsCero) {
  const LogFirmado vacio{{}, par_hasheado(SEMILLA).public_key()};
  EXPECT_TRUE(vacio.verificar());
  EXPECT_TRUE(vacio.verificar_desde(RAIZ));
  EXPECT_TRUE(LogFirmado{}.verificar_desde(OTRA_RAIZ));  // even with a key that is no point
  EXPECT_EQ(vacio.cabeza(), RAIZ_CERO);
}

TEST(LogFirmado, CabezaEsElResumenDeLaUltimaEntrada) {
  const LogFirmado log = escritor_con_entradas().log();
  EXPECT_EQ(log.cabeza(), log.entradas.back().hash());
  for (std::size_t i = 1; i < log.entradas.size(); ++i) EXPECT_EQ(log.entradas[i].prev, log.entradas[i - 1].hash());
}

TEST(LogFirmado, SobreviveLaCodificacionCompacta) {
  const LogFirmado log = escritor_con_entradas().log();
  const auto bytes = plat::compact::to_bytes(log);
  const auto leido = plat::compact::from_bytes<LogFirmado>(bytes);
  ASSERT_TRUE(leido);
  EXPECT_EQ(*leido, log);
  EXPECT_TRUE(leido->verificar_desde(RAIZ));
}

TEST(EntradaFirmada, ResumenEsBlake3DeSeqPrevYPayloadSinSeparadores) {
  Hash prev{};
  for (std::size_t i = 0; i < prev.size(); ++i) prev[i] = static_cast<std::uint8_t>(0xA0 + i);
  const std::uint64_t seq = 0x0102030405060708;
  for (const auto& payload : payloads()) {
    // The low byte of seq comes first, so 0x0102030405060708 begins with 0x08; its distinct bytes
    // expose a wrong order.
    std::vector<std::uint8_t> contiguo{0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01};
    contiguo.insert(contiguo.end(), prev.begin(), prev.end());
    contiguo.insert(contiguo.end(), payload.begin(), payload.end());
    EXPECT_EQ(EntradaFirmada::resumen(seq, prev, payload), format::cable::hash(contiguo)) << payload.size();
  }
}

TEST(EntradaFirmada, FirmaValidaSoloBajoSuClaveYSobreSuResumen) {
  const LogFirmado log = escritor_con_entradas().log();
  const auto& entrada = log.entradas[2];
  EXPECT_TRUE(entrada.verificar_firma(log.clave));
  EXPECT_FALSE(entrada.verificar_firma(par_hasheado(OTRA_SEMILLA).public_key()));
  tembra_core::PublicKey no_es_punto{2};
  EXPECT_FALSE(entrada.verificar_firma(no_es_punto));
  EXPECT_TRUE(tembra_core::verify_signature(log.clave, entrada.hash(), entrada.firma));
  // Same key and signature, but the raw payload is not what was signed.
  EXPECT_FALSE(tembra_core::verify_signature(log.clave, entrada.payload, entrada.firma));
}

}  // namespace
