#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "tembra_log/tembra_log.hpp"

namespace {

using tembra_log::Escritor;

constexpr std::array<std::uint8_t, 32> SEMILLA{0x5E, 0xED, 1, 2, 3};
constexpr tembra_log::Hash RAIZ{0x0A, 0x0B};
constexpr std::size_t ENTRADAS = 10'000;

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

void BM_ResumenDeEntrada(benchmark::State& state) {
  const std::vector<std::uint8_t> payload(static_cast<std::size_t>(state.range(0)), 0x33);
  for (auto _ : state) benchmark::DoNotOptimize(tembra_log::EntradaFirmada::resumen(42, RAIZ, payload));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * (40 + payload.size())));
}
BENCHMARK(BM_ResumenDeEntrada)->Arg(1)->Arg(1500);

}  // namespace
