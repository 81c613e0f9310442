// Goals, each under one frame (16 ms), in an input holding a million
// characters (a paste into the game's seed box): one click, and one frame
// (the view built, mounted, laid out and painted), focused and not. Before
// each the caret jumps somewhere else in the text (or, not focused, a letter
// is typed at its start), so that nothing measured for the last one is
// reused. The same for a million characters of which
// most have no width (runs of zero-width spaces between words), which the
// box shows far more of at once.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "nivora_widget_testing/nivora_widget_testing.hpp"
#include "nivora_widget_text_input/nivora_widget_text_input.hpp"

namespace {

using namespace nivora_widget_text_input;
using V = View<TextInputEvent>;

constexpr float kAncho = 260.0F;
constexpr float kAlto = 54.0F;

TextInputState un_millon() {
  std::string text;
  text.reserve(1'000'000);
  for (std::size_t i = 0; text.size() < 1'000'000; ++i) text += "semilla 0x" + std::to_string(i % 9973) + " ";
  text.resize(1'000'000);
  TextInputState state;
  state.set_text(text);
  return state;
}

// A million characters: words with 40 zero-width spaces after each.
TextInputState un_millon_sin_ancho() {
  std::string sin_ancho;
  for (int k = 0; k < 40; ++k) sin_ancho += "\u200B";
  std::string text;
  text.reserve(3'000'000);
  std::size_t caracteres = 0;
  for (std::size_t i = 0; caracteres < 1'000'000; ++i) {
    const std::string palabra = "semilla" + std::to_string(i % 9973) + " ";
    text += palabra + sin_ancho;
    caracteres += palabra.size() + 40;
  }
  TextInputState state;
  state.set_text(text);
  return state;
}

V vista(const TextInputState& state, bool enfocada) {
  return V{}
      .size(plat::flexgrid::percent(100), plat::flexgrid::percent(100))
      .padding(10)
      .child(text_input_view_full<TextInputEvent>(state, "(vacia — generar sortea una)", enfocada, TextInputPalette{},
                                                  [](TextInputEvent e) { return e; }));
}

void pintar(const TextInputState& state, bool enfocada = true) {
  const nivora_widget_testing::Montaje montaje(vista(state, enfocada), kAncho, kAlto);
  benchmark::DoNotOptimize(
      montaje.render(static_cast<std::uint32_t>(kAncho), static_cast<std::uint32_t>(kAlto), {0, 0, 0, 1}));
}

void clic(benchmark::State& bench, TextInputState state) {
  pintar(state);  // the box's width, as the first frame measures it
  nivora_widget_text_editor_core::clipboard::NullClipboard none;
  std::mt19937 rng(55);
  const auto start = std::chrono::steady_clock::now();
  std::size_t k = 0;
  for (auto _ : bench) {
    state.editor.set_caret_at(0, rng() % 1'000'000);
    const float x = 12.0F + static_cast<float>(rng() % 220);
    benchmark::DoNotOptimize(
        state.handle_at(TextInputEvent{event::Click{x, 15.0F}}, none, start + std::chrono::seconds(++k)));
  }
}

void cuadro(benchmark::State& bench, TextInputState state, bool enfocada) {
  pintar(state);
  std::mt19937 rng(56);
  for (auto _ : bench) {
    if (enfocada) {
      state.editor.set_caret_at(0, rng() % 1'000'000);
    } else {
      // The box shows the text's start: a letter typed there changes it.
      state.editor.set_caret_at(0, 0);
      state.insertar(rng() % 2 == 0 ? "x" : "y");
    }
    pintar(state, enfocada);
  }
}

void BM_ClickInMillionCharInput(benchmark::State& bench) { clic(bench, un_millon()); }
BENCHMARK(BM_ClickInMillionCharInput)->Unit(benchmark::kMillisecond);

void BM_FrameOfMillionCharInput(benchmark::State& bench) { cuadro(bench, un_millon(), true); }
BENCHMARK(BM_FrameOfMillionCharInput)->Unit(benchmark::kMillisecond);

void BM_UnfocusedFrameOfMillionCharInput(benchmark::State& bench) { cuadro(bench, un_millon(), false); }
BENCHMARK(BM_UnfocusedFrameOfMillionCharInput)->Unit(benchmark::kMillisecond);

void BM_ClickInMillionCharInputMostlyZeroWidth(benchmark::State& bench) { clic(bench, un_millon_sin_ancho()); }
BENCHMARK(BM_ClickInMillionCharInputMostlyZeroWidth)->Unit(benchmark::kMillisecond);

void BM_FrameOfMillionCharInputMostlyZeroWidth(benchmark::State& bench) { cuadro(bench, un_millon_sin_ancho(), true); }
BENCHMARK(BM_FrameOfMillionCharInputMostlyZeroWidth)->Unit(benchmark::kMillisecond);

void BM_UnfocusedFrameOfMillionCharInputMostlyZeroWidth(benchmark::State& bench) {
  cuadro(bench, un_millon_sin_ancho(), false);
}
BENCHMARK(BM_UnfocusedFrameOfMillionCharInputMostlyZeroWidth)->Unit(benchmark::kMillisecond);

// The same frame of a seed-sized text, for what the frame costs anyway.
void BM_FrameOfSeedSizedInput(benchmark::State& bench) {
  TextInputState state;
  state.set_text("4f1c-9a07-88e2-0b3d");
  pintar(state);
  std::size_t k = 0;
  for (auto _ : bench) {
    state.editor.set_caret_at(0, ++k % 20);
    pintar(state);
  }
}
BENCHMARK(BM_FrameOfSeedSizedInput)->Unit(benchmark::kMillisecond);

}  // namespace
