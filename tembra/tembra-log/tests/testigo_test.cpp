/*
 * Checks Testigo, a witness that keeps one log and one seal per key and judges each new one
 * against what it holds. A first valid item is kept, a later one replaces it when it moves
 * forward, and forks, steps back and invalid items leave it as it was. A seal with a broken anchor
 * is the exception: it is reported and still kept. Logs are accepted here just from the zero root,
 * and checkpoints are then answered from the kept log. Order matters, since each answer depends on
 * what was shown before.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "sello_fixture.hpp"

namespace {

using namespace tembra_log;
using namespace tembra_log::testing;

// A witness's logs chain from the zero root: the fixture's payloads written
// by desde_garuna, with extra payloads after them, or with other bytes from
// position k on (a fork of the same key and root).
LogFirmado log_de_cero(std::size_t extra = 0, std::optional<std::size_t> divergir_en = std::nullopt) {
  auto escritor = Escritor::desde_garuna(SEMILLA);
  auto cargas = payloads();
  for (std::size_t i = 0; i < extra; ++i) cargas.push_back({static_cast<std::uint8_t>(0x70 + i)});
  for (std::size_t i = 0; i < cargas.size(); ++i) {
    // The extra byte is added before signing, so the branch is a valid log and can count as a
    // fork, not as damage. log_de_cero(2, 0) gives six entries that differ from position 0 on.
    if (divergir_en && i >= *divergir_en) cargas[i].push_back(0xEE);
    escritor.anexar(cargas[i]);
  }
  return escritor.log();
}

// Each case shows a witness that keeps log_de_cero() a second log; `guarda`
// says whether the kept log becomes the shown one.
struct CasoLog {
  const char* nombre;
  std::function<LogFirmado()> mostrado;
  std::string esperado;
  // False also covers SinNovedad: an equal or shorter log does not replace the kept one.
  bool guarda;
};

// The change is made after signing and nothing is signed again, so these logs are damaged copies,
// unlike the branches of log_de_cero. With extra = 3 the log has seven entries, the first four of
// which the witness already holds.
LogFirmado cambiado(std::function<void(LogFirmado&)> cambio, std::size_t extra = 0) {
  LogFirmado log = log_de_cero(extra);
  cambio(log);
  return log;
}

// A fork is reported even when the shown log is longer, so length does not decide between
// branches. A log from another root has the same key and payloads but is PrevioRoto and not a
// fork, since its first entry does not chain from zero.
const CasoLog CASOS_LOG[] = {
    {"el_mismo", [] { return log_de_cero(); }, "SinNovedad", false},
    {"un_prefijo", [] { return cambiado([](LogFirmado& l) { l.entradas.resize(2); }); }, "SinNovedad", false},
    {"vacio_de_la_misma_clave", [] { return cambiado([](LogFirmado& l) { l.entradas.clear(); }); }, "SinNovedad",
     false},
    {"tres_entradas_mas", [] { return log_de_cero(3); }, "Avanza(3)", true},
    {"bifurcado_en_2", [] { return log_de_cero(0, 2); }, "Fork(seq 2)", false},
    {"bifurcado_en_0_y_mas_largo", [] { return log_de_cero(2, 0); }, "Fork(seq 0)", false},
    {"payload_cambiado_sin_firmar", [] { return cambiado([](LogFirmado& l) { l.entradas[2].payload[7] ^= 1; }); },
     "Invalido(FirmaInvalida)", false},
    {"seq_cambiado", [] { return cambiado([](LogFirmado& l) { l.entradas[1].seq = 9; }); }, "Invalido(SecuenciaRota)",
     false},
    {"prev_cambiado", [] { return cambiado([](LogFirmado& l) { l.entradas[3].prev[0] ^= 1; }); },
     "Invalido(PrevioRoto)", false},
    {"firma_cambiada", [] { return cambiado([](LogFirmado& l) { l.entradas[3].firma[33] ^= 1; }); },
     "Invalido(FirmaInvalida)", false},
    {"clave_cambiada",
     [] { return cambiado([](LogFirmado& l) { l.clave = par_hasheado(OTRA_SEMILLA).public_key(); }); },
     "Invalido(FirmaInvalida)", false},
    // The entries the witness already holds are not re-verified; one that was
    // changed is no longer one of them, and is caught.
    {"prefijo_alterado_y_alargado", [] { return cambiado([](LogFirmado& l) { l.entradas[1].firma[0] ^= 1; }, 3); },
     "Invalido(FirmaInvalida)", false},
    {"alargado_con_una_entrada_mal_firmada",
     [] { return cambiado([](LogFirmado& l) { l.entradas.back().firma[63] ^= 0x20; }, 3); }, "Invalido(FirmaInvalida)",
     false},
    {"desde_otra_raiz", [] { return escritor_con_entradas(SEMILLA, RAIZ).log(); }, "Invalido(PrevioRoto)", false},
};

class ObservacionLog : public ::testing::TestWithParam<CasoLog> {};

TEST_P(ObservacionLog, AnswersASecondLog) {
  Testigo testigo;
  const LogFirmado primero = log_de_cero();
  ASSERT_EQ(texto(testigo.observar_log(primero)), "Nuevo");

  const LogFirmado mostrado = GetParam().mostrado();
  const auto respuesta = testigo.observar_log(mostrado);
  EXPECT_EQ(texto(respuesta), GetParam().esperado);
  // The proof in the answer must stand by itself, without the witness or either full log.
  if (const auto* fork = std::get_if<observacion_log::Fork>(&respuesta)) {
    EXPECT_TRUE(fork->prueba.verificar());
  }

  // Looked up by the first log's key, because one case shows a log with a changed key and must not
  // disturb this one.
  const LogFirmado* guardado = testigo.log(primero.clave);
  ASSERT_NE(guardado, nullptr);
  EXPECT_EQ(*guardado, GetParam().guarda ? mostrado : primero);
}

INSTANTIATE_TEST_SUITE_P(Testigo, ObservacionLog, ::testing::ValuesIn(CASOS_LOG),
                         [](const auto& info) { return std::string(info.param.nombre); });

TEST(Testigo, FirstLogsAndLogsFromOtherRoots) {
  Testigo testigo;
  const LogFirmado vacio{{}, par_hasheado(SEMILLA).public_key()};
  // An empty log is accepted and fixes the key's starting point, so the four entries shown later
  // count as an advance from 0 and not as a new log.
  EXPECT_EQ(texto(testigo.observar_log(vacio)), "Nuevo");
  EXPECT_EQ(texto(testigo.observar_log(vacio)), "SinNovedad");
  EXPECT_EQ(texto(testigo.observar_log(log_de_cero())), "Avanza(4)");

  // A spend counter's log chains from its epoch root: never accepted here.
  auto cuenta = CuentaSoberana::nueva(OTRA_SEMILLA, 1);
  // The spend is needed: an empty log has no prev that could reveal a root other than zero.
  cuenta.gastar(3);
  EXPECT_EQ(texto(testigo.observar_log(cuenta.escritor().log())), "Invalido(PrevioRoto)");
  EXPECT_EQ(testigo.log(cuenta.escritor().log().clave), nullptr);
}

TEST(Testigo, AForkNeverReplacesTheKeptLog) {
  Testigo testigo;
  ASSERT_EQ(texto(testigo.observar_log(log_de_cero())), "Nuevo");
  // Nine entries that share just the first with the kept log. Showing it twice gives the same
  // answer, and the true log can still advance by 1 afterwards, which proves the branch was not
  // kept.
  const LogFirmado rama = log_de_cero(5, 1);
  EXPECT_EQ(texto(testigo.observar_log(rama)), "Fork(seq 1)");
  EXPECT_EQ(texto(testigo.observar_log(rama)), "Fork(seq 1)");
  EXPECT_EQ(texto(testigo.observar_log(log_de_cero(1))), "Avanza(1)");
}

// Each case shows a witness that keeps a valid seal S a second seal.
SelloEpoca sello_s() {
  SelloEpoca s;
  s.epoca = 2;
  s.gastado = 100;
  s.cabeza.fill(0xC0);
  s.num_entradas = 4;
  return firmado(s);
}

struct CasoSello {
  const char* nombre;
  std::function<SelloEpoca(const SelloEpoca& s)> mostrado;
  // The number in Avanza and AnclaRota is the growth in spent total, not in entries.
  std::string esperado;
  bool guarda;
};

SelloEpoca con(const SelloEpoca& s, std::function<void(SelloEpoca&)> cambio, bool refirmar = true) {
  SelloEpoca otro = s;
  cambio(otro);
  // Signs with SEMILLA, the key of S. With refirmar false the old signature stays, so the seal
  // fails before its fields are compared.
  if (refirmar) firmar(otro);
  return otro;
}

// Cases that are signed again reach the comparison with S, while unsigned changes stop at
// SelloInvalido, even where the total also falls. The kept seal changes on an advance and on a
// broken anchor, and stays on Repetido, Retroceso and Bifurcacion.
const CasoSello CASOS_SELLO[] = {
    {"el_mismo", [](const auto& s) { return s; }, "Repetido", false},
    {"firma_rota",
     [](const auto& s) {
       return con(
           s, [](auto& o) { o.firma[0] ^= 1; }, false);
     },
     "SelloInvalido", false},
    {"campo_cambiado_sin_refirmar",
     [](const auto& s) {
       return con(
           s, [](auto& o) { o.gastado += 1; }, false);
     },
     "SelloInvalido", false},
    {"firma_rota_antes_que_retroceso",
     [](const auto& s) {
       return con(
           s,
           [](auto& o) {
             o.gastado = 1;
             o.firma[0] ^= 1;
           },
           false);
     },
     "SelloInvalido", false},
    {"mas_entradas_y_mas_gastado",
     [](const auto& s) {
       return con(s, [](auto& o) {
         o.num_entradas = 6;
         // 130 - 100 gives Avanza(30).
         o.gastado = 130;
         o.cabeza.fill(0xC1);
       });
     },
     "Avanza(30)", true},
    {"gastado_menor", [](const auto& s) { return con(s, [](auto& o) { o.gastado = 90; }); }, "Retroceso(100, 90)",
     false},
    {"menos_entradas", [](const auto& s) { return con(s, [](auto& o) { o.num_entradas = 3; }); }, "Retroceso(4, 3)",
     false},
    {"epoca_anterior", [](const auto& s) { return con(s, [](auto& o) { o.epoca = 1; }); }, "Retroceso(2, 1)", false},
    {"otra_cabeza", [](const auto& s) { return con(s, [](auto& o) { o.cabeza[3] ^= 1; }); }, "Bifurcacion", false},
    {"otra_ancla", [](const auto& s) { return con(s, [](auto& o) { o.ancla[3] ^= 1; }); }, "Bifurcacion", false},
    {"epoca_siguiente_anclada",
     [](const auto& s) {
       // Capturing s by reference is fine because con runs the lambda before it returns.
       return con(s, [&s](auto& o) {
         o.epoca = 3;
         o.gastado = 100;
         o.num_entradas = 0;
         // The anchor is the hash of S, as the directly following epoch requires. The total stays
         // at 100, so the answer is Avanza(0), and the seal is kept all the same because the epoch
         // moved on.
         o.ancla = s.hash();
       });
     },
     "Avanza(0)", true},
    {"epoca_siguiente_sin_ancla",
     [](const auto& s) {
       return con(s, [](auto& o) {
         // Epoch 3 directly follows 2, but the anchor is still the one S carries and not the hash
         // of S. The answer gives 125 - 100 = 25, and the seal becomes the one later seals are
         // compared with.
         o.epoca = 3;
         o.gastado = 125;
         o.num_entradas = 1;
       });
     },
     "AnclaRota(25)", true},
};

class ObservacionSello : public ::testing::TestWithParam<CasoSello> {};

TEST_P(ObservacionSello, AnswersASecondSeal) {
  Testigo testigo;
  const SelloEpoca s = sello_s();
  ASSERT_EQ(texto(testigo.observar_sello(s)), "Nuevo");
  const SelloEpoca mostrado = GetParam().mostrado(s);
  EXPECT_EQ(texto(testigo.observar_sello(mostrado)), GetParam().esperado);
  const SelloEpoca* guardado = testigo.sello(s.clave);
  ASSERT_NE(guardado, nullptr);
  EXPECT_EQ(*guardado, GetParam().guarda ? mostrado : s);
}

INSTANTIATE_TEST_SUITE_P(Testigo, ObservacionSello, ::testing::ValuesIn(CASOS_SELLO),
                         [](const auto& info) { return std::string(info.param.nombre); });

TEST(Testigo, SealsOfOtherKeysAreKeptApart) {
  Testigo testigo;
  const SelloEpoca propio = sello_s();
  // Same fields under another key: seals are stored by key, so this is Nuevo and not Repetido.
  const SelloEpoca ajeno = firmado(sello_s(), OTRA_SEMILLA);
  EXPECT_EQ(texto(testigo.observar_sello(propio)), "Nuevo");
  EXPECT_EQ(texto(testigo.observar_sello(ajeno)), "Nuevo");
  EXPECT_EQ(*testigo.sello(propio.clave), propio);
  EXPECT_EQ(*testigo.sello(ajeno.clave), ajeno);
  EXPECT_EQ(testigo.sello(RAIZ), nullptr);
}

// A counter walked through three epochs, its seals shown to a witness as it goes.
TEST(Testigo, WatchesACounterThroughThreeEpochs) {
  Testigo testigo;
  auto primera = CuentaSoberana::nueva(SEMILLA, 1);
  EXPECT_EQ(texto(testigo.observar_sello(primera.sellar())), "Nuevo");
  primera.gastar(5);
  primera.gastar(7);
  const SelloEpoca sello1 = primera.sellar();
  EXPECT_EQ(texto(testigo.observar_sello(sello1)), "Avanza(12)");
  EXPECT_EQ(texto(testigo.observar_sello(sello1)), "Repetido");
  EXPECT_EQ(reconstruir_gasto(primera.escritor().log(), 1, 0, RAIZ_CERO), sello1.gastado);

  // The next epoch takes both the total, 12, and the hash of the last seal; leaving out the hash
  // would give AnclaRota, as the fourth epoch shows.
  auto segunda = CuentaSoberana::reanudar_tras(SEMILLA, 2, sello1.gastado, sello1.hash());
  // The key comes from the seed alone, so it stays the same across epochs and the witness can link
  // them.
  EXPECT_EQ(segunda.sellar().clave, sello1.clave);
  segunda.gastar_por(Hash{0xBE}, 30);
  const SelloEpoca sello2 = segunda.sellar();
  EXPECT_EQ(texto(cotejar_sello(sello1, sello2, sello1.clave)), "Coherente");
  EXPECT_EQ(texto(testigo.observar_sello(sello2)), "Avanza(30)");
  // 12 carried over + 30 = 42, recomputed with the first seal's hash as anchor because that hash
  // is part of the second log's root.
  EXPECT_EQ(reconstruir_gasto(segunda.escritor().log(), 2, 12, sello1.hash()), 42u);
  // The first epoch's seal, shown late, is a step back.
  EXPECT_EQ(texto(testigo.observar_sello(sello1)), "Retroceso(42, 12)");

  auto tercera = CuentaSoberana::reanudar_tras(SEMILLA, 3, sello2.gastado, sello2.hash());
  tercera.gastar(8);
  // A zero spend leaves the total at 42 + 8 = 50.
  tercera.gastar(0);
  const SelloEpoca sello3 = tercera.sellar();
  EXPECT_EQ(texto(testigo.observar_sello(sello3)), "Avanza(8)");
  EXPECT_TRUE(sello_concuerda(sello3, 3, 50, sello1.clave));
  EXPECT_EQ(reconstruir_gasto(tercera.escritor().log(), 3, 42, sello2.hash()), 50u);
  EXPECT_EQ(*testigo.sello(sello3.clave), sello3);

  // A fourth epoch started without its anchor is flagged but kept, and the
  // next seal is compared with it.
  auto cuarta = CuentaSoberana::reanudar(SEMILLA, 4, sello3.gastado);
  const SelloEpoca sello4 = cuarta.sellar();
  // The total is carried over unchanged, so the growth is 50 - 50 = 0.
  EXPECT_EQ(texto(testigo.observar_sello(sello4)), "AnclaRota(0)");
  cuarta.gastar(1);
  // Compared with sello4, which has the same epoch and anchor, this is a plain advance of 1. Had
  // sello4 not been kept, the comparison would be with sello3 and the anchor would be flagged
  // again.
  EXPECT_EQ(texto(testigo.observar_sello(cuarta.sellar())), "Avanza(1)");
  // Two copies of the fourth epoch that went different ways.
  auto gemela = CuentaSoberana::reanudar(SEMILLA, 4, sello3.gastado);
  // Both copies now have one entry, for 1 and for 2, so their heads differ at the same count. The
  // higher total, 52 against 51, does not turn the split into an advance.
  gemela.gastar(2);
  EXPECT_EQ(texto(testigo.observar_sello(gemela.sellar())), "Bifurcacion");
}

class Checkpoints : public ::testing::Test {
 protected:
  void SetUp() override {
    auto escritor = Escritor::desde_garuna(SEMILLA);
    // Five entries with the distinct payloads 0 to 4, so no two positions can be confused when
    // heads are compared.
    for (std::uint8_t i = 0; i < 5; ++i) escritor.anexar({i});
    log_ = escritor.log();
    ASSERT_EQ(texto(testigo_.observar_log(log_)), "Nuevo");
  }

  CotejoCheckpoint cotejar(std::uint64_t n, const Hash& cabeza) const {
    return testigo_.cotejar(Checkpoint{log_.clave, cabeza, n});
  }

  Testigo testigo_;
  LogFirmado log_;
};

TEST_F(Checkpoints, GivesTheKeptHeadAndLength) {
  EXPECT_EQ(testigo_.checkpoint(log_.clave), (Checkpoint{log_.clave, log_.cabeza(), 5}));
  EXPECT_EQ(testigo_.checkpoint(RAIZ), std::nullopt);
  Testigo vacio;
  const LogFirmado sin_entradas{{}, log_.clave};
  ASSERT_EQ(texto(vacio.observar_log(sin_entradas)), "Nuevo");
  // An empty kept log still has a checkpoint, with zero entries and the zero hash; no checkpoint
  // means that the key is unknown.
  EXPECT_EQ(vacio.checkpoint(log_.clave), (Checkpoint{log_.clave, RAIZ_CERO, 0}));
}

TEST_F(Checkpoints, ChecksAnotherCheckpoint) {
  Hash no_cero{};
  // Just the last byte differs from zero, so the comparison must cover the full head.
  no_cero[31] = 1;
  EXPECT_EQ(cotejar(0, RAIZ_CERO), CotejoCheckpoint::Coincide);
  EXPECT_EQ(cotejar(0, no_cero), CotejoCheckpoint::Difiere);  // zero entries, non-zero head
  EXPECT_EQ(cotejar(0, log_.entradas[0].hash()), CotejoCheckpoint::Difiere);
  // A checkpoint of n entries is compared with the hash of entry n - 1, so 3 goes with entradas[2]
  // and the hash of entradas[3] differs.
  EXPECT_EQ(cotejar(3, log_.entradas[2].hash()), CotejoCheckpoint::Coincide);
  EXPECT_EQ(cotejar(3, log_.entradas[3].hash()), CotejoCheckpoint::Difiere);
  EXPECT_EQ(cotejar(5, log_.cabeza()), CotejoCheckpoint::Coincide);
  // The witness holds 5 entries and cannot judge a sixth, so the answer is out of reach rather
  // than a mismatch, whatever head is given.
  EXPECT_EQ(cotejar(6, log_.cabeza()), CotejoCheckpoint::FueraDeAlcance);
  EXPECT_EQ(cotejar(std::numeric_limits<std::uint64_t>::max(), log_.cabeza()), CotejoCheckpoint::FueraDeAlcance);
  // For a known key, zero entries with the zero head would match; an unknown key has to be told
  // apart before that.
  EXPECT_EQ(testigo_.cotejar(Checkpoint{par_hasheado(OTRA_SEMILLA).public_key(), RAIZ_CERO, 0}),
            CotejoCheckpoint::Desconocida);
}

}  // namespace
