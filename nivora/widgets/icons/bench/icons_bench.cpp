// Building and stroking every icon, at the two sizes the toolkit shows icons
// at (24 px, and 15 px in menus, stroke 1.6), the 117 icons laid out in one
// 13 × 9 sheet. Goal: the whole set, built and stroked, under 1 ms.
//
// Nothing is cached: only storage survives from one iteration to the next
// (the scene's, the target's and the rasteriser's frame surface), so each
// iteration builds every path anew and, where it rasterises, strokes every
// path anew through Cairo.
//
// - BM_BuildEveryIcon: Icon::path for every icon (size-independent).
// - BM_PaintEveryIcon: paint_icon for every icon into a reset scene: the
//   path built, transformed and recorded as a stroke command.
// - BM_PaintAndRasteriseEveryIcon: the above, then the whole scene
//   rasterised into one target of the sheet's size (fill with white, every
//   stroke through Cairo, conversion to RGBA8): the full cost of showing the
//   set once.
// - BM_RasteriseEveryIcon: only the rasterisation of a scene recorded once
//   before the loop, to show how the full cost splits.
#include <benchmark/benchmark.h>

#include "nivora_icons/paint.hpp"
#include "plat/raster/rasterizer.hpp"

namespace {

using nivora_icons::Icon;

constexpr std::uint32_t kColumns = 13, kRows = 9;
static_assert(kColumns * kRows == Icon::kCount);
constexpr float kStroke = 1.6f;

void paint_all(plat::scene::Scene& scene, float side) {
  for (std::size_t k = 0; k < Icon::kCount; ++k) {
    const auto col = static_cast<float>(k % kColumns), row = static_cast<float>(k / kColumns);
    nivora_icons::paint_icon(scene, {col * side, row * side, side, side}, Icon(static_cast<Icon::Kind>(k)),
                             plat::scene::Color::kBlack, kStroke);
  }
}

plat::raster::RgbaImage sheet_target(std::uint32_t side) {
  return {kColumns * side, kRows * side, std::vector<std::uint8_t>(std::size_t{kColumns} * side * kRows * side * 4)};
}

void BM_BuildEveryIcon(benchmark::State& state) {
  for (auto _ : state) {
    for (std::size_t k = 0; k < Icon::kCount; ++k) {
      auto path = Icon(static_cast<Icon::Kind>(k)).path();
      benchmark::DoNotOptimize(path);
    }
  }
}
BENCHMARK(BM_BuildEveryIcon)->Unit(benchmark::kMicrosecond);

void BM_PaintEveryIcon(benchmark::State& state) {
  const auto side = static_cast<float>(state.range(0));
  plat::scene::Scene scene;
  for (auto _ : state) {
    scene.reset();
    paint_all(scene, side);
    benchmark::DoNotOptimize(scene.encoding());
  }
}
BENCHMARK(BM_PaintEveryIcon)->Arg(24)->Arg(15)->Unit(benchmark::kMicrosecond);

void BM_PaintAndRasteriseEveryIcon(benchmark::State& state) {
  const auto side = static_cast<std::uint32_t>(state.range(0));
  plat::scene::Scene scene;
  plat::raster::Rasterizer raster;
  plat::raster::RgbaImage target = sheet_target(side);
  for (auto _ : state) {
    scene.reset();
    paint_all(scene, static_cast<float>(side));
    auto done = raster.render(scene, target.view(), plat::scene::Color::kWhite);
    if (!done) state.SkipWithError(done.error().text.c_str());
    benchmark::DoNotOptimize(target.pixels.data());
  }
}
BENCHMARK(BM_PaintAndRasteriseEveryIcon)->Arg(24)->Arg(15)->Unit(benchmark::kMicrosecond);

void BM_RasteriseEveryIcon(benchmark::State& state) {
  const auto side = static_cast<std::uint32_t>(state.range(0));
  plat::scene::Scene scene;
  paint_all(scene, static_cast<float>(side));
  plat::raster::Rasterizer raster;
  plat::raster::RgbaImage target = sheet_target(side);
  for (auto _ : state) {
    auto done = raster.render(scene, target.view(), plat::scene::Color::kWhite);
    if (!done) state.SkipWithError(done.error().text.c_str());
    benchmark::DoNotOptimize(target.pixels.data());
  }
}
BENCHMARK(BM_RasteriseEveryIcon)->Arg(24)->Arg(15)->Unit(benchmark::kMicrosecond);

}  // namespace
