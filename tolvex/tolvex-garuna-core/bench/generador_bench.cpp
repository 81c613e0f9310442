// Floor generation per level over 300 fixed seeds, the uniqueness search and
// one move. The generator runs on the UI thread whenever a floor is won and
// for every floor of a replayed match, so its mean and worst case per floor
// are what matter: a frame of the game's tick is 33 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <vector>

#include "tolvex_garuna_core/tolvex_garuna_core.hpp"

namespace {

using namespace tolvex_garuna_core;
using namespace tolvex_garuna_core::juego;

// Enough distinct floors for a 99th percentile that is not simply the
// slowest one.
constexpr std::size_t PISOS = 300;

std::vector<std::uint64_t> semillas() {
  std::vector<std::uint64_t> s(PISOS);
  azar::SplitMix64 azar{0x7a11e5};
  for (auto& x : s) x = azar.siguiente();
  return s;
}

// CPU time of the calling thread: the floors are timed one by one, and a
// loaded machine should not count the time this thread spent waiting.
double ms_de_cpu() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// One iteration generates the 300 floors of one level, seconds of work, so
// the iterations are two: each floor counts at the better of its two times
// (which filters out interruptions). The counters are the mean, the 99th
// percentile and the worst of those 300 times, and the attempts per floor.
void BM_generar_piso(benchmark::State& state) {
  const auto& nivel = generador::nivel_de(static_cast<std::uint32_t>(state.range(0)));
  const auto lista = semillas();
  std::vector<double> mejor(lista.size(), 1e30);
  double intentos = 0;
  std::int64_t generados = 0;
  for (auto _ : state) {
    for (std::size_t i = 0; i < lista.size(); ++i) {
      const double inicio = ms_de_cpu();
      auto g = generador::generar_piso(lista[i], 80, nivel);
      const double tiempo = ms_de_cpu() - inicio;
      benchmark::DoNotOptimize(g);
      mejor[i] = std::min(mejor[i], tiempo);
      intentos += g.intentos;
      ++generados;
    }
  }
  std::sort(mejor.begin(), mejor.end());
  double total = 0;
  for (double m : mejor) total += m;
  state.counters["ms_por_piso"] = total / static_cast<double>(mejor.size());
  state.counters["ms_p99"] = mejor[static_cast<std::size_t>(0.99 * static_cast<double>(mejor.size()))];
  state.counters["ms_peor_piso"] = mejor.back();
  state.counters["intentos_por_piso"] = intentos / static_cast<double>(generados);
  state.SetItemsProcessed(generados);
}
BENCHMARK(BM_generar_piso)->DenseRange(0, 4)->Iterations(2)->Unit(benchmark::kMillisecond);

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
