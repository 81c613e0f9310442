// Floor generation per level over 32 fixed seeds, the uniqueness search and
// one move. The generator runs on the UI thread whenever a floor is won and
// for every floor of a replayed match, so its mean and worst case per floor
// are what matter: a frame of the game's tick is 33 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <vector>

#include "tolvex_garuna_core/tolvex_garuna_core.hpp"

namespace {

using namespace tolvex_garuna_core;
using namespace tolvex_garuna_core::juego;

std::array<std::uint64_t, 32> semillas() {
  std::array<std::uint64_t, 32> s{};
  azar::SplitMix64 azar{0x7a11e5};
  for (auto& x : s) x = azar.siguiente();
  return s;
}

// One iteration generates the floors of all 32 seeds; counters give the mean,
// the worst (the 99th percentile of 32 samples) and the attempts per floor.
void BM_generar_piso(benchmark::State& state) {
  const auto& nivel = generador::nivel_de(static_cast<std::uint32_t>(state.range(0)));
  const auto lista = semillas();
  std::vector<double> ms;
  double intentos = 0;
  for (auto _ : state) {
    for (auto s : lista) {
      const auto inicio = std::chrono::steady_clock::now();
      auto g = generador::generar_piso(s, 80, nivel);
      const auto fin = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(g);
      ms.push_back(std::chrono::duration<double, std::milli>(fin - inicio).count());
      intentos += g.intentos;
    }
  }
  std::sort(ms.begin(), ms.end());
  double total = 0;
  for (double m : ms) total += m;
  const auto p99 = ms[std::min(ms.size() - 1, static_cast<std::size_t>(0.99 * static_cast<double>(ms.size())))];
  state.counters["ms_por_piso"] = total / static_cast<double>(ms.size());
  state.counters["ms_p99"] = p99;
  state.counters["ms_max"] = ms.back();
  state.counters["intentos_por_piso"] = intentos / static_cast<double>(ms.size());
  state.SetItemsProcessed(static_cast<std::int64_t>(ms.size()));
}
BENCHMARK(BM_generar_piso)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// The uniqueness search on the clues of generated floors (one unique, the
// rest of the sample as it comes from random figures).
void BM_soluciones_hasta_dos(benchmark::State& state) {
  std::vector<nonograma::Pistas> lista;
  azar::SplitMix64 azar{99};
  for (int i = 0; i < 64; ++i) {
    nonograma::Celdas figura{};
    for (int k = 0; k < 8; ++k) figura[azar.indice(36)] = true;
    lista.push_back(nonograma::Pistas::de_figura(figura));
  }
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(nonograma::soluciones_hasta_dos(lista[i++ % lista.size()]));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_soluciones_hasta_dos);

// One move with the floor's rules: the winning run of a generated floor is
// replayed on a copy, and the time is reported per move.
void BM_aplicar(benchmark::State& state) {
  const auto g = generador::generar_piso(139, 80, generador::nivel_de(3));
  std::int64_t movidas = 0;
  for (auto _ : state) {
    piso::Piso p = g.piso;
    for (auto j : g.jugadas) benchmark::DoNotOptimize(p.aplicar(j));
    movidas += static_cast<std::int64_t>(g.jugadas.size());
  }
  state.SetItemsProcessed(movidas);
}
BENCHMARK(BM_aplicar);

}  // namespace
