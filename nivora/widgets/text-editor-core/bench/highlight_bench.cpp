// A full parse of a 10,000-line Rust file with the thread's parser (goal:
// under 150 ms), and the incremental parse after one typed character; the
// highlighter's full run over the same file (goal: under 150 ms), its re-run
// after one typed character (goal: under 5 ms), and its tree walk over a
// Python list of 400,000 elements (goal: under 0.2 s) beside the whole
// highlight of that list.
#include <benchmark/benchmark.h>

#include <string>

#include "nivora_widget_text_editor_core/highlight/highlighter.hpp"
#include "nivora_widget_text_editor_core/highlight/syntax_tree.hpp"

namespace {

using namespace nivora_widget_text_editor_core::highlight;

// 10,000 lines of varied Rust: structs, impls, matches, strings, comments.
std::string rust_source() {
  std::string text;
  for (int block = 0; block < 500; ++block) {
    const std::string n = std::to_string(block);
    text += "/// Item " + n + " of the generated module.\n";
    text += "#[derive(Debug, Clone)]\n";
    text += "pub struct Item" + n + " { id: u64, name: String, weight: f32 }\n";
    text += "\n";
    text += "impl Item" + n + " {\n";
    text += "    pub fn new(id: u64) -> Self {\n";
    text += "        let name = format!(\"item-{}\", id * " + n + ");\n";
    text += "        Self { id, name, weight: 1.5 }\n";
    text += "    }\n";
    text += "\n";
    text += "    pub fn kind(&self) -> &'static str {\n";
    text += "        match self.id % 3 {\n";
    text += "            0 => \"zero\", // nothing left\n";
    text += "            1 => \"one\",\n";
    text += "            _ => \"many\",\n";
    text += "        }\n";
    text += "    }\n";
    text += "}\n";
    text += "// end of item " + n + "\n";
    text += "\n";
  }
  return text;
}

void BM_FullParseRust10kLines(benchmark::State& state) {
  const std::string text = rust_source();
  std::uint64_t editor = 0;
  for (auto _ : state) {
    // A new editor each time: no old tree is reused.
    auto tree = parse_with_cache(Language::Rust, text, {.editor = ++editor, .revision = 0});
    benchmark::DoNotOptimize(tree);
  }
  state.counters["lines"] = 10000;
}
BENCHMARK(BM_FullParseRust10kLines)->Unit(benchmark::kMillisecond);

void BM_IncrementalParseAfterOneCharacter(benchmark::State& state) {
  std::string text = rust_source();
  std::uint64_t revision = 0;
  (void)parse_with_cache(Language::Rust, text, {.editor = 1, .revision = revision});
  const std::uint32_t at = static_cast<std::uint32_t>(text.find("weight: 1.5"));
  for (auto _ : state) {
    text.insert(text.begin() + at, '1');
    const InputEdit edit{at, at, at + 1, {0, 0}, {0, 0}, {0, 0}};
    apply_pending_edits(Language::Rust, {edit}, {.editor = 1, .revision = revision}, revision + 1);
    auto tree = parse_with_cache(Language::Rust, text, {.editor = 1, .revision = ++revision});
    benchmark::DoNotOptimize(tree);
  }
}
BENCHMARK(BM_IncrementalParseAfterOneCharacter)->Unit(benchmark::kMillisecond);

void BM_HighlightRust10kLines(benchmark::State& state) {
  const std::string text = rust_source();
  for (auto _ : state) benchmark::DoNotOptimize(Highlighter::highlight(Language::Rust, text));
}
BENCHMARK(BM_HighlightRust10kLines)->Unit(benchmark::kMillisecond);

void BM_RehighlightAfterOneCharacter(benchmark::State& state) {
  std::string text = rust_source();
  std::uint64_t revision = 0;
  (void)Highlighter::highlight(Language::Rust, text, {.editor = 2, .revision = revision});
  const std::uint32_t at = static_cast<std::uint32_t>(text.find("weight: 1.5"));
  TSPoint point{0, 0};
  for (std::uint32_t i = 0; i < at; ++i) {
    point = text[i] == '\n' ? TSPoint{point.row + 1, 0} : TSPoint{point.row, point.column + 1};
  }
  for (auto _ : state) {
    text.insert(text.begin() + at, '1');
    apply_pending_edits(Language::Rust, {InputEdit{at, at, at + 1, point, point, {point.row, point.column + 1}}},
                        {.editor = 2, .revision = revision}, revision + 1);
    benchmark::DoNotOptimize(Highlighter::highlight(Language::Rust, text, {.editor = 2, .revision = ++revision}));
  }
}
BENCHMARK(BM_RehighlightAfterOneCharacter)->Unit(benchmark::kMillisecond);

std::string python_list_400k() {
  std::string text = "values = [";
  for (int i = 0; i < 400'000; ++i) text += std::to_string(i % 1000) + ", ";
  return text + "]\n";
}

// The walk alone, over a tree parsed once, reading what the highlighter reads.
void BM_WalkPythonList400k(benchmark::State& state) {
  const std::string text = python_list_400k();
  const auto tree = make_ts_parser(Language::Python)->parse(text, nullptr);
  for (auto _ : state) {
    std::size_t leaves = 0;
    walk_tree(tree->root(), [&](const VisitedNode& visited) {
      if (ts_node_child_count(visited.node) > 0) return true;
      leaves += visited.kind == "identifier" ? visited.field().has_value() : visited.parent.size();
      return false;
    });
    benchmark::DoNotOptimize(leaves);
  }
}
BENCHMARK(BM_WalkPythonList400k)->Unit(benchmark::kMillisecond);

void BM_HighlightPythonList400k(benchmark::State& state) {
  const std::string text = python_list_400k();
  for (auto _ : state) benchmark::DoNotOptimize(Highlighter::highlight(Language::Python, text));
}
BENCHMARK(BM_HighlightPythonList400k)->Unit(benchmark::kMillisecond);

}  // namespace
