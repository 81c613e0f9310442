/*
 * Measures encoding and decoding of a vector of 10,000 records, both fed by sample() outside the
 * timed loop.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "plat/compact/compact.hpp"

namespace {

struct Entry {
  std::uint64_t seq = 0;
  std::array<std::uint8_t, 32> prev{};
  std::vector<std::uint8_t> payload;
  std::optional<std::string> note;
  COMPACT_FIELDS(seq, prev, payload, note)
};

// Deterministic data: seq takes one varint byte up to 127 and two beyond, and every tenth entry
// carries a note. Entry 0 encodes to 1 + 32 + 2 + 6 = 41 bytes, entry 1 to 36.
std::vector<Entry> sample() {
  std::vector<Entry> list(10'000);
  for (std::size_t i = 0; i < list.size(); ++i) {
    list[i].seq = i;
    list[i].prev.fill(static_cast<std::uint8_t>(i));
    list[i].payload = {static_cast<std::uint8_t>(i % 6)};
    if (i % 10 == 0) list[i].note = "nota";
  }
  return list;
}

void BM_Encode10kRecords(benchmark::State& state) {
  const auto list = sample();
  for (auto _ : state) benchmark::DoNotOptimize(plat::compact::to_bytes(list));
}
BENCHMARK(BM_Encode10kRecords);

void BM_Decode10kRecords(benchmark::State& state) {
  const auto bytes = plat::compact::to_bytes(sample());
  for (auto _ : state) benchmark::DoNotOptimize(plat::compact::from_bytes<std::vector<Entry>>(bytes));
  // Throughput counts encoded input bytes, not the size of the decoded entries.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_Decode10kRecords);

}  // namespace
