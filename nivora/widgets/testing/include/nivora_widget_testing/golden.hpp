// PNG goldens of offscreen renders.
//
// check_png_golden compares an image with <dir>/<name>.png: the sizes must
// match and at most one pixel in 10,000 may differ by more than 2 in any
// channel (room for a rasteriser's rounding, none for a changed word). With
// NIVORA_UPDATE_GOLDEN set in the environment it writes the file instead. On a
// mismatch the render is written to the working directory as
// <name>.actual.png. Returns what failed, empty when the image matches.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "plat/raster/rasterizer.hpp"

namespace nivora_widget_testing {

// Straight RGBA8 to and from PNG files (8-bit RGBA).
[[nodiscard]] std::expected<void, std::string> write_png(const std::filesystem::path& file,
                                                         const plat::raster::RgbaImage& image);
[[nodiscard]] std::expected<plat::raster::RgbaImage, std::string> read_png(const std::filesystem::path& file);

// Empty when the images agree, else what differs.
[[nodiscard]] std::string compare_images(const plat::raster::RgbaImage& want, const plat::raster::RgbaImage& got);

[[nodiscard]] std::string check_png_golden(const std::filesystem::path& dir, const std::string& name,
                                           const plat::raster::RgbaImage& image);

// Images side by side on one canvas, to keep one golden per gallery.
[[nodiscard]] plat::raster::RgbaImage beside(const std::vector<plat::raster::RgbaImage>& images, std::uint32_t gap,
                                             plat::scene::Color background);

}  // namespace nivora_widget_testing
