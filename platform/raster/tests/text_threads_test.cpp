// Text drawn on several threads at once: the bands of whole frames, and
// rasterisers on other threads, each with faces of its own, while Cairo keeps
// one map of scaled fonts for the process.
#include <gtest/gtest.h>

#include <atomic>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../bench/scenes.hpp"
#include "../src/internal.hpp"
#include "plat/raster/raster.hpp"
#include "plat/testing/testing.hpp"

// Named, not anonymous: the test sources are built together.
namespace text_threads_test {

using plat::raster::Rasterizer;
using plat::raster::RgbaImage;
using plat::raster::detail::FontCache;
using plat::raster::detail::SurfaceRef;
using namespace raster_scenes;

// Cairo's map of scaled fonts holds a reference to the font made last, and
// drops it when any thread makes another: the cache must hold its own
// reference to a font drawn with, or that other thread drops the last one
// while the face's owner may find the font again and draw with it.
TEST(RasterFonts, AScaledFontDrawnWithIsHeldWhileItsFaceIsCached) {
  REQUIRE_OR_SKIP(std::filesystem::exists(kFontFile), "fonts-dejavu-core is not installed (scripts/setup)");
  const SceneFont font = load_font();
  FontCache cache;
  FontCache::Entry* entry = cache.face(font.font, {}, 1);
  ASSERT_NE(entry, nullptr);
  SurfaceRef surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 64));
  cairo_t* cr = cairo_create(surface.get());
  cairo_set_font_face(cr, FontCache::cairo_face(*entry));
  cairo_set_font_size(cr, 23.25);
  FontCache::hold_scaled_font(*entry, cr);
  cairo_scaled_font_t* drawn = cairo_get_scaled_font(cr);
  const cairo_glyph_t glyph{font.ascii['g'], 8, 40};
  cairo_show_glyphs(cr, &glyph, 1);
  cairo_destroy(cr);

  // What another band does next: a font of its own face.
  FontCache other_band;
  const plat::scene::FontData other_font{
      plat::scene::Blob(std::vector<std::uint8_t>(font.font.data.data().begin(), font.font.data.data().end())), 0};
  FontCache::Entry* other = other_band.face(other_font, {}, 1);
  ASSERT_NE(other, nullptr);
  cairo_matrix_t size, identity;
  cairo_matrix_init_scale(&size, 11, 11);
  cairo_matrix_init_identity(&identity);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_scaled_font_destroy(cairo_scaled_font_create(FontCache::cairo_face(*other), &size, &identity, options));
  cairo_font_options_destroy(options);

  EXPECT_GE(cairo_scaled_font_get_reference_count(drawn), 1u);
}

constexpr std::uint32_t kW = 360, kH = 200;
constexpr std::size_t kFaces = 80;     // the fonts of the scenes, each its own face
constexpr std::size_t kVariants = 12;  // scenes, each with faces shifted from the last

// kFaces fonts over the same bytes: to the rasteriser, kFaces faces.
std::vector<plat::scene::FontData> many_fonts(const SceneFont& font) {
  const auto bytes =
      std::make_shared<const std::vector<std::uint8_t>>(font.font.data.data().begin(), font.font.data.data().end());
  std::vector<plat::scene::FontData> fonts;
  for (std::size_t i = 0; i < kFaces; ++i) fonts.push_back({plat::scene::Blob(bytes), 0});
  return fonts;
}

// Lines of short words at three sizes, hinted and not, some slanted,
// rotated, outlined or translucent. Every other word is in a face of its own:
// a band of 50 rows sees more of those than a cache keeps, and each variant
// shifts them, so every frame drops some faces and makes others. The words
// between are all in one face, whose six scaled fonts each band goes back to
// word after word.
plat::scene::Scene text_scene(const SceneFont& font, const std::vector<plat::scene::FontData>& fonts,
                              std::size_t variant) {
  using namespace plat::scene;
  Scene s;
  s.fill(FillRule::NonZero, Affine::identity(), Color::from_rgba8(250, 248, 242), std::nullopt, Rect{0, 0, kW, kH});
  const char* words[] = {"sur", "piso", "41", "ola", "Turno", "mar", "7", "norte"};
  const float sizes[] = {8, 10, 12.5f};
  std::size_t own = variant * 5;  // the next face of its own
  for (int line = 0; line * 8 + 8 < static_cast<int>(kH); ++line) {
    double x = 3;
    for (int w = 0; w < 12; ++w) {
      const float size = sizes[(line + w) % 3];
      const char* word = words[(line + w) % 8];
      auto glyphs = s.draw_glyphs(w % 2 == 0 ? fonts[1 + own++ % (kFaces - 1)] : fonts[0]);
      glyphs.font_size(size).hint((line + w / 2) % 2 == 0);
      if (w == 3) glyphs.glyph_transform(Affine{1, 0, -0.25, 1, 0, 0});
      const Affine at = Affine::translate(x, line * 8 + 8);
      glyphs.transform(line % 5 == 2 && w == 6 ? at * Affine::rotate(0.3) : at);
      glyphs.brush(w == 5 ? Color{0.1f, 0.2f, 0.6f, 0.6f} : Color::from_rgba8(20, 22, 28));
      const auto line_glyphs = font.line(word, size * 0.6f);
      if (line % 4 == 3 && w == 4)
        glyphs.draw(Stroke{0.7}, line_glyphs);
      else
        glyphs.draw(FillRule::NonZero, line_glyphs);
      x += size * 0.6 * static_cast<double>(std::strlen(word)) + 4;
    }
  }
  return s;
}

// RASTER_TEXT_THREADS_ROUNDS=n draws n times as many frames: a long run.
int rounds() {
  const char* text = std::getenv("RASTER_TEXT_THREADS_ROUNDS");
  int n = 0;
  if (text == nullptr || std::from_chars(text, text + std::strlen(text), n).ec != std::errc{} || n < 1) return 1;
  return n;
}

// Two threads, each making rasterisers in 2, 3 and 4 bands and in the bands
// it chooses, drawing frames with them and dropping them, while faces leave
// the bands' caches between frames: nothing may stop the process, and every
// frame is drawn, byte for byte the frame one thread draws (whatever the
// order in which bands and threads fill the glyph caches of the process).
TEST(RasterBands, TextInBandsOnTwoThreadsWithFacesComingAndGoing) {
  REQUIRE_OR_SKIP(std::filesystem::exists(kFontFile), "fonts-dejavu-core is not installed (scripts/setup)");
  const SceneFont font = load_font();
  const std::vector<plat::scene::FontData> fonts = many_fonts(font);
  std::vector<plat::scene::Scene> scenes;
  std::vector<RgbaImage> want;
  for (std::size_t v = 0; v < kVariants; ++v) {
    scenes.push_back(text_scene(font, fonts, v));
    want.push_back(Rasterizer(1).render_image(scenes.back(), kW, kH, plat::scene::Color::kBlack).value());
  }

  constexpr int kRasterisersPerKind = 4, kFramesPerRasteriser = 32;
  const int repeat = rounds();
  std::atomic<int> frames{0}, failed{0}, differing{0};
  auto draw_many = [&](std::size_t first_kind) {
    const std::uint32_t kinds[] = {2, 3, 4, 0};  // 0: the bands the rasteriser chooses
    for (int r = 0; r < repeat * kRasterisersPerKind; ++r) {
      for (std::size_t k = 0; k < 4; ++k) {
        const std::uint32_t bands = kinds[(first_kind + k) % 4];
        Rasterizer raster = bands == 0 ? Rasterizer() : Rasterizer(bands);
        RgbaImage got{kW, kH, std::vector<std::uint8_t>(std::size_t{kW} * kH * 4)};
        for (int f = 0; f < kFramesPerRasteriser; ++f) {
          const std::size_t v = (static_cast<std::size_t>(r + f) * 7 + first_kind) % kVariants;
          raster.forget_changes();
          if (!raster.render_changed(scenes[v], got.view(), plat::scene::Color::kBlack)) ++failed;
          if (got.pixels != want[v].pixels) ++differing;
          ++frames;
        }
      }
    }
  };
  std::thread other(draw_many, 2);
  draw_many(0);
  other.join();
  EXPECT_EQ(frames.load(), 2 * repeat * kRasterisersPerKind * 4 * kFramesPerRasteriser);
  EXPECT_EQ(failed.load(), 0);
  EXPECT_EQ(differing.load(), 0);
}

// Lines of glyphs not drawn for a while, at a few sizes: of a face's some
// 5,000 glyphs, more than Cairo's process-wide cache of glyph pages holds,
// so that from the first frames on every band evicts pages of the fonts the
// other bands are drawing with.
plat::scene::Scene glyphs_not_drawn_lately(const SceneFont& font, int frame) {
  using namespace plat::scene;
  Scene s;
  for (int line = 0; line < 24; ++line) {
    std::vector<Glyph> glyphs;
    for (int i = 0; i < 60; ++i)
      glyphs.push_back({static_cast<std::uint32_t>(1 + (frame * 1440 + line * 60 + i) % 5000), i * 6.0f, 0});
    s.draw_glyphs(font.font)
        .font_size(line % 2 == 0 ? 7.0f : 9.0f)
        .transform(Affine::translate(2, 8 + line * 8))
        .brush(Color::from_rgba8(240, 240, 230))
        .draw(FillRule::NonZero, glyphs);
  }
  return s;
}

// Two threads, each drawing frames in 4 bands, with text that keeps Cairo's
// glyph page cache full: Cairo evicts a page of one band's font while
// another band starts drawing with it, and the two took each other's locks
// in opposite orders and hung (ctest's timeout is the guard). Every frame is
// still the one one thread draws.
TEST(RasterBands, TextThatKeepsCairosGlyphCacheFullNeverHangsBands) {
  REQUIRE_OR_SKIP(std::filesystem::exists(kFontFile), "fonts-dejavu-core is not installed (scripts/setup)");
  const SceneFont font = load_font();
  constexpr int kFrames = 150;
  std::atomic<int> failed{0}, differing{0};
  auto draw_many = [&](int first) {
    Rasterizer banded(4), one(1);
    RgbaImage got{kW, kH, std::vector<std::uint8_t>(std::size_t{kW} * kH * 4)};
    for (int f = first; f < first + kFrames * rounds(); ++f) {
      const plat::scene::Scene scene = glyphs_not_drawn_lately(font, f);
      banded.forget_changes();
      if (!banded.render_changed(scene, got.view(), plat::scene::Color::kBlack)) ++failed;
      const auto want = one.render_image(scene, kW, kH, plat::scene::Color::kBlack);
      if (!want || got.pixels != want->pixels) ++differing;
    }
  };
  std::thread other(draw_many, 7);
  draw_many(0);
  other.join();
  EXPECT_EQ(failed.load(), 0);
  EXPECT_EQ(differing.load(), 0);
}

}  // namespace text_threads_test
