// Whole frames drawn in bands of rows at once must be, byte for byte, the
// frame render() draws on one thread: every scene the benchmarks draw, in 1
// to 4 bands, twice (the second time on the parked helpers of the first).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "../bench/scenes.hpp"
#include "../src/band_choice.hpp"
#include "../src/bands.hpp"
#include "../src/internal.hpp"
#include "plat/raster/raster.hpp"
#include "plat/testing/testing.hpp"

namespace {

using plat::raster::Rasterizer;
using plat::raster::RgbaImage;
using plat::raster::detail::BandChoice;
using namespace plat::scene;
using plat::geom::Affine;
using plat::geom::Circle;
using plat::geom::Rect;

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

// What a band draws whole when its rows cut it: a stroke, an image drawn
// through a scale, and whatever a clip of more than a box of whole pixels
// holds, each alone where they lie under no layer of their own surface (a
// clip is not one), and the outermost layer with a surface of its own that
// holds one or clips so itself. Fills of colour under boxes of whole pixels
// are drawn in the rows alone.
TEST(RasterBands, WhatACutMustNotCrossIsDrawnWhole) {
  const ImageData image =
      ImageData::create(Blob(std::vector<std::uint8_t>(4 * 4, 200)), ImageFormat::Rgba8, ImageAlphaType::Alpha, 2, 2)
          .value();
  const Rect box{10, 10, 60, 60};
  const Circle round{{40, 40}, 20};
  const auto fill = [&](Scene& s) { s.fill(FillRule::NonZero, Affine::identity(), Color::kBlack, std::nullopt, box); };
  struct Case {
    std::string what;
    std::function<void(Scene&)> record;
    std::vector<std::uint32_t> ends;
  };
  const std::vector<Case> cases = {
      {"a fill, a stroke, a scaled image",
       [&](Scene& s) {
         fill(s);
         s.stroke(Stroke{}, Affine::identity(), Color::kBlack, std::nullopt, box);
         s.draw_image(ImageBrush{image}, Affine::scale(3));
       },
       {0, 2, 3}},
      {"a clip to a box holds a fill; a round clip holds a fill",
       [&](Scene& s) {
         s.push_layer(BlendMode{}, 1.0f, Affine::translate(2, 3), box);
         fill(s);
         s.pop_layer();
         s.push_layer(BlendMode{}, 1.0f, Affine::identity(), round);
         fill(s);
         s.pop_layer();
       },
       {0, 0, 0, 0, 5, 0}},
      {"a clip to a box that cuts pixels holds a fill; a clip to a box of whole pixels turned a quarter holds one",
       [&](Scene& s) {
         s.push_layer(BlendMode{}, 1.0f, Affine::translate(2, 3.5), box);
         fill(s);
         s.pop_layer();
         s.push_layer(BlendMode{}, 1.0f, Affine{0, 1, -1, 0, 70, 0}, box);
         fill(s);
         s.pop_layer();
       },
       {0, 2, 0, 0, 0, 0}},
      {"a translucent layer holds a stroke in a clip; a translucent layer clips round",
       [&](Scene& s) {
         s.push_layer(BlendMode{}, 0.5f, Affine::identity(), box);
         s.push_layer(BlendMode{}, 1.0f, Affine::identity(), box);
         s.stroke(Stroke{}, Affine::identity(), Color::kBlack, std::nullopt, box);
         s.pop_layer();
         s.pop_layer();
         s.push_layer(BlendMode{}, 0.5f, Affine::rotate(0.5), box);
         fill(s);
         s.pop_layer();
       },
       {5, 0, 0, 0, 0, 8, 0, 0}},
      {"a translucent layer of fills only, left open",
       [&](Scene& s) {
         s.push_layer(BlendMode{}, 0.5f, Affine::identity(), box);
         fill(s);
         s.push_layer(BlendMode{Mix::Multiply, Compose::SrcOver}, 1.0f, Affine::identity(), round);
       },
       {3, 0, 0}},
  };
  for (const Case& c : cases) {
    Scene scene;
    c.record(scene);
    std::vector<Command> commands;
    ASSERT_TRUE(replay(scene.encoding(), [&](const Command& command) { commands.push_back(command); }));
    EXPECT_EQ(plat::raster::detail::whole_units(commands, plat::raster::detail::flat_layers(commands)), c.ends)
        << c.what;
  }
}

// Bands meet where what is drawn above reaches its even share of the frame,
// unless a row nearby costs less with what it cuts (drawn whole by the bands
// on both sides) counted in.
TEST(RasterBands, BandsMeetWhereTheirSharesAndCutsCostLeast) {
  using plat::raster::detail::Whole;
  // What rows 0 to r - 1 cost, from the cost of each row.
  const auto drawn = [](std::vector<std::pair<std::uint32_t, double>> rows_and_cost) {
    std::vector<double> out{0.0};
    for (const auto& [rows, cost] : rows_and_cost)
      for (std::uint32_t r = 0; r < rows; ++r) out.push_back(out.back() + cost);
    return out;
  };
  struct Case {
    std::string what;
    std::vector<double> drawn;
    std::uint32_t count;
    std::vector<Whole> wholes;
    std::vector<std::uint32_t> edges;
  };
  const std::vector<Case> cases = {
      {"even rows", drawn({{760, 1000}}), 4, {}, {0, 190, 380, 570, 760}},
      {"the lower half costs three times the upper", drawn({{380, 1000}, {380, 3000}}), 2, {}, {0, 507, 760}},
      {"a cheap whole is cut", drawn({{760, 1000}}), 2, {{370, 400, 5000}}, {0, 380, 760}},
      {"a dear whole is not, the nearer way round", drawn({{760, 1000}}), 2, {{370, 400, 50000}}, {0, 370, 760}},
      {"a whole past reach is cut", drawn({{760, 1000}}), 2, {{200, 600, 1e9}}, {0, 380, 760}},
      {"wholes add up", drawn({{760, 1000}}), 2, {{375, 385, 3000}, {378, 390, 3000}}, {0, 378, 760}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(plat::raster::detail::band_edges(c.drawn, c.count, c.wholes), c.edges) << c.what;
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
