// Goals: the column under a point of a 500-character text with a warm layout
// cache under 200 us; building the view of a focused input under 50 us.
#include <benchmark/benchmark.h>

#include <string>

#include "nivora_widget_testing/nivora_widget_testing.hpp"
#include "nivora_widget_text_input/nivora_widget_text_input.hpp"

namespace {

using namespace nivora_widget_text_input;


std::string five_hundred() {
  std::string text;
  for (int i = 0; i < 50; ++i) text += "semilla 0x";
  return text;
}

void BM_ColFromXWarm(benchmark::State& bench) {
  const std::string text = five_hundred();
  const float end = prefix_width(text, 500);
  float x = 11.0F;
  // Warm the cache with the prefixes the lookups will ask for.
  for (float warm = 0; warm < end; warm += end / 64) (void)col_from_x_pad_m(text, warm, 11.0F, Metricas{});
  std::size_t k = 0;
  for (auto _ : bench) {
    x = 11.0F + end * static_cast<float>(k++ % 64) / 64.0F;
    benchmark::DoNotOptimize(col_from_x_pad_m(text, x, 11.0F, Metricas{}));
  }
}
BENCHMARK(BM_ColFromXWarm)->Unit(benchmark::kMicrosecond);

struct Ev {
  TextInputEvent event;
};

void BM_ViewBuild(benchmark::State& bench) {
  TextInputState state;
  state.set_text("4f1c-9a07-88e2-0b3d");
  state.editor.set_caret_at(0, 7);
  *state.box_width = 200.0F;
  const TextInputPalette palette;
  for (auto _ : bench) {
    auto view = text_input_view_full<Ev>(state, "(vacia — generar sortea una)", true, palette,
                                         [](TextInputEvent e) { return Ev{std::move(e)}; });
    benchmark::DoNotOptimize(view);
  }
}
BENCHMARK(BM_ViewBuild)->Unit(benchmark::kMicrosecond);

}  // namespace
