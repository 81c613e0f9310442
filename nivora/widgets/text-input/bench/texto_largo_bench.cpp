// Goals, each under one frame (16 ms), in an input holding a million
// characters (a paste into the game's seed box): one click, and one frame
// (the view built, mounted, laid out and painted). Before each the caret
// jumps somewhere else in the text, so that nothing measured for the last
// one is reused.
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

V vista(const TextInputState& state) {
  return V{}
      .size(plat::flexgrid::percent(100), plat::flexgrid::percent(100))
      .padding(10)
      .child(text_input_view_full<TextInputEvent>(state, "(vacia — generar sortea una)", true, TextInputPalette{},
                                                  [](TextInputEvent e) { return e; }));
}

void pintar(const TextInputState& state) {
  const nivora_widget_testing::Montaje montaje(vista(state), kAncho, kAlto);
  benchmark::DoNotOptimize(
      montaje.render(static_cast<std::uint32_t>(kAncho), static_cast<std::uint32_t>(kAlto), {0, 0, 0, 1}));
}

void BM_ClickInMillionCharInput(benchmark::State& bench) {
  TextInputState state = un_millon();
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
BENCHMARK(BM_ClickInMillionCharInput)->Unit(benchmark::kMillisecond);

void BM_FrameOfMillionCharInput(benchmark::State& bench) {
  TextInputState state = un_millon();
  pintar(state);
  std::mt19937 rng(56);
  for (auto _ : bench) {
    state.editor.set_caret_at(0, rng() % 1'000'000);
    pintar(state);
  }
}
BENCHMARK(BM_FrameOfMillionCharInput)->Unit(benchmark::kMillisecond);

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
