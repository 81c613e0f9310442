// Goals, each under one frame (16 ms): one keystroke with soft wrap on in a
// 50 MB text (the edit, then the map brought up to date and the caret kept in
// view, as a view does before drawing); closing and opening a fold over a
// million lines; one click and one wheel step while that fold is closed.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "nivora_widget_text_editor/state.hpp"

namespace {

using namespace nivora_widget_text_editor;

constexpr std::size_t kMegas50 = 50U << 20U;

// Code-like lines; every tenth one wraps at 100 columns.
std::string texto(std::size_t bytes) {
  std::string text;
  text.reserve(bytes + 200);
  for (std::size_t i = 0; text.size() < bytes; ++i) {
    text += "    let value_" + std::to_string(i) + " = compute(alpha, beta, gamma);";
    if (i % 10 == 0) text += " // a longer comment that runs on past the wrap width of the view, and more still";
    text += '\n';
  }
  return text;
}

viewport::Viewport vista() {
  viewport::Viewport view;
  view.ancho = 740.0F;
  view.alto = 600.0F;
  return view;
}

void BM_KeystrokeWithSoftWrap50MB(benchmark::State& bench) {
  state::EditorState editor;
  editor.set_text(texto(kMegas50));
  editor.set_ajuste(true);
  viewport::Viewport view = vista();
  editor.preparar_ajuste(view.ancho, view.metricas);
  const std::size_t middle = editor.line_count() / 2;
  editor.set_caret_at(middle, 20);
  const nivora_entrada::KeyEvent key{.key = nivora_entrada::Tecla::caracter_de("x"), .text = "x word "};
  std::size_t typed = 0;
  for (auto _ : bench) {
    editor.apply_key(key);
    editor.asegurar_caret_visible(view);
    view.desplazamiento = editor.desplazamiento;
    // A new line now and then, so that the text does not grow one line long.
    if (++typed % 8 == 0) editor.set_caret_at(middle + typed / 8 % 1000, 20);
  }
  bench.counters["lines"] = static_cast<double>(editor.line_count());
}
BENCHMARK(BM_KeystrokeWithSoftWrap50MB)->Unit(benchmark::kMillisecond);

// A header, a million lines indented under it, then a short tail; the fold
// is open.
state::EditorState con_un_millon_de_lineas() {
  std::string text = "fn main() {\n";
  for (int i = 0; i < 1'000'000; ++i) text += "    step();\n";
  text += "}\nfn tail() {}\n";
  state::EditorState editor;
  editor.set_text(text);
  editor.set_caret_at(0, 0);
  return editor;
}

state::EditorState con_pliegue_de_un_millon() {
  state::EditorState editor = con_un_millon_de_lineas();
  editor.alternar_pliegue(0);
  return editor;
}

// The first close after an edit reads the fold's lines: each close runs on a
// copy of an editor that has just typed a key in the hidden lines (the caret
// there is moved out).
void BM_CloseMillionLineFold(benchmark::State& bench) {
  state::EditorState abierto = con_un_millon_de_lineas();
  abierto.set_caret_at(500'000, 4);
  (void)abierto.apply_key(nivora_entrada::KeyEvent{.key = nivora_entrada::Tecla::caracter_de("x"), .text = "x"});
  for (auto _ : bench) {
    bench.PauseTiming();
    auto editor = std::make_unique<state::EditorState>(abierto);
    bench.ResumeTiming();
    if (!editor->alternar_pliegue(0)) bench.SkipWithError("no fold at line 0");
    bench.PauseTiming();
    editor.reset();
    bench.ResumeTiming();
  }
}
BENCHMARK(BM_CloseMillionLineFold)->Unit(benchmark::kMillisecond);

// Closing a fold opened since the last edit, and opening it.
void BM_CloseMillionLineFoldAgain(benchmark::State& bench) {
  state::EditorState editor = con_pliegue_de_un_millon();
  for (auto _ : bench) {
    bench.PauseTiming();
    editor.alternar_pliegue(0);
    bench.ResumeTiming();
    if (!editor.alternar_pliegue(0) || !editor.esta_plegado(0)) bench.SkipWithError("the fold did not close");
  }
}
BENCHMARK(BM_CloseMillionLineFoldAgain)->Unit(benchmark::kMillisecond);

void BM_OpenMillionLineFold(benchmark::State& bench) {
  state::EditorState editor = con_pliegue_de_un_millon();
  for (auto _ : bench) {
    if (!editor.alternar_pliegue(0) || editor.esta_plegado(0)) bench.SkipWithError("the fold did not open");
    bench.PauseTiming();
    editor.alternar_pliegue(0);
    bench.ResumeTiming();
  }
}
BENCHMARK(BM_OpenMillionLineFold)->Unit(benchmark::kMillisecond);

void BM_ClickWithMillionLineFold(benchmark::State& bench) {
  state::EditorState editor = con_pliegue_de_un_millon();
  const viewport::Viewport view = vista();
  const auto start = std::chrono::steady_clock::now();
  std::size_t k = 0;
  for (auto _ : bench) {
    // Rows 0 to 2 show the header, the closing brace and the tail; clicks a
    // second apart never make a double click.
    const float y = 7.0F + view.metricas.line_height * static_cast<float>(k % 3) + 2.0F;
    editor.click_en_at(view, 40.0F, y, start + std::chrono::seconds(++k));
  }
}
BENCHMARK(BM_ClickWithMillionLineFold)->Unit(benchmark::kMillisecond);

void BM_WheelStepWithMillionLineFold(benchmark::State& bench) {
  state::EditorState editor = con_pliegue_de_un_millon();
  viewport::Viewport view = vista();
  view.alto = 20.0F;  // so that the three visible rows can scroll
  float step = 3 * view.metricas.line_height;
  for (auto _ : bench) {
    editor.desplazar_px(view, step);
    view.desplazamiento = editor.desplazamiento;
    step = -step;
  }
}
BENCHMARK(BM_WheelStepWithMillionLineFold)->Unit(benchmark::kMillisecond);

}  // namespace
