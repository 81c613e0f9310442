// Raster of a game-like frame, whole frames in bands, and the shadow mask cache.
#include <benchmark/benchmark.h>

#include <vector>

#include "../src/argb.hpp"
#include "plat/raster/raster.hpp"
#include "scenes.hpp"

namespace {
using namespace raster_scenes;

void BM_GameFrame(benchmark::State& state) {
  const Scene scene = game_frame(load_font());
  plat::raster::Rasterizer raster;
  plat::raster::RgbaImage target{kWidth, kHeight, std::vector<std::uint8_t>(std::size_t{kWidth} * kHeight * 4)};
  for (auto _ : state) {
    auto done = raster.render(scene, target.view(), Color::kBlack);
    benchmark::DoNotOptimize(done);
    benchmark::DoNotOptimize(target.pixels.data());
  }
}
BENCHMARK(BM_GameFrame)->Unit(benchmark::kMillisecond);

// A whole frame of render_changed (what the window draws for a new size or a
// change over most of it) in range(1) bands (0: as many as pay, the
// default rasteriser's choice): scene range(0) is the
// game frame, the heavy frame or the text page. Wall time and the CPU time of
// every thread of the process; goal for the game frame on 2 and on 4 cores
// (taskset): banded wall time below one band's, CPU at most 1.3 × one band's.
void BM_WholeFrame(benchmark::State& state) {
  const SceneFont font = load_font();
  const Scene scene = state.range(0) == 0   ? game_frame(font)
                      : state.range(0) == 1 ? heavy_frame(font)
                                            : text_page(font);
  plat::raster::Rasterizer raster = state.range(1) == 0
                                        ? plat::raster::Rasterizer()
                                        : plat::raster::Rasterizer(static_cast<std::uint32_t>(state.range(1)));
  plat::raster::RgbaImage target{kWidth, kHeight, std::vector<std::uint8_t>(std::size_t{kWidth} * kHeight * 4)};
  if (!raster.render_changed(scene, target.view(), Color::kBlack)) return state.SkipWithError("cannot draw");
  for (auto _ : state) {
    raster.forget_changes();
    auto done = raster.render_changed(scene, target.view(), Color::kBlack);
    benchmark::DoNotOptimize(done);
    benchmark::DoNotOptimize(target.pixels.data());
  }
}
BENCHMARK(BM_WholeFrame)
    ->ArgNames({"scene", "bands"})
    ->ArgsProduct({{0, 1, 2}, {0, 1, 2, 3, 4}})
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// One card shadow, drawn every frame: its mask comes from the cache.
void BM_ShadowCached(benchmark::State& state) {
  Scene scene;
  scene.draw_blurred_rounded_rect(Affine::identity(), {100, 80, 300, 200}, Color{0, 0, 0, 0.5f}, 12, 10);
  plat::raster::Rasterizer raster;
  plat::raster::RgbaImage target{400, 300, std::vector<std::uint8_t>(400 * 300 * 4)};
  for (auto _ : state) benchmark::DoNotOptimize(raster.render(scene, target.view(), Color::kWhite));
}
BENCHMARK(BM_ShadowCached)->Unit(benchmark::kMicrosecond);

// The same shadow with a size that changes every frame: a new mask each time.
void BM_ShadowUncached(benchmark::State& state) {
  plat::raster::Rasterizer raster;
  plat::raster::RgbaImage target{400, 300, std::vector<std::uint8_t>(400 * 300 * 4)};
  double grow = 0.0;
  for (auto _ : state) {
    Scene scene;
    grow += 0.001;
    scene.draw_blurred_rounded_rect(Affine::identity(), {100, 80, 300 + grow, 200}, Color{0, 0, 0, 0.5f}, 12, 10);
    benchmark::DoNotOptimize(raster.render(scene, target.view(), Color::kWhite));
  }
}
BENCHMARK(BM_ShadowUncached)->Unit(benchmark::kMicrosecond);

// The last step of every frame: Cairo's ARGB words of a 1080 × 760 frame to
// the RGBA8 bytes of the target.
void BM_ArgbARgba8(benchmark::State& state) {
  std::vector<std::uint32_t> in(std::size_t{kWidth} * kHeight);
  for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<std::uint32_t>(i * 2654435761u) | 0xFF000000u;
  std::vector<std::uint8_t> out(in.size() * 4);
  for (auto _ : state) {
    for (std::uint32_t y = 0; y < kHeight; ++y)
      plat::raster::detail::argb32_a_rgba8(in.data() + std::size_t{y} * kWidth, out.data() + std::size_t{y} * kWidth * 4,
                                           kWidth);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
}
BENCHMARK(BM_ArgbARgba8)->Unit(benchmark::kMicrosecond);

}  // namespace
