// Splitting and reassembling the largest bridge message (64 frames, 89,600
// bytes).
#include <benchmark/benchmark.h>

#include <vector>

#include "format/cable/puente.hpp"

namespace {

using format::cable::ArmadorPuente;
using format::cable::Completa;

std::vector<std::uint8_t> mensaje() {
  std::vector<std::uint8_t> datos(format::cable::LARGO_MAXIMO_MENSAJE);
  // 131 is odd, so the low byte runs through all 256 values before repeating. A 1400-byte payload
  // is 5 × 256 + 120 bytes, so each frame starts 120 steps further into the pattern and
  // neighbouring frames differ.
  for (std::size_t i = 0; i < datos.size(); ++i) datos[i] = static_cast<std::uint8_t>(i * 131);
  return datos;
}

void BM_TrocearYArmar(benchmark::State& state) {
  const auto datos = mensaje();
  std::vector<std::uint8_t> destino(datos.size());
  for (auto _ : state) {
    // Splitting is inside the timed loop, so its allocations count. 89,600 / 1400 is exactly 64
    // frames, the limit, so the optional holds a value; one more byte would leave it empty.
    const auto tramas = format::cable::trocear_puente(1, 7, datos);
    ArmadorPuente armador;
    format::cable::ResultadoAbsorcion ultimo;
    // Each result overwrites the one before, since only the last frame can yield Completa.
    for (const auto& t : *tramas) ultimo = armador.absorber(t, destino);
    if (!std::holds_alternative<Completa>(ultimo)) state.SkipWithError("message did not complete");
    benchmark::DoNotOptimize(destino.data());
  }
  // Counts message bytes only; the 64 headers of 16 bytes are left out.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * datos.size()));
}
BENCHMARK(BM_TrocearYArmar);

void BM_Trocear(benchmark::State& state) {
  const auto datos = mensaje();
  for (auto _ : state) {
    auto tramas = format::cable::trocear_puente(1, 7, datos);
    benchmark::DoNotOptimize(tramas);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * datos.size()));
}
BENCHMARK(BM_Trocear);

// The reassembler alone: no allocation, one copy per payload.
void BM_Armar(benchmark::State& state) {
  const auto datos = mensaje();
  // Split once, before timing starts.
  const auto tramas = *format::cable::trocear_puente(1, 7, datos);
  std::vector<std::uint8_t> destino(datos.size());
  for (auto _ : state) {
    ArmadorPuente armador;
    for (const auto& t : tramas) benchmark::DoNotOptimize(armador.absorber(t, destino));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * datos.size()));
}
BENCHMARK(BM_Armar);

}  // namespace
