// Goals on a 10 MB text of 200,000 lines: a random one-character insertion or
// removal under 2 us (median), char_to_line and line_to_char under 0.5 us,
// building from the text under 50 ms, a copy under 1 us.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "plat/rope/rope.hpp"

namespace {

using plat::rope::Rope;

// 200,000 lines of 50 bytes (49 characters and an LF), some of them not ASCII.
const std::string& ten_megabytes() {
  static const std::string text = [] {
    std::string out;
    out.reserve(10'000'000);
    std::mt19937_64 rng(1);
    for (int line = 0; line < 200'000; ++line) {
      std::string row;
      while (row.size() < 49) row += rng() % 16 == 0 && row.size() < 47 ? "\u00E9" : std::string(1, static_cast<char>('a' + rng() % 26));
      row.resize(49, 'z');
      out += row;
      out += '\n';
    }
    return out;
  }();
  return text;
}

void BM_BuildFromTenMegabytes(benchmark::State& state) {
  const std::string& text = ten_megabytes();
  for (auto _ : state) {
    Rope rope(text);
    benchmark::DoNotOptimize(rope);
  }
}
BENCHMARK(BM_BuildFromTenMegabytes)->Unit(benchmark::kMillisecond);

// The goal is on the median edit, so each edit is timed alone and the
// medians of the insertions and of the removals are reported (the mean of a
// run hides a slow tail and a fast bulk alike).
void BM_InsertAndRemoveOneCharacter(benchmark::State& state) {
  Rope rope(ten_megabytes());
  std::mt19937_64 rng(2);
  const std::size_t len = rope.len_chars();
  std::vector<double> inserts, removals;
  for (auto _ : state) {
    const std::size_t at = rng() % len;
    const auto start = std::chrono::steady_clock::now();
    rope.insert(at, "x");
    const auto middle = std::chrono::steady_clock::now();
    rope.remove(at, at + 1);
    const auto end = std::chrono::steady_clock::now();
    inserts.push_back(std::chrono::duration<double, std::micro>(middle - start).count());
    removals.push_back(std::chrono::duration<double, std::micro>(end - middle).count());
  }
  const auto median = [](std::vector<double>& v) {
    std::ranges::nth_element(v, v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2));
    return v[v.size() / 2];
  };
  if (!inserts.empty()) {
    state.counters["insert_median_us"] = median(inserts);
    state.counters["remove_median_us"] = median(removals);
  }
  state.SetItemsProcessed(state.iterations() * 2);  // two edits an iteration
}
BENCHMARK(BM_InsertAndRemoveOneCharacter);

void BM_CharToLine(benchmark::State& state) {
  const Rope rope(ten_megabytes());
  std::mt19937_64 rng(3);
  for (auto _ : state) benchmark::DoNotOptimize(rope.char_to_line(rng() % rope.len_chars()));
}
BENCHMARK(BM_CharToLine);

void BM_LineToChar(benchmark::State& state) {
  const Rope rope(ten_megabytes());
  std::mt19937_64 rng(4);
  for (auto _ : state) benchmark::DoNotOptimize(rope.line_to_char(rng() % rope.len_lines()));
}
BENCHMARK(BM_LineToChar);

void BM_Copy(benchmark::State& state) {
  const Rope rope(ten_megabytes());
  for (auto _ : state) {
    Rope copy = rope;
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_Copy);

}  // namespace
