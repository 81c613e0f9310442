// A full parse of a 10,000-line Rust file with the thread's parser (goal:
// under 150 ms), and the incremental parse after one typed character.
#include <benchmark/benchmark.h>

#include <string>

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
    apply_pending_edits(Language::Rust, {edit});
    auto tree = parse_with_cache(Language::Rust, text, {.editor = 1, .revision = ++revision});
    benchmark::DoNotOptimize(tree);
  }
}
BENCHMARK(BM_IncrementalParseAfterOneCharacter)->Unit(benchmark::kMillisecond);

}  // namespace
