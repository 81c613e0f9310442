#include <benchmark/benchmark.h>

#include <vector>

#include "plat/blake3/blake3.hpp"

namespace {

// A 41-byte input: the size of a signed log entry's digest input with a one-byte payload.
void BM_Hash41Bytes(benchmark::State& state) {
  std::vector<std::uint8_t> input(41, 0x5A);
  for (auto _ : state) benchmark::DoNotOptimize(plat::blake3::hash(input));
}
BENCHMARK(BM_Hash41Bytes);

void BM_Hash1MiB(benchmark::State& state) {
  std::vector<std::uint8_t> input(1 << 20);
  for (std::size_t i = 0; i < input.size(); ++i) input[i] = static_cast<std::uint8_t>(i % 251);
  for (auto _ : state) benchmark::DoNotOptimize(plat::blake3::hash(input));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(input.size()));
}
BENCHMARK(BM_Hash1MiB);

}  // namespace
