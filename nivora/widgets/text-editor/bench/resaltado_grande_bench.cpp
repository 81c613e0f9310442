// One keystroke and the spans the next frame asks for, in big Rust and Python
// texts. Goals: under 50 ms in ten-megabyte texts whose parse runs out of its
// budget (on most of a million lines and on one line); under 100 ms in a one-megabyte
// Rust line that parses within it.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "nivora_widget_text_editor/state.hpp"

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
  for (auto _ : bench) {
    editor.apply_key(key);
    benchmark::DoNotOptimize(editor.highlighted_spans(language));
  }
  const hl::LineSpans spans = editor.highlighted_spans(language);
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

}  // namespace
