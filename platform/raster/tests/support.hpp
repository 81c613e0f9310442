// Helpers of the raster tests: PNG files, outside reference rasters from SVG
// (rsvg-convert) and their PSNR against ours (ImageMagick's compare).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "plat/raster/rasterizer.hpp"

namespace raster_test {

// The outline font the glyph tests draw with (fonts-dejavu-core).
inline constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Writes `image` (premultiplied RGBA8) as a PNG, composited over opaque white
// when `over_white`.
void write_png(const plat::raster::RgbaImage& image, const std::filesystem::path& path, bool over_white = false);
// Reads a PNG into premultiplied RGBA8.
std::optional<plat::raster::RgbaImage> read_png(const std::filesystem::path& path);

// Whether rsvg-convert and ImageMagick's compare are both installed.
bool reference_tools_present();

// rsvg-convert renders `svg` at width × height into `png`. False when it fails.
bool render_svg(const std::string& svg, int width, int height, const std::filesystem::path& png);

// PSNR in dB between two PNGs as ImageMagick's compare measures it (infinity
// for identical images); absent when compare fails.
std::optional<double> psnr(const std::filesystem::path& a, const std::filesystem::path& b);

// The bytes of a file (empty when it cannot be read).
std::vector<std::uint8_t> read_file(const std::filesystem::path& path);

// The font's glyph for `ch` (0 when it has none or FreeType cannot read it).
std::uint32_t glyph_id(const std::vector<std::uint8_t>& font, char32_t ch);

// The seeds a random test draws: `listed`, or 1 to n when the environment
// variable `variable` holds a number n > 0 (a long run, on demand).
std::vector<std::uint32_t> seeds(const char* variable, std::vector<std::uint32_t> listed);

// How two images of the same size differ.
struct Difference {
  std::size_t pixels = 0;  // how many differ in any channel
  int most = 0;            // the largest channel difference, in levels
};
Difference compare(const plat::raster::RgbaImage& a, const plat::raster::RgbaImage& b);

}  // namespace raster_test
