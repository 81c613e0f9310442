// Goal: after five rounds of selecting all of a 50 MB text and pasting
// another 50 MB over it, the editor holds no more than its text and the undo
// history's byte bound.
//
// Counters, in MB, all resident sizes less what the process held before the
// first text (from /proc/self/status):
//   rss_mb      after the five rounds, as the process sits (freed heap that
//               the allocator keeps for reuse included)
//   held_mb     the same once the allocator has returned its free pages
//   text_mb     what is left of held_mb once the history is cleared: the text
//   history_mb  the history's own count of its bytes
//   bound_mb    the history's byte bound
//   over_mb     held_mb less text_mb and bound_mb (goal: at or below 0)
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <fstream>
#include <string>

#include "nivora_widget_text_editor/state.hpp"

namespace {

using nivora_widget_text_editor::state::EditorState;
using nivora_widget_text_editor_core::clipboard::MemClipboard;

constexpr std::size_t kTextBytes = 50'000'000;
constexpr double kMb = 1e6;

double resident_mb() {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word) {
    if (word == "VmRSS:") {
      double kb = 0;
      status >> kb;
      return kb * 1e3 / kMb;
    }
  }
  return 0;
}

// Resident size once the allocator has handed its free pages back.
double held_mb() {
  malloc_trim(0);
  return resident_mb();
}

// 50 MB of 64-byte lines, different for each round.
std::string text_of_round(int round) {
  std::string line(63, static_cast<char>('a' + round));
  line += '\n';
  std::string text;
  text.reserve(kTextBytes);
  while (text.size() + line.size() <= kTextBytes) text += line;
  return text;
}

nivora_entrada::KeyEvent ctrl(const char* character) {
  nivora_entrada::KeyEvent event;
  event.key = nivora_entrada::Tecla::caracter_de(character);
  event.text = character;
  event.modifiers.ctrl = true;
  return event;
}

void BM_FiveSelectAllAndPasteRounds(benchmark::State& bench) {
  for (auto _ : bench) {
    const double before = held_mb();
    EditorState state;
    state.set_text(text_of_round(0));
    MemClipboard clipboard;
    for (int round = 1; round <= 5; ++round) {
      clipboard.set(text_of_round(round));
      (void)state.apply_key_with_clipboard(ctrl("a"), clipboard);
      (void)state.apply_key_with_clipboard(ctrl("v"), clipboard);
      (void)state.take_pending_edits();
    }
    clipboard.set("");
    const double rss = resident_mb() - before;
    const double held = held_mb() - before;
    const double history = static_cast<double>(state.undo.bytes()) / kMb;
    const double bound = static_cast<double>(state.undo.byte_limit()) / kMb;
    state.undo.clear();
    const double text = held_mb() - before;
    bench.counters["rss_mb"] = rss;
    bench.counters["held_mb"] = held;
    bench.counters["text_mb"] = text;
    bench.counters["history_mb"] = history;
    bench.counters["bound_mb"] = bound;
    bench.counters["over_mb"] = held - text - bound;
    benchmark::DoNotOptimize(state);
  }
}
BENCHMARK(BM_FiveSelectAllAndPasteRounds)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
