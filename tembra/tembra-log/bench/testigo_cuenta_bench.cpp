#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>

#include "tembra_log/tembra_log.hpp"

namespace {

using namespace tembra_log;

constexpr std::array<std::uint8_t, 32> SEMILLA{0xC0, 0x47, 0xA0, 1, 2, 3};
constexpr std::size_t ENTRADAS = 10'000;

// A counter's epoch of 10,000 spends, recomputed: 10,000 payload checks and
// sums, then the log verified from the epoch root.
void BM_ReconstruirGasto10000(benchmark::State& state) {
  constexpr Hash ANCLA{0xA1};
  auto cuenta = CuentaSoberana::reanudar_tras(SEMILLA, 7, 1000, ANCLA);
  for (std::size_t i = 0; i < ENTRADAS; ++i) cuenta.gastar(i % 97);
  const LogFirmado& log = cuenta.escritor().log();
  for (auto _ : state) {
    const auto total = reconstruir_gasto(log, 7, 1000, ANCLA);
    if (total != cuenta.gastado()) state.SkipWithError("el total no coincide");
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * ENTRADAS));
}
BENCHMARK(BM_ReconstruirGasto10000)->Unit(benchmark::kMillisecond);

LogFirmado log_de(std::size_t entradas) {
  auto escritor = Escritor::desde_garuna(SEMILLA);
  for (std::size_t i = 0; i < entradas; ++i) escritor.anexar({static_cast<std::uint8_t>(i), 0x5A});
  return escritor.log();
}

// First sight of a 10,000-entry log: every signature checked, a copy kept.
void BM_ObservarLogNuevo10000(benchmark::State& state) {
  const LogFirmado log = log_de(ENTRADAS);
  for (auto _ : state) {
    Testigo testigo;
    const auto respuesta = testigo.observar_log(log);
    if (!std::holds_alternative<observacion_log::Nuevo>(respuesta)) state.SkipWithError("no es Nuevo");
    benchmark::DoNotOptimize(respuesta);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * ENTRADAS));
}
BENCHMARK(BM_ObservarLogNuevo10000)->Unit(benchmark::kMillisecond);

// The kept 10,000-entry log shown again: compared, nothing re-verified.
void BM_ObservarLogSinNovedad10000(benchmark::State& state) {
  const LogFirmado log = log_de(ENTRADAS);
  Testigo testigo;
  (void)testigo.observar_log(log);
  for (auto _ : state) {
    const auto respuesta = testigo.observar_log(log);
    if (!std::holds_alternative<observacion_log::SinNovedad>(respuesta)) state.SkipWithError("no es SinNovedad");
    benchmark::DoNotOptimize(respuesta);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * ENTRADAS));
}
BENCHMARK(BM_ObservarLogSinNovedad10000)->Unit(benchmark::kMillisecond);

// A kept log of 10,000 entries that grew by one: 10,000 entries compared,
// one signature checked, the kept copy replaced. Each iteration observes on a
// copy of a witness that holds the shorter log, made and released outside the
// timing (the witness that verified it is built once: verifying 10,000
// signatures per iteration would make the run last hours). One item is the
// one entry the log advanced by.
void BM_ObservarLogAvanza10000(benchmark::State& state) {
  const LogFirmado largo = log_de(ENTRADAS + 1);
  Testigo preparado;
  if (!std::holds_alternative<observacion_log::Nuevo>(preparado.observar_log(log_de(ENTRADAS))))
    state.SkipWithError("el log corto no es Nuevo");
  for (auto _ : state) {
    state.PauseTiming();
    auto testigo = std::make_unique<Testigo>(preparado);
    state.ResumeTiming();
    const auto respuesta = testigo->observar_log(largo);
    if (respuesta != ObservacionLog{observacion_log::Avanza{1}}) state.SkipWithError("no es Avanza(1)");
    benchmark::DoNotOptimize(respuesta);
    state.PauseTiming();
    testigo.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_ObservarLogAvanza10000)->Unit(benchmark::kMicrosecond);

// A fork at the last of 10,000 entries: found, proven and handed back.
void BM_ObservarLogFork10000(benchmark::State& state) {
  const LogFirmado log = log_de(ENTRADAS);
  LogFirmado rama = log_de(ENTRADAS - 1);
  {
    auto escritor = *Escritor::reanudar(SEMILLA, rama);
    escritor.anexar({0xFF});
    rama = escritor.log();
  }
  Testigo testigo;
  (void)testigo.observar_log(log);
  for (auto _ : state) {
    const auto respuesta = testigo.observar_log(rama);
    if (!std::holds_alternative<observacion_log::Fork>(respuesta)) state.SkipWithError("no es Fork");
    benchmark::DoNotOptimize(respuesta);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * ENTRADAS));
}
BENCHMARK(BM_ObservarLogFork10000)->Unit(benchmark::kMillisecond);

void BM_SellarYCotejar(benchmark::State& state) {
  auto cuenta = CuentaSoberana::nueva(SEMILLA, 1);
  cuenta.gastar(3);
  const auto anterior = cuenta.sellar();
  cuenta.gastar(4);
  for (auto _ : state) {
    const auto posterior = cuenta.sellar();
    benchmark::DoNotOptimize(cotejar_sello(anterior, posterior, posterior.clave));
  }
}
BENCHMARK(BM_SellarYCotejar)->Unit(benchmark::kMicrosecond);

}  // namespace
