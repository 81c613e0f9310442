// Random text drawn in whole frames of bands: glyph runs of several faces at
// random sizes, hinted and not, placed by fractional translations on and
// around the rows where bands meet. Every banded frame must be, byte for
// byte, the frame one thread draws, and two rasterisers must draw alike.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "plat/raster/raster.hpp"
#include "plat/scene/scene.hpp"
#include "plat/testing/testing.hpp"
#include "support.hpp"

// Named, not anonymous: the test sources are built together.
namespace text_bands_test {

using plat::geom::Affine;
using plat::geom::Rect;
using plat::raster::PixelBox;
using plat::raster::Rasterizer;
using plat::raster::RgbaImage;
using namespace plat::scene;
using raster_test::compare;

// Tall enough for 4 bands of text-sized rows, which meet at equal shares of
// the height unless a stroked run (which no band may cut) moves them.
constexpr std::uint32_t kW = 240, kH = 192;
constexpr std::uint32_t kEdges[] = {48, 64, 96, 128, 144};  // of 2, 3 and 4 bands

// Outline faces of several designs, and the colour bitmap emoji.
const char* const kFaceFiles[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",  "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
    "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf",
};

struct Face {
  FontData font;
  std::uint32_t glyphs = 0;  // how many the face holds
  bool bitmaps = false;      // colour bitmaps, costly to scale: a few glyphs at a few sizes
};

std::vector<Face> load_faces() {
  std::vector<Face> faces;
  FT_Library library;
  if (FT_Init_FreeType(&library) != 0) return faces;
  for (const char* file : kFaceFiles) {
    Face face{{Blob(raster_test::read_file(file)), 0}};
    const auto bytes = face.font.data.data();
    FT_Face ft;
    if (FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &ft) != 0) continue;
    face.glyphs = static_cast<std::uint32_t>(ft->num_glyphs);
    face.bitmaps = !FT_IS_SCALABLE(ft);
    FT_Done_Face(ft);
    faces.push_back(std::move(face));
  }
  FT_Done_FreeType(library);
  return faces;
}

// Runs of a few random glyphs (any of the face's, accents and tall ones
// among them), some packed so tightly that their boxes overlap, each with
// its baseline a little above or below a band edge or anywhere, at a
// fractional position; opaque or translucent, filled or now and then
// stroked.
Scene random_text(const std::vector<Face>& faces, std::uint32_t seed) {
  std::mt19937 random(seed);
  const auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  Scene s;
  s.fill(FillRule::NonZero, Affine::identity(), Color::from_rgba8(246, 244, 238), std::nullopt, Rect{0, 0, kW, kH});
  for (int run = 0; run < 40; ++run) {
    const Face& face = faces[pick(faces.size())];
    const float bitmap_sizes[] = {11, 17.5f, 30};
    const auto size = face.bitmaps ? bitmap_sizes[pick(3)] : static_cast<float>(uniform(5, 40));
    const std::uint32_t choice = face.bitmaps ? 24 : face.glyphs - 1;
    const double edge = pick(4) == 0 ? uniform(0, kH) : kEdges[pick(std::size(kEdges))];
    std::vector<Glyph> glyphs;
    const double advance = size * uniform(0.3, 0.8);
    for (std::size_t g = 0, n = 1 + pick(6); g < n; ++g)
      glyphs.push_back({static_cast<std::uint32_t>(1 + pick(choice)), static_cast<float>(g * advance), 0});
    const Color colour{static_cast<float>(uniform(0, 0.5)), static_cast<float>(uniform(0, 0.5)),
                       static_cast<float>(uniform(0, 0.5)), pick(4) == 0 ? 0.6f : 1.0f};
    auto drawn = s.draw_glyphs(face.font);
    drawn.font_size(size)
        .hint(pick(2) == 0)
        .transform(Affine::translate(uniform(-size, kW - size), edge + uniform(-size, size)))
        .brush(colour);
    if (pick(8) == 0)
      drawn.draw(Stroke{0.6}, glyphs);
    else
      drawn.draw(FillRule::NonZero, glyphs);
  }
  return s;
}

// RASTER_TEXT_BANDS_SEEDS=n draws seeds 1 to n instead of the listed ones:
// a long run, on demand. 857 and 1377 cut runs whose glyph images reach a row
// past their boxes.
std::vector<std::uint32_t> seeds() {
  return raster_test::seeds("RASTER_TEXT_BANDS_SEEDS", {1, 2, 3, 4, 5, 6, 7, 8, 857, 1377});
}

// A whole frame of render_changed.
RgbaImage whole_frame(Rasterizer& raster, const Scene& scene) {
  RgbaImage got{kW, kH, std::vector<std::uint8_t>(std::size_t{kW} * kH * 4, 7)};
  raster.forget_changes();
  EXPECT_EQ(raster.render_changed(scene, got.view(), Color::kBlack).value(), (PixelBox{0, 0, kW, kH}));
  return got;
}

// Each kind of bands is drawn by two rasterisers, frame after frame as a
// window draws them, so that each keeps faces and glyphs from the frames
// before and makes new ones.
TEST(RasterBands, RandomTextMatchesOneThreadByteForByte) {
  for (const char* file : kFaceFiles)
    REQUIRE_OR_SKIP(std::filesystem::exists(file),
                    file << " is missing: fonts-dejavu-core or fonts-noto-color-emoji (scripts/setup)");
  const std::vector<Face> faces = load_faces();
  ASSERT_EQ(faces.size(), std::size(kFaceFiles));
  Rasterizer one(1);
  const std::uint32_t kinds[] = {2, 3, 4, 0};  // 0: the bands the rasteriser chooses
  std::vector<std::pair<Rasterizer, Rasterizer>> banded;
  for (const std::uint32_t bands : kinds) {
    if (bands == 0)
      banded.emplace_back(Rasterizer(), Rasterizer());
    else
      banded.emplace_back(Rasterizer(bands), Rasterizer(bands));
  }
  for (const std::uint32_t seed : seeds()) {
    const Scene scene = random_text(faces, seed);
    const RgbaImage want = one.render_image(scene, kW, kH, Color::kBlack).value();
    for (std::size_t k = 0; k < std::size(kinds); ++k) {
      SCOPED_TRACE("seed " + std::to_string(seed) + ", " + (kinds[k] ? std::to_string(kinds[k]) : "chosen") + " bands");
      const RgbaImage a = whole_frame(banded[k].first, scene);
      const RgbaImage b = whole_frame(banded[k].second, scene);
      EXPECT_EQ(compare(a, want).pixels, 0u);
      EXPECT_EQ(compare(b, want).pixels, 0u);
      EXPECT_EQ(compare(a, b).pixels, 0u);
    }
  }
}

// A frame depends on its scene alone, not on what the process drew before:
// the seeds drawn in a shuffled order, by rasterisers that drew the others
// before them (one thread and 3 bands), give the frames that rasterisers made
// afresh for each seed give.
TEST(RasterBands, TextFramesDoNotDependOnWhatWasDrawnBefore) {
  for (const char* file : kFaceFiles)
    REQUIRE_OR_SKIP(std::filesystem::exists(file),
                    file << " is missing: fonts-dejavu-core or fonts-noto-color-emoji (scripts/setup)");
  const std::vector<Face> faces = load_faces();
  ASSERT_EQ(faces.size(), std::size(kFaceFiles));
  std::vector<std::uint32_t> order = seeds();
  std::shuffle(order.begin(), order.end(), std::mt19937(84));
  Rasterizer one(1), banded(3);
  for (const std::uint32_t seed : order) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const Scene scene = random_text(faces, seed);
    Rasterizer fresh(1);
    const RgbaImage want = fresh.render_image(scene, kW, kH, Color::kBlack).value();
    EXPECT_EQ(compare(one.render_image(scene, kW, kH, Color::kBlack).value(), want).pixels, 0u);
    EXPECT_EQ(compare(whole_frame(banded, scene), want).pixels, 0u);
  }
}

}  // namespace text_bands_test

namespace text_bands_test {

// The glyph of a face whose outline reaches farthest right of its origin, in
// em units of reach: 0 when FreeType cannot read the file.
std::pair<std::uint32_t, double> widest_glyph(const std::vector<std::uint8_t>& bytes) {
  std::pair<std::uint32_t, double> widest{0, 0.0};
  FT_Library library;
  if (FT_Init_FreeType(&library) != 0) return widest;
  FT_Face face;
  if (FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face) == 0) {
    for (FT_Long g = 0; g < face->num_glyphs; ++g) {
      if (FT_Load_Glyph(face, static_cast<FT_UInt>(g), FT_LOAD_NO_SCALE) != 0) continue;
      const double right = static_cast<double>(face->glyph->metrics.horiBearingX + face->glyph->metrics.width) /
                           face->units_per_EM;
      if (right > widest.second) widest = {static_cast<std::uint32_t>(g), right};
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  return widest;
}

// A glyph reaching more than two em right of its origin (the widest of
// DejaVu Serif), turned a quarter so that the reach
// runs down the rows, at 90 px, its ink past two em on rows around where
// bands meet: drawn in 2, 3 and 4 bands, and moved so that rows around them are
// redrawn, every frame is byte for byte the frame one thread draws.
TEST(RasterBands, GlyphsReachingPastTwoEmMatchOneThread) {
  const char* const files[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"};
  for (const char* file : files)
    REQUIRE_OR_SKIP(std::filesystem::exists(file), file << " is missing: fonts-dejavu-core (scripts/setup)");
  Rasterizer one(1), redraw(1);
  Rasterizer banded[] = {Rasterizer(2), Rasterizer(3), Rasterizer(4)};
  for (const char* file : files) {
    const FontData font{Blob(raster_test::read_file(file)), 0};
    const auto [glyph, reach] = widest_glyph(raster_test::read_file(file));
    ASSERT_GT(reach, 2.0) << file;
    const auto scene_at = [&](double origin) {
      Scene s;
      s.fill(FillRule::NonZero, Affine::identity(), Color::from_rgba8(246, 244, 238), std::nullopt, Rect{0, 0, kW, kH});
      const Glyph glyphs[] = {{glyph, 0, 0}};
      s.draw_glyphs(font).font_size(90).transform(Affine::translate(120, origin) * Affine::rotate(std::numbers::pi / 2))
          .brush(Color::kBlack).draw(FillRule::NonZero, glyphs);
      return s;
    };
    for (const std::uint32_t edge : kEdges) {
      for (const double above : {181.0, 184.0, 187.0, 190.0}) {
        SCOPED_TRACE(std::string(file) + ", origin " + std::to_string(above) + " above row " + std::to_string(edge));
        const Scene scene = scene_at(edge - above);
        const RgbaImage want = one.render_image(scene, kW, kH, Color::kBlack).value();
        for (Rasterizer& raster : banded) EXPECT_EQ(compare(whole_frame(raster, scene), want).pixels, 0u);
        // Moved up a row from a frame drawn whole: only rows around it redrawn.
        RgbaImage got = whole_frame(redraw, scene_at(edge - above + 1));
        ASSERT_TRUE(redraw.render_changed(scene, got.view(), Color::kBlack).has_value());
        EXPECT_EQ(compare(got, want).pixels, 0u);
      }
    }
  }
}

}  // namespace text_bands_test
