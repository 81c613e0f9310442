// The buffer's goals on a 10 MB text of 200,000 lines: a random
// one-character insertion or removal under 2 us (median), char_to_line and
// the line-to-index conversion under 0.5 us, a copy under 1 us, and typing a
// run of characters through the edit operations and the undo stack.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "nivora_widget_text_editor_core/nivora_widget_text_editor_core.hpp"

namespace {

using nivora_widget_text_editor_core::buffer::Buffer;
using nivora_widget_text_editor_core::cursor::Cursor;
using nivora_widget_text_editor_core::undo::UndoStack;
namespace ops = nivora_widget_text_editor_core::ops;

// Built on the first call and shared from then on, so no benchmark may change it; those that edit
// take their own copy, which is cheap and independent.
const Buffer& ten_megabytes() {
  static const Buffer buffer = [] {
    std::string text;
    text.reserve(10'000'000);
    for (int line = 0; line < 200'000; ++line) {
      text += "    let value_" + std::to_string(line) + " = compute(\u00E9, 42);";
      text.resize(text.size() + (49 - (text.size() % 50)) % 50, ' ');
      text += '\n';
    }
    return Buffer::from_str(text);
  }();
  return buffer;
}

void BM_BufferInsertOneCharacter(benchmark::State& state) {
  Buffer buffer = ten_megabytes();
  std::mt19937_64 rng(1);
  for (auto _ : state) buffer.insert(rng() % buffer.len_chars(), "x");
}
// The goal is a median, which the aggregates over the five repetitions include.
BENCHMARK(BM_BufferInsertOneCharacter)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_BufferRemoveOneCharacter(benchmark::State& state) {
  Buffer buffer = ten_megabytes();
  std::mt19937_64 rng(2);
  for (auto _ : state) {
    const std::size_t at = rng() % buffer.len_chars();
    // `at` is below len_chars(), so at + 1 is still in range and exactly one character goes; the
    // text shrinks with each iteration.
    buffer.delete_range(at, at + 1);
  }
}
BENCHMARK(BM_BufferRemoveOneCharacter)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_BufferCharToLine(benchmark::State& state) {
  const Buffer& buffer = ten_megabytes();
  std::mt19937_64 rng(3);
  for (auto _ : state) benchmark::DoNotOptimize(buffer.char_to_line(rng() % buffer.len_chars()));
}
BENCHMARK(BM_BufferCharToLine);

void BM_BufferLineToIndex(benchmark::State& state) {
  const Buffer& buffer = ten_megabytes();
  std::mt19937_64 rng(4);
  for (auto _ : state) benchmark::DoNotOptimize(buffer.pos_to_offset(rng() % buffer.len_lines(), 0));
}
BENCHMARK(BM_BufferLineToIndex);

void BM_BufferCopy(benchmark::State& state) {
  const Buffer& buffer = ten_megabytes();
  for (auto _ : state) {
    // The copy dies at the end of each iteration, so its destruction is timed too.
    Buffer copy = buffer;
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_BufferCopy);

void BM_TypeIntoTheMiddleWithUndo(benchmark::State& state) {
  Buffer buffer = ten_megabytes();
  Cursor cursor;
  // Column 10 falls inside the word value_100000, after four spaces and "let va".
  cursor.set_caret(buffer, 100'000, 10);
  UndoStack undo;
  // The result of each replacement goes straight onto the undo stack, so one iteration times the
  // edit and its recording together.
  for (auto _ : state) undo.push_coalesce(ops::replace_selection(buffer, cursor, "k"), true);
}
BENCHMARK(BM_TypeIntoTheMiddleWithUndo);

}  // namespace
