#include <benchmark/benchmark.h>

#include <string>
#include <thread>

#include "nivora_text/emoji.hpp"
#include "nivora_text/measure.hpp"
#include "nivora_text/typesetter.hpp"

namespace {

using nivora_text::TextAlign;
using nivora_text::Typesetter;

nivora_text::Layout label(Typesetter& ts, std::string_view text) {
  return ts.layout(text, 14, std::nullopt, TextAlign::Start, 1.2f, false, std::nullopt, 400, false, false, 0, 0);
}

// A hit: the lookup plus the copy of the stored layout.
void BM_CacheHit(benchmark::State& state) {
  Typesetter ts;
  (void)label(ts, "Nivel 3");
  for (auto _ : state) benchmark::DoNotOptimize(label(ts, "Nivel 3"));
}
BENCHMARK(BM_CacheHit);

// A miss for a 40-character label (a fresh text every iteration).
void BM_CacheMiss40(benchmark::State& state) {
  Typesetter ts;
  std::uint64_t n = 0;
  for (auto _ : state) {
    std::string text = "Partida del dia, jugada numero " + std::to_string(100000000 + n++);
    benchmark::DoNotOptimize(label(ts, text.substr(0, 40)));
  }
}
BENCHMARK(BM_CacheMiss40);

// text_width on a thread that has never measured: creates its typesetter.
// The work runs on the new thread, so the figure is wall-clock time (the
// benchmark thread's own CPU time is only the start and the join).
void BM_TextWidthColdThread(benchmark::State& state) {
  for (auto _ : state) {
    float width = 0;
    std::thread([&] { width = nivora_text::text_width("Puntuacion: 1234", 14); }).join();
    benchmark::DoNotOptimize(width);
  }
}
BENCHMARK(BM_TextWidthColdThread)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_EmojiScan(benchmark::State& state) {
  std::string text;
  while (text.size() < 64 * 1024) text += "Hola mundo \u00E1\u00E9\u00ED \U0001F600 \U0001F44D\U0001F3FD caf\u00E9 ";
  for (auto _ : state) benchmark::DoNotOptimize(nivora_text::rangos_emoji(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_EmojiScan);

}  // namespace
