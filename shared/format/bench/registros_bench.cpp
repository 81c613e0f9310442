// Encoding and decoding of large records: a manifest of 1,000 entries and a
// tree of 10,000 entries (also built through objeto_arbol, which sorts).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "format/format.hpp"

namespace {

using format::grafo::Arbol;
using format::grafo::EntradaArbol;
using format::tipos::EntradaApp;
using format::tipos::Manifiesto;

format::cable::Hash digest(std::uint32_t i) {
  format::cable::Hash h{};
  // Keeps the low byte of i * 31 + k, so digest(1) starts 31, 32, 33 and digest(256) equals
  // digest(0). It is cheap, repeatable filler, not a real hash, and must not be relied on to be
  // unique.
  for (std::size_t k = 0; k < h.size(); ++k) h[k] = static_cast<std::uint8_t>(i * 31 + k);
  return h;
}

Manifiesto manifiesto(std::size_t n) {
  Manifiesto m;
  for (std::uint32_t i = 0; i < n; ++i) {
    // The remainders by 2 and 3 mix the optional fields, so every six entries cover all four
    // combinations: entry 0 has only configuracion, 1 only icono, 2 neither, 3 both. Entry 3 also
    // gets clases_servicio 256 << 3 = 2048.
    m.entradas.push_back(EntradaApp{.nombre = "aplicacion-" + std::to_string(i),
                                    .contenido = digest(i),
                                    .tamano = i * 4096,
                                    .permisos = 0755,
                                    .usuario = 1000 + i,
                                    .grupo = 1000,
                                    .clases_servicio = 256u << (i % 5),
                                    .orden = i,
                                    .icono = (i % 2) ? std::optional(digest(i + 1)) : std::nullopt,
                                    .banderas = i % 3,
                                    .configuracion = (i % 3) ? std::nullopt : std::optional(digest(i + 2))});
  }
  m.anterior = digest(1);
  return m;
}

// Names stay distinct as long as n is not a multiple of the prime 7919. With n = 10,000, entries
// 0, 1 and 2 become f0.txt, f7919.txt and f5838.txt, and the largest product, 79,182,081, fits in
// 32 bits.
std::vector<EntradaArbol> entradas(std::size_t n) {
  std::vector<EntradaArbol> out;
  for (std::uint32_t i = 0; i < n; ++i) {
    // Scattered names, so the sort has work to do.
    out.push_back(EntradaArbol{.nombre = "f" + std::to_string((i * 7919u) % n) + ".txt",
                               .modo = static_cast<format::grafo::ModoEntrada>(i % 5),
                               .hash = digest(i)});
  }
  return out;
}

void ManifiestoSerializar1000(benchmark::State& state) {
  const auto m = manifiesto(1000);
  for (auto _ : state) benchmark::DoNotOptimize(m.serializar());
  // One more encoding after the loop supplies the record size, so measuring it adds nothing to the
  // timing.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(m.serializar()->size()));
}
BENCHMARK(ManifiestoSerializar1000);

void ManifiestoDeserializar1000(benchmark::State& state) {
  // Encoded once up front; the loop then times decoding alone, including destruction of each
  // decoded value.
  const auto bytes = *manifiesto(1000).serializar();
  for (auto _ : state) benchmark::DoNotOptimize(Manifiesto::deserializar(bytes));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(ManifiestoDeserializar1000);

void ArbolSerializar10000(benchmark::State& state) {
  // The list is built before the loop and keeps its scattered order.
  const Arbol arbol{.version = 1, .entradas = entradas(10000)};
  for (auto _ : state) benchmark::DoNotOptimize(arbol.serializar());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(arbol.serializar()->size()));
}
BENCHMARK(ArbolSerializar10000);

void ArbolDeserializar10000(benchmark::State& state) {
  const auto bytes = *Arbol{.version = 1, .entradas = entradas(10000)}.serializar();
  for (auto _ : state) benchmark::DoNotOptimize(Arbol::deserializar(bytes));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(ArbolDeserializar10000);

void ObjetoArbol10000(benchmark::State& state) {
  // Being const, the list reaches every iteration in the same scattered order; sorting it in place
  // would leave later iterations with already sorted input.
  const auto lista = entradas(10000);
  for (auto _ : state) benchmark::DoNotOptimize(format::grafo::objeto_arbol(lista));
}
BENCHMARK(ObjetoArbol10000);

}  // namespace
