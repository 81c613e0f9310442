// A full parse of a 10,000-line Rust file with the thread's parser (goal:
// under 150 ms), and the incremental parse after one typed character; the
// highlighter's full run over the same file (goal: under 150 ms), its re-run
// after one typed character that keeps the text valid (goal: under 5 ms) and
// after one that breaks its syntax, and its tree walk over a Python list of
// 400,000 elements (goal: under 0.2 s) beside the whole highlight of that
// list. Typed characters are deleted again outside the timed region, so
// every iteration edits the same text. Beside them, the runtime's own
// incremental parse after one typed character in the middle of a megabyte of
// Rust on one line whose function block holds it all: the floor under a
// keystroke's highlight there, which the runtime spends rebuilding the
// block's list of statements.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "../src/highlight_syntax_tree.hpp"
#include "../src/highlight_tree_walk.hpp"
#include "nivora_widget_text_editor_core/highlight/highlighter.hpp"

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

// Where the middle item's weight is written, and the tree-sitter point of
// that byte.
struct Place {
  std::uint32_t at;
  TreePoint point;
};

Place middle_weight(std::string_view text) {
  const std::size_t at = text.find("weight: 1.5", text.find("struct Item250 ")) + std::string_view("weight: ").size();
  TreePoint point{0, 0};
  for (std::size_t i = 0; i < at; ++i)
    point = text[i] == '\n' ? TreePoint{point.row + 1, 0} : TreePoint{point.row, point.column + 1};
  return {static_cast<std::uint32_t>(at), point};
}

// One character typed at `place` and the edit that deletes it again.
InputEdit typed_at(Place place) {
  const TreePoint after{place.point.row, place.point.column + 1};
  return InputEdit{place.at, place.at, place.at + 1, place.point, place.point, after};
}
InputEdit deleted_at(Place place) {
  const TreePoint after{place.point.row, place.point.column + 1};
  return InputEdit{place.at, place.at + 1, place.at, place.point, after, place.point};
}

// One editor's text and revision, edited in place: each change hands its
// edit over and parses (or highlights) with the editor's cached tree.
class EditedText {
 public:
  EditedText(std::uint64_t editor, bool highlight, std::string text = rust_source())
      : text_(std::move(text)), editor_(editor), highlight_(highlight) {
    refresh();
  }

  void type(Place place, char c) {
    text_.insert(text_.begin() + place.at, c);
    hand_over(typed_at(place));
  }
  void undo_typing(Place place) {
    text_.erase(place.at, 1);
    hand_over(deleted_at(place));
  }
  [[nodiscard]] const std::string& text() const { return text_; }

 private:
  void hand_over(const InputEdit& edit) {
    apply_pending_edits(Language::Rust, {edit}, {editor_, revision_}, revision_ + 1);
    ++revision_;
    refresh();
  }
  void refresh() {
    if (highlight_) {
      benchmark::DoNotOptimize(Highlighter::highlight(Language::Rust, text_, {editor_, revision_}));
    } else {
      benchmark::DoNotOptimize(parse_with_cache(Language::Rust, text_, {editor_, revision_}));
    }
  }

  std::string text_;
  std::uint64_t editor_;
  std::uint64_t revision_ = 0;
  bool highlight_;
};

// Each iteration types `c` at `place`, timed, and deletes it again, untimed,
// which brings the text back to where it started.
void type_and_take_back(benchmark::State& state, EditedText& edited, Place place, char c) {
  for (auto _ : state) {
    edited.type(place, c);
    state.PauseTiming();
    edited.undo_typing(place);
    state.ResumeTiming();
  }
}

// A digit typed into a number ("1.5" becomes "21.5"): the text stays valid.
void BM_IncrementalParseAfterOneCharacter(benchmark::State& state) {
  EditedText edited(1, false);
  const Place place = middle_weight(edited.text());
  type_and_take_back(state, edited, place, '2');
}
BENCHMARK(BM_IncrementalParseAfterOneCharacter)->Unit(benchmark::kMillisecond);

void BM_HighlightRust10kLines(benchmark::State& state) {
  const std::string text = rust_source();
  for (auto _ : state) benchmark::DoNotOptimize(Highlighter::highlight(Language::Rust, text));
}
BENCHMARK(BM_HighlightRust10kLines)->Unit(benchmark::kMillisecond);

void BM_RehighlightAfterOneCharacter(benchmark::State& state) {
  EditedText edited(2, true);
  const Place place = middle_weight(edited.text());
  type_and_take_back(state, edited, place, '2');
}
BENCHMARK(BM_RehighlightAfterOneCharacter)->Unit(benchmark::kMillisecond);

// A character that breaks the syntax ("weight: 1.5" becomes "weight: :1.5"),
// so that the parser recovers from an error around it.
void BM_RehighlightErrorRecovery(benchmark::State& state) {
  EditedText edited(3, true);
  const Place place = middle_weight(edited.text());
  type_and_take_back(state, edited, place, ':');
}
BENCHMARK(BM_RehighlightErrorRecovery)->Unit(benchmark::kMillisecond);

// A megabyte on one line: one function whose block holds every statement.
std::string rust_one_block_line() {
  std::string text = "fn f() { ";
  while (text.size() < (1U << 20U)) text += "let a = b + 1; ";
  return text + "}";
}

void BM_IncrementalParseOneBlockLine1MB(benchmark::State& state) {
  EditedText edited(4, false, rust_one_block_line());
  std::uint32_t at = static_cast<std::uint32_t>(edited.text().size() / 2);
  while (edited.text()[at] != ' ') ++at;
  const Place place{at, TreePoint{0, at}};
  type_and_take_back(state, edited, place, 'x');
}
BENCHMARK(BM_IncrementalParseOneBlockLine1MB)->Unit(benchmark::kMillisecond);

std::string python_list_400k() {
  std::string text = "values = [";
  for (int i = 0; i < 400'000; ++i) text += std::to_string(i % 1000) + ", ";
  return text + "]\n";
}

// The walk alone, over a tree parsed once, reading what the highlighter reads.
// The parse takes most of the highlighter's budget, more in a process that
// has not yet grown its heap: it gets all the time it needs here.
void BM_WalkPythonList400k(benchmark::State& state) {
  const std::string text = python_list_400k();
  std::optional<Parser> parser = make_ts_parser(Language::Python);
  parser->set_budget(std::chrono::minutes(1));
  const auto tree = parser->parse(text, nullptr);
  if (!tree) {
    state.SkipWithError("the list did not parse");
    return;
  }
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
