// One keystroke and the spans the next frame asks for, in big Rust and Python
// texts. Goals: under 16 ms at the 95th percentile in ten-megabyte texts whose
// parse runs out of its budget (on most of a million lines and on one line);
// under 100 ms in Rust lines of up to a megabyte that parse within it, however
// deep the keystroke sits in them (many small functions, one function whose
// block holds the whole line, and a mix of items with some braces left open).
// Each benchmark reports the 95th percentile and the worst keystroke besides
// the mean.
//
// In the megabyte lines the parser runtime's own reparse is most of a
// keystroke, so there the measure is what we add to it: each key's
// keystroke plus spans is timed beside the runtime's reparse of the same
// edit (with the release of the tree it replaces), on a tree of its own kept
// in step with the editor's text, both in processor time (goal: the
// runtime's time at least 0.7 of ours, median over keys; the line coloured
// after every key).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include <time.h>
#include <tree_sitter/api.h>

#include "nivora_widget_text_editor/state.hpp"

extern "C" const TSLanguage* tree_sitter_rust(void);

namespace {

using namespace nivora_widget_text_editor;
namespace hl = nivora_widget_text_editor_core::highlight;

constexpr std::size_t kMegas10 = 10U << 20U;

// Short Rust functions, a line to each part (some 800,000 lines in ten
// megabytes), or all on one line.
std::string rust(std::size_t bytes, bool one_line) {
  std::string text;
  text.reserve(bytes + 200);
  const char end = one_line ? ' ' : '\n';
  for (int i = 0; text.size() < bytes; ++i) {
    text += "fn f" + std::to_string(i) + "(a: u32) -> u32 {" + end;
    text += std::string("let v = g(\"s\", a);") + end + "v + 1" + end + "}" + end;
  }
  return text;
}

// One function on one line whose block holds all of it.
std::string rust_one_block(std::size_t bytes) {
  std::string text = "fn f() { ";
  text.reserve(bytes + 20);
  while (text.size() + 2 < bytes) text += "let a = b + 1; ";
  return text + "}";
}

// Snippets of many kinds of Rust on one line: items, match arms, macros, raw
// strings, block comments; now and then a function whose braces stay open,
// so that what follows nests inside it.
std::string rust_mixed(std::size_t bytes) {
  constexpr std::array<std::string_view, 10> kSnippets{
      "struct P@ { x: u32, y: Vec<String> } ",
      "impl P@ { pub fn get(&self) -> u32 { self.x + @ } } ",
      "fn m@(v: Option<u8>) -> u8 { match v { Some(0) => 1, Some(k) if k > 3 => k * 2, None => 0, _ => 9 } } ",
      "macro_rules! mk@ { ($e:expr) => { vec![$e, $e] }; } ",
      "fn s@() { let r = r#\"raw \"q\" @\"#; println!(\"{}\", r); } ",
      "/* comment @ with fn and { brace */ ",
      "enum E@ { A, B(u8), C { z: i64 } } ",
      "const K@: [u8; 3] = [1, 2, 3]; ",
      "trait T@ { fn t(&self) -> Self; } ",
      "fn w@<T: Clone>(t: &T) -> T { let c = t.clone(); assert_eq!(c, c); c } ",
  };
  std::string text;
  text.reserve(bytes + 200);
  for (int i = 0; text.size() < bytes; ++i) {
    const std::string n = std::to_string(i);
    std::string snippet(i % 37 == 36 ? "fn open@() { if x > @ { " : kSnippets[static_cast<std::size_t>(i) % kSnippets.size()]);
    for (std::size_t at = snippet.find('@'); at != std::string::npos; at = snippet.find('@', at)) snippet.replace(at, 1, n);
    text += snippet;
  }
  return text;
}

// Short Python functions (some 700,000 lines in ten megabytes), or one list
// on one line.
std::string python(std::size_t bytes, bool one_line) {
  std::string text = one_line ? "values = [" : "";
  text.reserve(bytes + 200);
  for (int i = 0; text.size() < bytes; ++i) {
    text += one_line ? "f(" + std::to_string(i) + ", 's'), "
                     : "def f" + std::to_string(i) + "(a):\n    v = g('s', a)\n    return v\n";
  }
  return one_line ? text + "]" : text;
}

// The text highlighted once, then a character typed in its middle and the
// spans asked for again, each iteration.
void keystroke(benchmark::State& bench, const std::string& text, hl::Language language) {
  state::EditorState editor;
  editor.set_text(text);
  benchmark::DoNotOptimize(editor.highlighted_spans(language));
  const std::size_t middle = editor.line_count() / 2;
  editor.set_caret_at(middle, editor.buffer.line_len_chars(middle) / 2);
  const nivora_entrada::KeyEvent key{.key = nivora_entrada::Tecla::caracter_de("x"), .text = "x"};
  std::vector<double> times_ms;
  for (auto _ : bench) {
    const auto started = std::chrono::steady_clock::now();
    editor.apply_key(key);
    benchmark::DoNotOptimize(editor.highlighted_spans(language));
    times_ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
  }
  std::ranges::sort(times_ms);
  const hl::LineSpans spans = editor.highlighted_spans(language);
  bench.counters["p95_ms"] = times_ms[std::min(times_ms.size() - 1, times_ms.size() * 95 / 100)];
  bench.counters["max_ms"] = times_ms.back();
  bench.counters["lines"] = static_cast<double>(editor.line_count());
  bench.counters["plain"] = spans.front().size() == 1 && spans.front().front().kind == hl::TokenKind::Plain;
}

void BM_KeystrokeRust10MBLines(benchmark::State& bench) { keystroke(bench, rust(kMegas10, false), hl::Language::Rust); }
BENCHMARK(BM_KeystrokeRust10MBLines)->Unit(benchmark::kMillisecond);

void BM_KeystrokeRust10MBOneLine(benchmark::State& bench) {
  keystroke(bench, rust(kMegas10, true), hl::Language::Rust);
}
BENCHMARK(BM_KeystrokeRust10MBOneLine)->Unit(benchmark::kMillisecond);

void BM_KeystrokePython10MBLines(benchmark::State& bench) {
  keystroke(bench, python(kMegas10, false), hl::Language::Python);
}
BENCHMARK(BM_KeystrokePython10MBLines)->Unit(benchmark::kMillisecond);

void BM_KeystrokePython10MBOneLine(benchmark::State& bench) {
  keystroke(bench, python(kMegas10, true), hl::Language::Python);
}
BENCHMARK(BM_KeystrokePython10MBOneLine)->Unit(benchmark::kMillisecond);

void BM_KeystrokeRust1MBOneLine(benchmark::State& bench) {
  keystroke(bench, rust(1U << 20U, true), hl::Language::Rust);
}
BENCHMARK(BM_KeystrokeRust1MBOneLine)->Unit(benchmark::kMillisecond);

void BM_KeystrokeRustOneBlock256K(benchmark::State& bench) {
  keystroke(bench, rust_one_block(256U << 10U), hl::Language::Rust);
}
BENCHMARK(BM_KeystrokeRustOneBlock256K)->Unit(benchmark::kMillisecond);

void BM_KeystrokeRustOneBlock1MB(benchmark::State& bench) {
  keystroke(bench, rust_one_block(1U << 20U), hl::Language::Rust);
}
BENCHMARK(BM_KeystrokeRustOneBlock1MB)->Unit(benchmark::kMillisecond);

void BM_KeystrokeRustMixed1MBOneLine(benchmark::State& bench) {
  keystroke(bench, rust_mixed(1U << 20U), hl::Language::Rust);
}
BENCHMARK(BM_KeystrokeRustMixed1MBOneLine)->Unit(benchmark::kMillisecond);

// Milliseconds of processor time the calling thread has run: both sides of
// the comparison below are timed by it, so that a loaded machine, which
// stretches wall time unevenly, leaves their ratio alone.
double thread_ms() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// A Rust tree the bench keeps beside the editor's, parsed by the runtime
// alone: each edit the editor hands over is applied to it and the text
// reparsed, timed.
class RuntimeReparse {
 public:
  explicit RuntimeReparse(const std::string& text) : parser_(ts_parser_new()) {
    (void)ts_parser_set_language(parser_, tree_sitter_rust());
    tree_ = ts_parser_parse_string(parser_, nullptr, text.data(), static_cast<std::uint32_t>(text.size()));
  }
  RuntimeReparse(const RuntimeReparse&) = delete;
  RuntimeReparse& operator=(const RuntimeReparse&) = delete;
  ~RuntimeReparse() {
    ts_tree_delete(tree_);
    ts_parser_delete(parser_);
  }

  // Milliseconds the runtime takes to reparse `text`, which `edits` led to,
  // with the last tree.
  double reparse(const std::vector<hl::InputEdit>& edits, const std::string& text) {
    const auto point = [](hl::TreePoint p) { return TSPoint{p.row, p.column}; };
    for (const hl::InputEdit& e : edits) {
      const TSInputEdit edit{e.start_byte,         e.old_end_byte,         e.new_end_byte,
                             point(e.start_point), point(e.old_end_point), point(e.new_end_point)};
      ts_tree_edit(tree_, &edit);
    }
    // The reparse and the release of the tree it replaces, which every
    // keystroke pays too.
    const double started = thread_ms();
    TSTree* parsed = ts_parser_parse_string(parser_, tree_, text.data(), static_cast<std::uint32_t>(text.size()));
    ts_tree_delete(tree_);
    const double took = thread_ms() - started;
    tree_ = parsed;
    return took;
  }

 private:
  TSParser* parser_;
  TSTree* tree_;
};

double median(std::vector<double> values) {
  std::ranges::sort(values);
  return values[values.size() / 2];
}

// Keys typed one after another at a caret that moves through the line, each
// followed by the spans a frame asks for (ours), and the runtime's reparse
// of the same edit (theirs); the ratio of the two per key, and how many keys
// left the line without colours.
void keystroke_beside_runtime(benchmark::State& bench, const std::string& text) {
  // A loaded machine may slow the first parse past its budget (processor
  // time, which a busy machine inflates too); replacing the text parses it
  // again.
  state::EditorState editor;
  int opened_plain = 0;
  for (bool plain = true; plain && opened_plain < 5;) {
    editor.set_text(text);
    const double started = thread_ms();
    const hl::LineSpans first = editor.highlighted_spans(hl::Language::Rust);
    bench.counters["open_ms"] = thread_ms() - started;
    plain = first.front().size() == 1 && first.front().front().kind == hl::TokenKind::Plain;
    opened_plain += plain;
  }
  bench.counters["opened_plain"] = opened_plain;
  RuntimeReparse runtime(editor.text());
  editor.set_caret_at(0, editor.buffer.line_len_chars(0) / 3);
  const char* const keys[] = {"x", "1", " ", "y", "_", ","};
  std::vector<double> ours_ms;
  std::vector<double> runtime_ms;
  std::vector<double> ratios;
  int plain_keys = 0;
  std::size_t typed = 0;
  for (auto _ : bench) {
    const char* key = keys[typed++ % std::size(keys)];
    const double started = thread_ms();
    editor.apply_key(nivora_entrada::KeyEvent{.key = nivora_entrada::Tecla::caracter_de(key), .text = key});
    const std::vector<hl::InputEdit> edits = editor.pending_edits;
    const hl::LineSpans spans = editor.highlighted_spans(hl::Language::Rust);
    const double ours = thread_ms() - started;
    bench.PauseTiming();
    plain_keys += spans.front().size() == 1 && spans.front().front().kind == hl::TokenKind::Plain;
    const double theirs = runtime.reparse(edits, editor.text());
    ours_ms.push_back(ours);
    runtime_ms.push_back(theirs);
    ratios.push_back(theirs / ours);
    bench.ResumeTiming();
  }
  bench.counters["ours_median_ms"] = median(ours_ms);
  bench.counters["runtime_median_ms"] = median(runtime_ms);
  bench.counters["runtime_share"] = median(ratios);
  bench.counters["plain_keys"] = plain_keys;
}

void BM_KeystrokeBesideRuntimeOneBlock1MB(benchmark::State& bench) {
  keystroke_beside_runtime(bench, rust_one_block(1U << 20U));
}
BENCHMARK(BM_KeystrokeBesideRuntimeOneBlock1MB)->Unit(benchmark::kMillisecond)->Iterations(24);

void BM_KeystrokeBesideRuntimeMixed1MB(benchmark::State& bench) {
  keystroke_beside_runtime(bench, rust_mixed(1U << 20U));
}
BENCHMARK(BM_KeystrokeBesideRuntimeMixed1MB)->Unit(benchmark::kMillisecond)->Iterations(24);

}  // namespace
