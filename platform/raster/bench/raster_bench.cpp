// Raster of a game-like frame, and the shadow mask cache.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <fstream>
#include <string>
#include <vector>

#include "../src/argb.hpp"
#include "plat/geom/geom.hpp"
#include "plat/raster/raster.hpp"
#include "plat/scene/scene.hpp"

namespace {
using namespace plat::scene;
using plat::geom::Affine;
using plat::geom::Rect;
using plat::geom::RoundedRect;

constexpr std::uint32_t kWidth = 1080;
constexpr std::uint32_t kHeight = 760;

std::vector<std::uint8_t> read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Glyph ids of an ASCII text in a face (no shaping: one glyph per character).
std::vector<std::uint32_t> glyph_ids(const std::vector<std::uint8_t>& font, const std::string& text) {
  std::vector<std::uint32_t> ids;
  FT_Library lib;
  FT_Init_FreeType(&lib);
  FT_Face face;
  if (FT_New_Memory_Face(lib, font.data(), static_cast<FT_Long>(font.size()), 0, &face) == 0) {
    for (char ch : text) ids.push_back(FT_Get_Char_Index(face, static_cast<FT_ULong>(ch)));
    FT_Done_Face(face);
  }
  FT_Done_FreeType(lib);
  return ids;
}

// The side panel with its gradient, a 6 × 6 board of rounded cells filled and
// stroked, and 40 lines of text.
Scene game_frame() {
  Scene s;
  const auto bytes = read_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  const FontData font{Blob(bytes), 0};
  const auto ids = glyph_ids(bytes, "piso 3 - turno 41 - ladera");
  s.fill(FillRule::NonZero, Affine::identity(), Color::from_rgba8(24, 26, 32), std::nullopt,
         Rect{0, 0, kWidth, kHeight});
  s.fill(FillRule::NonZero, Affine::identity(),
         Gradient{LinearGradient{{0, 0}, {0, 1}}, Extend::Pad,
                  {{0, Color::from_rgba8(52, 58, 72)}, {1, Color::from_rgba8(30, 33, 42)}}},
         Affine::translate(720, 0) * Affine::scale(360, kHeight), RoundedRect::uniform({720, 0, 1080, 760}, 0));
  for (int row = 0; row < 6; ++row)
    for (int col = 0; col < 6; ++col) {
      const RoundedRect cell = RoundedRect::uniform(
          Rect::from_origin_size({60.0 + col * 104, 60.0 + row * 104}, {96, 96}), 10);
      s.fill(FillRule::NonZero, Affine::identity(), Color::from_rgba8(200, 190, 170), std::nullopt, cell);
      s.stroke(Stroke{2, Join::Round, 4, Cap::Round, Cap::Round, {}, 0}, Affine::identity(),
               Color::from_rgba8(90, 80, 70), std::nullopt, cell);
    }
  std::vector<Glyph> glyphs;
  for (std::size_t i = 0; i < ids.size(); ++i) glyphs.push_back({ids[i], static_cast<float>(i * 9), 0});
  for (int line = 0; line < 40; ++line)
    s.draw_glyphs(font)
        .font_size(15)
        .transform(Affine::translate(740, 24.0 + line * 18))
        .brush(Color::from_rgba8(230, 230, 235))
        .draw(FillRule::NonZero, glyphs);
  return s;
}

void BM_GameFrame(benchmark::State& state) {
  const Scene scene = game_frame();
  plat::raster::Rasterizer raster;
  plat::raster::RgbaImage target{kWidth, kHeight, std::vector<std::uint8_t>(std::size_t{kWidth} * kHeight * 4)};
  for (auto _ : state) {
    auto done = raster.render(scene, target.view(), Color::kBlack);
    benchmark::DoNotOptimize(done);
    benchmark::DoNotOptimize(target.pixels.data());
  }
}
BENCHMARK(BM_GameFrame)->Unit(benchmark::kMillisecond);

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
