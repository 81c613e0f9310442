// The glint painter of the active tile, in and out of its sweep.
#include <benchmark/benchmark.h>

#include "nivora_widget_dock_rail/nivora_widget_dock_rail.hpp"
#include "plat/scene/recording.hpp"

namespace {

void BM_GlintPainter(benchmark::State& state) {
  const double time = state.range(0) / 100.0;
  const auto radii = nivora_widget_dock_rail::tile_radii(nivora_widget_dock_rail::DockRailSide::Left);
  plat::scene::Scene scene;
  for (auto _ : state) {
    scene.reset();
    nivora_widget_dock_rail::paint_brillo(scene, 0, 120, 40, 42, time, radii);
    benchmark::DoNotOptimize(scene.encoding());
  }
}
BENCHMARK(BM_GlintPainter)->Arg(45)->Arg(300);  // mid-sweep, and between sweeps

}  // namespace
