// All folds of a 200,000-line text (goal: under 30 ms), and the enclosing
// block headers of one line deep in it.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "nivora_widget_text_editor_core/plegado.hpp"

namespace {

using namespace nivora_widget_text_editor_core::plegado;

// Cycles through ten shapes: a function holding a nested block, an empty line inside that block, a
// tab-indented line and a line of spaces only. 200,000 lines are 20,000 such groups.
std::vector<std::string> indented_lines(std::size_t count) {
  const char* shapes[] = {"fn f() {\n", "    let a = 1;\n", "    if a {\n", "        g(a);\n", "\n",
                          "        h();\n", "    }\n", "\tmore();\n", "}\n", "   \n"};
  std::vector<std::string> lines;
  lines.reserve(count);
  for (std::size_t i = 0; i < count; ++i) lines.emplace_back(shapes[i % std::size(shapes)]);
  return lines;
}

void BM_AllFolds200kLines(benchmark::State& state) {
  const std::vector<std::string> lines = indented_lines(200000);
  for (auto _ : state) {
    state.PauseTiming();
    // Copying 200,000 strings would distort the result, so it happens while the clock is stopped.
    std::vector<std::string> copy = lines;  // plegables consumes its list
    state.ResumeTiming();
    auto folds = plegables(std::move(copy));
    benchmark::DoNotOptimize(folds);
  }
}
BENCHMARK(BM_AllFolds200kLines)->Unit(benchmark::kMillisecond);

// Gives cadena_de_bloques line access to a vector without copying it; the vector must outlive this
// view.
struct Lines {
  const std::vector<std::string>* texts;
  std::size_t len_lines() const { return texts->size(); }
  const std::string& line(std::size_t i) const { return (*texts)[i]; }
};

void BM_BlockHeaders(benchmark::State& state) {
  const std::vector<std::string> lines = indented_lines(200000);
  const Lines source{&lines};
  // Index 100003 is shape 3 (100003 % 10), the g(a) line, inside the "if a {" at 100002 and the
  // "fn f() {" at 100000.
  for (auto _ : state) benchmark::DoNotOptimize(cadena_de_bloques(source, 100003, 200));
}
BENCHMARK(BM_BlockHeaders);

}  // namespace
