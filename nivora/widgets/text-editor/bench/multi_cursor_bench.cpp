// Goal: one edit at 100 cursors of a 10,000-line document under 1 ms.
#include <benchmark/benchmark.h>

#include <string>

#include "nivora_widget_text_editor/state.hpp"

namespace {

using nivora_widget_text_editor::state::EditorState;

// One character typed at 100 carets spread over a 10,000-line document.
void BM_HundredCursorEdit(benchmark::State& bench) {
  std::string text;
  for (int i = 0; i < 10'000; ++i) text += "    let value_" + std::to_string(i) + " = compute(" + std::to_string(i) + ");\n";
  EditorState state;
  state.set_text(text);
  state.set_caret_at(0, 4);
  for (std::size_t line = 100; line < 10'000; line += 100) state.add_cursor_at(line, 4);
  for (auto _ : bench) {
    state.apply_edit_all_co("x", false);
    bench.PauseTiming();
    // Keep the history, the tree edits and the text from growing without end.
    if (state.undo.undo_entries().size() > 200) state.undo.clear();
    (void)state.take_pending_edits();
    bench.ResumeTiming();
  }
}
BENCHMARK(BM_HundredCursorEdit)->Unit(benchmark::kMicrosecond);

}  // namespace
