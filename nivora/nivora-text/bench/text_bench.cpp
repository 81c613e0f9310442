#include <benchmark/benchmark.h>

#include <ctime>
#include <cstdlib>
#include <string>
#include <thread>

#include "nivora_text/emoji.hpp"
#include "nivora_text/measure.hpp"
#include "nivora_text/typesetter.hpp"
#include "plat/fonts/bare_shape.hpp"
#include "plat/fonts/context.hpp"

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

// The n-th 40-character label: a text the typesetter has not seen.
std::string label_text(std::uint64_t n) {
  return ("Partida del dia, jugada numero " + std::to_string(100000000 + n)).substr(0, 40);
}

// A miss for a 40-character label (a fresh text every iteration).
void BM_CacheMiss40(benchmark::State& state) {
  Typesetter ts;
  std::uint64_t n = 0;
  for (auto _ : state) benchmark::DoNotOptimize(label(ts, label_text(n++)));
}
BENCHMARK(BM_CacheMiss40);

// Bare HarfBuzz shaping of the same texts with the face the labels get
// (Inter, the head of the default family), as the layout shapes them: the
// floor for a miss.
class BareShaper {
 public:
  explicit BareShaper(Typesetter& ts) : face_(ts.font_context_mut().match("Inter", plat::fonts::FaceQuery{})) {
    if (!face_) std::abort();
  }
  unsigned shape(std::string_view text) { return shaper_.shape(*face_, text); }

 private:
  plat::fonts::FaceRef face_;
  plat::fonts::BareShaper shaper_;
};

void BM_HarfBuzzShape40(benchmark::State& state) {
  Typesetter ts;
  BareShaper bare(ts);
  std::uint64_t n = 0;
  for (auto _ : state) benchmark::DoNotOptimize(bare.shape(label_text(n++)));
}
BENCHMARK(BM_HarfBuzzShape40);

// Both side by side on every text, each timed by the thread's CPU clock (a
// busy machine's preemptions do not count): `ratio` is the miss's time over
// bare shaping's (goal: at most 1.2). The iteration time is the miss's.
double thread_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BM_MissOverHarfBuzz40(benchmark::State& state) {
  Typesetter ts;
  BareShaper bare(ts);
  std::uint64_t n = 0;
  double bare_seconds = 0, miss_seconds = 0;
  for (auto _ : state) {
    const std::string text = label_text(n++);
    const double t0 = thread_seconds();
    benchmark::DoNotOptimize(bare.shape(text));
    const double t1 = thread_seconds();
    benchmark::DoNotOptimize(label(ts, text));
    const double t2 = thread_seconds();
    bare_seconds += t1 - t0;
    miss_seconds += t2 - t1;
    state.SetIterationTime(t2 - t1);
  }
  if (ts.cache().misses != n) state.SkipWithError("a label was served from the cache");
  state.counters["bare_us"] = benchmark::Counter(bare_seconds * 1e6, benchmark::Counter::kAvgIterations);
  state.counters["ratio"] = bare_seconds > 0 ? miss_seconds / bare_seconds : 0;
}
BENCHMARK(BM_MissOverHarfBuzz40)->UseManualTime();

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
