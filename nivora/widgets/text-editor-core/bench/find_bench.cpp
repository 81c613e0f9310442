// All matches of a word in a 10 MB text, with and without case sensitivity
// (goal: under 100 ms), and one find (the next match after the caret) in a
// 50 MB text (goal: under 16 ms): a needle that is nowhere, so that the find
// reads the whole text, and one whose next match lies a line after the caret.
#include <benchmark/benchmark.h>

#include <string>

#include "nivora_widget_text_editor_core/find.hpp"

namespace {

using namespace nivora_widget_text_editor_core;

buffer::Buffer of_size(std::size_t bytes) {
  const std::string line = "    let línea = Buscar::nuevo(\"texto\", 42); // otra búsqueda más\n";
  std::string text;
  text.reserve(bytes + line.size());
  while (text.size() < bytes) text += line;
  return buffer::Buffer::from_str(text);
}

void BM_AllMatches10MB(benchmark::State& state) {
  const buffer::Buffer buffer = of_size(10'000'000);
  const find::FindQuery query{"buscar", state.range(0) != 0};
  for (auto _ : state) benchmark::DoNotOptimize(find::all_matches(buffer, query));
}
BENCHMARK(BM_AllMatches10MB)->Arg(0)->Arg(1)->ArgName("case_sensitive")->Unit(benchmark::kMillisecond);

void find_next_50mb(benchmark::State& state, const char* needle) {
  const buffer::Buffer buffer = of_size(50'000'000);
  const find::FindQuery query{needle, state.range(0) != 0};
  cursor::Cursor cursor;
  cursor.caret = {buffer.len_lines() / 2, 0};
  for (auto _ : state) benchmark::DoNotOptimize(find::find_next(buffer, query, cursor));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(buffer.len_bytes()));
}

void BM_FindNothing50MB(benchmark::State& state) { find_next_50mb(state, "búsquedas"); }
BENCHMARK(BM_FindNothing50MB)->Arg(0)->Arg(1)->ArgName("case_sensitive")->Unit(benchmark::kMillisecond);

void BM_FindNext50MB(benchmark::State& state) { find_next_50mb(state, "nuevo"); }
BENCHMARK(BM_FindNext50MB)->Arg(0)->Arg(1)->ArgName("case_sensitive")->Unit(benchmark::kMillisecond);

}  // namespace
