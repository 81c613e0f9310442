#include <benchmark/benchmark.h>

#include <sodium.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <vector>

#include "tembra_log/tembra_log.hpp"

namespace {

using tembra_log::Escritor;

constexpr std::array<std::uint8_t, 32> SEMILLA{0x5E, 0xED, 1, 2, 3};
constexpr tembra_log::Hash RAIZ{0x0A, 0x0B};
constexpr std::size_t ENTRADAS = 10'000;

// CPU time of the calling thread, as a std::chrono clock.
struct RelojDeCpu {
  using duration = std::chrono::nanoseconds;
  using time_point = std::chrono::time_point<RelojDeCpu>;
  static time_point now() noexcept {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return time_point(std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec));
  }
};

// A match of 10,000 moves: one signature and two digests per entry.
void BM_Anexar10000EntradasDeUnByte(benchmark::State& state) {
  for (auto _ : state) {
    auto escritor = *Escritor::desde_garuna_estandar_con_raiz(SEMILLA, RAIZ);
    for (std::size_t i = 0; i < ENTRADAS; ++i) escritor.anexar({static_cast<std::uint8_t>(i % 6)});
    benchmark::DoNotOptimize(escritor.cabeza());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * ENTRADAS));
}
BENCHMARK(BM_Anexar10000EntradasDeUnByte)->Unit(benchmark::kMillisecond);

void BM_Verificar10000Entradas(benchmark::State& state) {
  auto escritor = *Escritor::desde_garuna_estandar_con_raiz(SEMILLA, RAIZ);
  for (std::size_t i = 0; i < ENTRADAS; ++i) escritor.anexar({static_cast<std::uint8_t>(i % 6)});
  const auto& log = escritor.log();
  for (auto _ : state) {
    const auto resultado = log.verificar_desde(RAIZ);
    if (!resultado) state.SkipWithError("el log no verifica");
    benchmark::DoNotOptimize(resultado);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * ENTRADAS));
}
BENCHMARK(BM_Verificar10000Entradas)->Unit(benchmark::kMillisecond);

// The log's verification per entry against libsodium's bare verification of
// the same entries' signatures over their digests, timed in turns on a
// 1,000-entry log so that both see the same machine, in the thread's CPU time
// (time spent waiting for a core on a busy machine is not either's); razon is
// the median of the iterations' ratios. Goal: razon <= 1.03.
void BM_VerificarFrenteASodium(benchmark::State& state) {
  using Reloj = RelojDeCpu;
  constexpr std::size_t ENTRADAS_VERIFICADAS = 1'000;
  auto escritor = *Escritor::desde_garuna_estandar_con_raiz(SEMILLA, RAIZ);
  for (std::size_t i = 0; i < ENTRADAS_VERIFICADAS; ++i) escritor.anexar({static_cast<std::uint8_t>(i % 6)});
  const auto& log = escritor.log();
  std::vector<tembra_log::Hash> digests;
  for (const auto& entrada : log.entradas) digests.push_back(entrada.hash());
  if (sodium_init() < 0) state.SkipWithError("libsodium no arranca");
  Reloj::duration del_log{}, de_sodium{};
  std::vector<double> razones;
  for (auto _ : state) {
    const auto t0 = Reloj::now();
    const auto resultado = log.verificar_desde(RAIZ);
    const auto t1 = Reloj::now();
    int fallos = 0;
    for (std::size_t i = 0; i < ENTRADAS_VERIFICADAS; ++i)
      fallos += crypto_sign_verify_detached(log.entradas[i].firma.data(), digests[i].data(), digests[i].size(),
                                            log.clave.data()) != 0;
    const auto t2 = Reloj::now();
    if (!resultado || fallos != 0) state.SkipWithError("el log no verifica");
    benchmark::DoNotOptimize(fallos);
    del_log += t1 - t0;
    de_sodium += t2 - t1;
    razones.push_back(std::chrono::duration<double>(t1 - t0) / std::chrono::duration<double>(t2 - t1));
  }
  const double n = static_cast<double>(state.iterations()) * ENTRADAS_VERIFICADAS;
  const auto us = [n](Reloj::duration d) { return std::chrono::duration<double, std::micro>(d).count() / n; };
  std::sort(razones.begin(), razones.end());
  state.counters["us_log_por_entrada"] = us(del_log);
  state.counters["us_sodium_por_entrada"] = us(de_sodium);
  state.counters["razon"] = razones.empty() ? 0.0 : razones[razones.size() / 2];
}
BENCHMARK(BM_VerificarFrenteASodium)->MinTime(3.0)->Unit(benchmark::kMillisecond);

void BM_ResumenDeEntrada(benchmark::State& state) {
  const std::vector<std::uint8_t> payload(static_cast<std::size_t>(state.range(0)), 0x33);
  for (auto _ : state) benchmark::DoNotOptimize(tembra_log::EntradaFirmada::resumen(42, RAIZ, payload));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * (40 + payload.size())));
}
BENCHMARK(BM_ResumenDeEntrada)->Arg(1)->Arg(1500);

}  // namespace
