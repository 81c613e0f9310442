// Whole frames drawn in bands of rows at once must be, byte for byte, the
// frame render() draws on one thread: every scene the benchmarks draw, in 1
// to 4 bands, twice (the second time on the parked helpers of the first).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../bench/scenes.hpp"
#include "../src/band_choice.hpp"
#include "../src/bands.hpp"
#include "plat/raster/raster.hpp"
#include "plat/testing/testing.hpp"

namespace {

using plat::raster::Rasterizer;
using plat::raster::RgbaImage;
using plat::raster::detail::band_edges;
using plat::raster::detail::BandChoice;
using plat::raster::detail::rows_without_cuts;
using plat::raster::detail::RowSpan;

TEST(RasterBands, EveryBenchmarkSceneMatchesRenderByteForByte) {
  REQUIRE_OR_SKIP(std::filesystem::exists(raster_scenes::kFontFile),
                  "fonts-dejavu-core is not installed (scripts/setup)");
  const raster_scenes::SceneFont font = raster_scenes::load_font();
  const std::pair<std::string, plat::scene::Scene> scenes[] = {{"game frame", raster_scenes::game_frame(font)},
                                                               {"heavy frame", raster_scenes::heavy_frame(font)},
                                                               {"text page", raster_scenes::text_page(font)}};
  constexpr std::uint32_t kW = raster_scenes::kWidth, kH = raster_scenes::kHeight;
  for (const auto& [name, scene] : scenes) {
    Rasterizer one;
    const RgbaImage want = one.render_image(scene, kW, kH, plat::scene::Color::kBlack).value();
    for (const std::uint32_t bands : {1u, 2u, 3u, 4u}) {
      Rasterizer banded(bands);
      RgbaImage got{kW, kH, std::vector<std::uint8_t>(std::size_t{kW} * kH * 4, 7)};
      for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(name + ", " + std::to_string(bands) + " bands, round " + std::to_string(round));
        banded.forget_changes();
        ASSERT_EQ(banded.render_changed(scene, got.view(), plat::scene::Color::kBlack).value(),
                  (plat::raster::PixelBox{0, 0, kW, kH}));
        std::size_t differing = 0;
        for (std::size_t i = 0; i < want.pixels.size(); ++i) differing += want.pixels[i] != got.pixels[i] ? 1 : 0;
        EXPECT_EQ(differing, 0u);
      }
    }
  }
}

TEST(RasterBands, BandsMeetOutsideTheRowsThatMustNotBeCut) {
  struct Case {
    std::string what;
    std::uint32_t height, count;
    std::vector<RowSpan> spans;
    std::vector<std::uint32_t> edges;
  };
  const std::vector<Case> cases = {
      {"even shares", 760, 4, {}, {0, 190, 380, 570, 760}},
      {"a span over a share's edge moves it to the nearer side", 760, 2, {{350, 400}}, {0, 400, 760}},
      {"spans may touch an edge", 760, 2, {{300, 380}, {380, 420}}, {0, 380, 760}},
      {"no free row within half a band: the bands merge", 760, 2, {{100, 700}}, {0, 760}},
      {"edges move to the nearest free row", 760, 4, {{150, 240}, {300, 480}}, {0, 150, 300, 570, 760}},
      {"merged bands leave the other edges", 760, 4, {{90, 480}}, {0, 570, 760}},
  };
  for (const Case& c : cases) EXPECT_EQ(band_edges(c.height, c.count, c.spans), c.edges) << c.what;

  // A redrawn box grows over the spans it cuts, and over those they then cut.
  const std::vector<RowSpan> spans = {{10, 30}, {25, 60}, {100, 120}};
  const auto grown = rows_without_cuts({40, 50}, spans);
  EXPECT_EQ(std::pair(grown.top, grown.bottom), std::pair(10u, 60u));
  const auto apart = rows_without_cuts({70, 90}, spans);
  EXPECT_EQ(std::pair(apart.top, apart.bottom), std::pair(70u, 90u));
}

// Bands follow what a whole frame costs on one thread, measured warm: a cold
// first frame buys bands only until the next probe, a cheap frame stays on one
// thread, a frame of a little over a millisecond gets two bands, and bands
// that lose send the frames back to one thread for a while.
TEST(RasterBandChoice, FollowsTheWarmCostOfAFrame) {
  BandChoice choice(4);
  EXPECT_EQ(choice.next(), 1u);  // nothing measured yet
  choice.drew_single(6.0);       // cold caches
  EXPECT_EQ(choice.next(), 4u);
  for (std::uint32_t i = 0; i < BandChoice::kProbeEvery; ++i) choice.drew_banded(2.0);
  EXPECT_EQ(choice.next(), 1u);  // the probe
  choice.drew_single(0.5);
  EXPECT_EQ(choice.next(), 1u);
  choice.drew_single(1.3);
  EXPECT_EQ(choice.next(), 2u);
  choice.drew_banded(1.4);  // lost
  for (std::uint32_t i = 0; i < BandChoice::kRestAfterLoss; ++i) {
    EXPECT_EQ(choice.next(), 1u);
    choice.drew_single(1.3);
  }
  EXPECT_EQ(choice.next(), 2u);
  BandChoice two_cores(2);
  two_cores.drew_single(30.0);
  EXPECT_EQ(two_cores.next(), 2u);
}

}  // namespace
