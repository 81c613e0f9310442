// All matches of a word in a 10 MB text, with and without case sensitivity
// (goal: under 100 ms).
#include <benchmark/benchmark.h>

#include <string>

#include "nivora_widget_text_editor_core/find.hpp"

namespace {

using namespace nivora_widget_text_editor_core;

buffer::Buffer ten_megabytes() {
  const std::string line = "    let línea = Buscar::nuevo(\"texto\", 42); // otra búsqueda más\n";
  std::string text;
  text.reserve(10'000'000 + line.size());
  while (text.size() < 10'000'000) text += line;
  return buffer::Buffer::from_str(text);
}

void BM_AllMatches10MB(benchmark::State& state) {
  const buffer::Buffer buffer = ten_megabytes();
  const find::FindQuery query{"buscar", state.range(0) != 0};
  for (auto _ : state) benchmark::DoNotOptimize(find::all_matches(buffer, query));
}
BENCHMARK(BM_AllMatches10MB)->Arg(0)->Arg(1)->ArgName("case_sensitive")->Unit(benchmark::kMillisecond);

}  // namespace
