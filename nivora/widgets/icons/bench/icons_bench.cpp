// Building and stroking every icon: the 117 paths built and recorded into a
// scene at one size, then (the second pair) rasterised as well, at the two
// sizes the toolkit shows icons at (24 px, and 15 px in menus). Goal: the
// whole set, built and stroked, under 1 ms.
#include <benchmark/benchmark.h>

#include "nivora_icons/paint.hpp"
#include "plat/raster/rasterizer.hpp"

namespace {

using nivora_icons::Icon;

constexpr std::uint32_t kColumns = 13, kRows = 9;

void record_all(plat::scene::Scene& scene, float side) {
  for (std::size_t k = 0; k < Icon::kCount; ++k) {
    const auto col = static_cast<float>(k % kColumns), row = static_cast<float>(k / kColumns);
    nivora_icons::paint_icon(scene, {col * side, row * side, side, side}, Icon(static_cast<Icon::Kind>(k)),
                             plat::scene::Color::kBlack, 1.6f);
  }
}

void BM_RecordEveryIcon(benchmark::State& state) {
  const auto side = static_cast<float>(state.range(0));
  plat::scene::Scene scene;
  for (auto _ : state) {
    scene.reset();
    record_all(scene, side);
    benchmark::DoNotOptimize(scene.encoding());
  }
}
BENCHMARK(BM_RecordEveryIcon)->Arg(24)->Arg(15)->Unit(benchmark::kMicrosecond);

void BM_RecordAndRasteriseEveryIcon(benchmark::State& state) {
  const auto side = static_cast<std::uint32_t>(state.range(0));
  plat::scene::Scene scene;
  plat::raster::Rasterizer raster;
  plat::raster::RgbaImage target{kColumns * side, kRows * side,
                                 std::vector<std::uint8_t>(std::size_t{kColumns} * side * kRows * side * 4)};
  for (auto _ : state) {
    scene.reset();
    record_all(scene, static_cast<float>(side));
    auto done = raster.render(scene, target.view(), plat::scene::Color::kWhite);
    benchmark::DoNotOptimize(done);
  }
}
BENCHMARK(BM_RecordAndRasteriseEveryIcon)->Arg(24)->Arg(15)->Unit(benchmark::kMicrosecond);

}  // namespace
