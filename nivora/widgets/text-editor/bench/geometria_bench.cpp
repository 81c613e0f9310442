// Goals: the soft-wrap map of 100,000 lines under 30 ms; one keystroke in a
// 200,000-line document without highlighting under 50 us; the row of a
// position under 1 us.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "nivora_widget_text_editor/geometria.hpp"
#include "nivora_widget_text_editor/state.hpp"

namespace {

using namespace nivora_widget_text_editor;
using nivora_widget_text_editor_core::buffer::Buffer;

// Lines of code-like text; every tenth one is long enough to wrap at 100
// columns two or three times.
std::string document(int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i) {
    text += "    let value_" + std::to_string(i) + " = compute(alpha, beta, gamma);";
    if (i % 10 == 0)
      text += " // a longer comment that runs on past the wrap width of the view, and then on a little more, "
              "and more still";
    text += '\n';
  }
  return text;
}

void BM_ConstruirMapa100k(benchmark::State& bench) {
  const Buffer buffer = Buffer::from_str(document(100'000));
  const auto lens = buffer.line_lens();
  for (auto _ : bench) {
    auto mapa = geometria::MapaAjuste::construir(100, buffer.len_lines(), lens, buffer);
    benchmark::DoNotOptimize(mapa);
  }
}
BENCHMARK(BM_ConstruirMapa100k)->Unit(benchmark::kMillisecond);

void BM_KeystrokeIn200kLines(benchmark::State& bench) {
  state::EditorState editor;
  editor.set_text(document(200'000));
  editor.set_caret_at(100'000, 10);
  const nivora_entrada::KeyEvent key{.key = nivora_entrada::Tecla::caracter_de("x"), .text = "x"};
  std::size_t typed = 0;
  for (auto _ : bench) {
    benchmark::DoNotOptimize(editor.apply_key(key));
    if (++typed % 1000 == 0) editor.set_caret_at(100'000 + typed / 1000, 10);
  }
}
BENCHMARK(BM_KeystrokeIn200kLines)->Unit(benchmark::kMicrosecond);

void BM_FilaDePos(benchmark::State& bench) {
  state::EditorState editor;
  editor.set_text(document(100'000));
  editor.set_ajuste(true);
  editor.preparar_ajuste(740.0F, geometria::EditorMetrics{});
  editor.plegados = {50, 5'000, 60'000};
  const geometria::Disposicion layout = editor.disposicion(geometria::EditorMetrics{});
  std::mt19937 rng(7);
  for (auto _ : bench) {
    const std::size_t line = rng() % 100'000;
    benchmark::DoNotOptimize(layout.fila_de_pos(line, rng() % 200));
  }
}
BENCHMARK(BM_FilaDePos);

}  // namespace
