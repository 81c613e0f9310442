// Drawn text, rasterised: the ink lies where the layout says, and emoji come
// out in colour.
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "nivora_text/draw.hpp"
#include "plat/raster/rasterizer.hpp"

namespace nivora_text {
namespace {

// Draws a layout in white on opaque black, renders it to an image and reads the pixels back as a
// bounding box and a count of coloured ones. One test holds the box against the layout's size and
// origin, the other expects an emoji to bring in colour.
struct Ink {
  // Inverted limits, so the first inked pixel replaces all four; right stays at -1 when nothing
  // was drawn.
  int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
  int coloured = 0;  // pixels whose channels differ (white text is grey)
};

Ink ink_of(const plat::raster::RgbaImage& image) {
  Ink ink;
  for (std::uint32_t y = 0; y < image.height; ++y) {
    for (std::uint32_t x = 0; x < image.width; ++x) {
      // Four bytes a pixel, row after row: in an image 200 wide, (3, 2) starts at (2 * 200 + 3) *
      // 4 = 1612.
      const std::uint8_t* p = &image.pixels[(y * image.width + x) * 4];
      // Skips the black ground and the faintest edges of glyphs.
      if (p[0] < 16 && p[1] < 16 && p[2] < 16) continue;
      ink.left = std::min(ink.left, static_cast<int>(x));
      ink.right = std::max(ink.right, static_cast<int>(x));
      ink.top = std::min(ink.top, static_cast<int>(y));
      ink.bottom = std::max(ink.bottom, static_cast<int>(y));
      if (std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) > 60) ++ink.coloured;
    }
  }
  return ink;
}

TEST(RasterisedText, InkStaysInsideTheLayout) {
  Typesetter ts{testing::injected_fonts()};
  const Layout layout = testing::label(ts, "Hola tolvex", 20);
  plat::scene::Scene scene;
  draw_layout(scene, layout, {1, 1, 1, 1}, 10, 10);
  plat::raster::Rasterizer raster;
  auto image = raster.render_image(scene, 200, 60, {0, 0, 0, 1});
  ASSERT_TRUE(image.has_value()) << image.error().message();
  const Ink ink = ink_of(*image);
  ASSERT_GE(ink.right, 0) << "nothing drawn";
  EXPECT_GE(ink.left, 10);
  // Allows one pixel for smoothed edges.
  EXPECT_LE(ink.right, 10 + static_cast<int>(std::ceil(layout.width)) + 1);
  EXPECT_GE(ink.top, 10);
  EXPECT_LE(ink.bottom, 10 + static_cast<int>(layout.height));
  // Keeps clipped or half-drawn text from passing the limits above.
  EXPECT_GT(ink.right - ink.left, layout.width * 0.8f);
  EXPECT_EQ(ink.coloured, 0);
}

TEST(RasterisedText, EmojiAreDrawnInColour) {
  Typesetter ts{testing::injected_fonts()};
  const Layout layout = testing::label(ts, "\U0001F600", 24);
  plat::scene::Scene scene;
  draw_layout(scene, layout, {1, 1, 1, 1}, 4, 4);
  plat::raster::Rasterizer raster;
  auto image = raster.render_image(scene, 64, 64, {0, 0, 0, 1});
  ASSERT_TRUE(image.has_value()) << image.error().message();
  EXPECT_GT(ink_of(*image).coloured, 50);
}

}  // namespace
}  // namespace nivora_text
