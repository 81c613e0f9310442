// Goal: laying out one 10,000-character line into visual rows takes at most
// rows × (2·log₂ n + 2) width measurements (reported as the counter
// "por_cota", measurements over that bound, which must stay at or below 1),
// whatever the width. Times are for the real measuring typesetter, cold (a
// new text each iteration) and warm (the same text again).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "nivora_widget_text_input/nivora_widget_text_input.hpp"

namespace {

using namespace nivora_widget_text_input;

// Words of 2 to 11 letters separated by single spaces, 10,000 characters.
std::string long_line(std::uint32_t seed) {
  std::string text;
  std::uint32_t state = seed;
  while (text.size() < 10'000) {
    state = state * 1664525U + 1013904223U;
    const std::size_t word = 2 + (state >> 24) % 10;
    for (std::size_t i = 0; i < word && text.size() < 10'000; ++i) text += static_cast<char>('a' + (state >> (i % 20)) % 26);
    if (text.size() < 10'000) text += ' ';
  }
  return text;
}

// Lays `text` out at `width` with real measurements, counting them.
struct Layout {
  std::size_t rows = 0;
  std::size_t measurements = 0;
};
Layout lay_out(const std::string& text, float width) {
  const Metricas metricas;
  Layout layout;
  layout.rows = area::visual_layout_con(text, width, [&](std::string_view piece) {
                  ++layout.measurements;
                  return medir_crudo(piece, metricas);
                }).size();
  return layout;
}

void report(benchmark::State& bench, const Layout& layout, std::size_t n) {
  const double bound = static_cast<double>(layout.rows) * (2.0 * std::log2(static_cast<double>(n)) + 2.0);
  bench.counters["filas"] = static_cast<double>(layout.rows);
  bench.counters["medidas"] = static_cast<double>(layout.measurements);
  bench.counters["por_cota"] = static_cast<double>(layout.measurements) / bound;
}

void BM_VisualLayoutWarm(benchmark::State& bench) {
  const std::string text = long_line(1);
  const float width = static_cast<float>(bench.range(0));
  Layout layout;
  for (auto _ : bench) benchmark::DoNotOptimize(layout = lay_out(text, width));
  report(bench, layout, text.size());
}
BENCHMARK(BM_VisualLayoutWarm)->Arg(120)->Arg(400)->Arg(1200)->Unit(benchmark::kMillisecond);

void BM_VisualLayoutCold(benchmark::State& bench) {
  const float width = static_cast<float>(bench.range(0));
  std::uint32_t seed = 100;
  Layout layout;
  for (auto _ : bench) {
    bench.PauseTiming();
    const std::string text = long_line(seed++);
    bench.ResumeTiming();
    benchmark::DoNotOptimize(layout = lay_out(text, width));
  }
  report(bench, layout, 10'000);
}
BENCHMARK(BM_VisualLayoutCold)->Arg(400)->Unit(benchmark::kMillisecond);

}  // namespace
