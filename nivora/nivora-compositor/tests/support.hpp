// Helpers of the compositor's paint tests: mounted trees built by hand with
// fixed rectangles, a text dump of recorded scene commands compared with
// golden files, and rasters compared with outside reference rasters.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "nivora_compositor/render/montaje.hpp"
#include "nivora_layout/computed_layout.hpp"
#include "plat/raster/rasterizer.hpp"
#include "plat/scene/recording.hpp"

namespace compositor_test {

// A mounted tree written in pre-order: open() a node, add its children,
// close() it; leaf() is open + close. Node k gets layout key k + 1 and, when
// given, its rectangle in the layout.
class TreeBuilder {
 public:
  nivora_compositor::render::montaje::MountedNode& open(std::optional<nivora_layout::Rect> rect);
  nivora_compositor::render::montaje::MountedNode& leaf(std::optional<nivora_layout::Rect> rect);
  void close();

  // The node just opened or added, by index.
  nivora_compositor::render::montaje::MountedNode& node(std::size_t index) { return mounted.nodes[index]; }
  [[nodiscard]] std::size_t size() const { return mounted.nodes.size(); }

  nivora_compositor::render::montaje::Mounted mounted;
  nivora_layout::ComputedLayout layout;

 private:
  std::vector<std::size_t> open_;
};

// One line per command: layers, fills, strokes, images, glyph runs, blurred
// rectangles and layer ends, with their transforms and shapes as SVG path
// data; numbers in their shortest f32 form.
[[nodiscard]] std::string dump(const plat::scene::Scene& scene);

// Compares `text` with tests/golden/<name>.txt; with NIVORA_UPDATE_GOLDEN set
// in the environment, writes the file instead.
void expect_golden(const std::string& name, const std::string& text);

// A solid RGBA image brush of w × h pixels, one colour.
[[nodiscard]] plat::scene::ImageBrush solid_image(std::uint32_t w, std::uint32_t h, std::uint8_t r, std::uint8_t g,
                                                  std::uint8_t b, std::uint8_t a = 255);
// A w × h image whose left half is one colour and right half another.
[[nodiscard]] plat::scene::ImageBrush split_image(std::uint32_t w, std::uint32_t h, std::uint32_t left_rgba,
                                                  std::uint32_t right_rgba);

// Our raster of `scene` over white, straight RGBA.
[[nodiscard]] plat::raster::RgbaImage render_over_white(const plat::scene::Scene& scene, std::uint32_t w,
                                                        std::uint32_t h);
// rsvg-convert's raster of an SVG body (drawn over white), straight RGBA;
// absent when the tools are missing or fail.
[[nodiscard]] std::optional<plat::raster::RgbaImage> reference_raster(const std::string& svg_body, std::uint32_t w,
                                                                      std::uint32_t h);
// Whether the outside tools of reference_raster are installed.
[[nodiscard]] bool reference_tools_present();
// PSNR in dB over the colour channels of two images of one size.
[[nodiscard]] double psnr(const plat::raster::RgbaImage& a, const plat::raster::RgbaImage& b);
// The straight RGBA of one pixel.
[[nodiscard]] std::uint32_t pixel(const plat::raster::RgbaImage& image, std::uint32_t x, std::uint32_t y);

}  // namespace compositor_test
