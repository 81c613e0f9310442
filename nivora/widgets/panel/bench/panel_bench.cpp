// The panel surface painter, as the compositor calls it once per paint of a
// pop-up panel.
#include <benchmark/benchmark.h>

#include "nivora_widget_panel/nivora_widget_panel.hpp"
#include "plat/scene/recording.hpp"

namespace {

void BM_PanelPainter(benchmark::State& state) {
  nivora_widget_panel::PanelStyle style{.base = {0.1f, 0.11f, 0.14f, 1}, .highlight = {1, 0.7f, 0.25f, 1},
                                        .radius = 10, .highlight_strength = static_cast<float>(state.range(0)),
                                        .lift = 0.03f};
  plat::scene::Scene scene;
  for (auto _ : state) {
    scene.reset();
    nivora_widget_panel::paint_panel(scene, style, 320, 240, 250, 284);
    benchmark::DoNotOptimize(scene.encoding());
  }
}
BENCHMARK(BM_PanelPainter)->Arg(0)->Arg(1);

}  // namespace
