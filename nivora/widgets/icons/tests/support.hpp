// Helpers of the icon tests: paths written as SVG path data, the commands a
// scene recorded, and PNG files through outside tools (platform-testing runs
// them).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plat/geom/affine.hpp"
#include "plat/geom/bez_path.hpp"
#include "plat/raster/rasterizer.hpp"
#include "plat/scene/recording.hpp"

namespace icons_test {

// The path of SVG path data (absolute commands only, as a fixture writes it).
[[nodiscard]] plat::geom::BezPath svg(std::string_view data);

// The elements of `parts`, one after the other.
[[nodiscard]] plat::geom::BezPath joined(std::initializer_list<plat::geom::BezPath> parts);

// Whether two paths have the same verbs and points within `tolerance`; the
// message says where they part.
[[nodiscard]] ::testing::AssertionResult paths_near(const plat::geom::BezPath& got, const plat::geom::BezPath& want,
                                                    double tolerance = 1e-9);

// One recorded fill or stroke.
struct Draw {
  plat::geom::BezPath path;
  plat::geom::Affine transform;
  std::optional<plat::scene::Stroke> stroke;  // absent for a fill
  std::optional<plat::scene::Color> colour;   // absent for a gradient or image brush
  plat::geom::Affine brush_transform;
};
// Every fill and stroke of `scene`, in order (layers and blurs left out).
[[nodiscard]] std::vector<Draw> draws(const plat::scene::Scene& scene);
// Number of commands of any kind.
[[nodiscard]] std::size_t command_count(const plat::scene::Scene& scene);

// Straight (not premultiplied) RGBA8 of an image rendered over opaque white.
[[nodiscard]] plat::raster::RgbaImage render_over_white(const plat::scene::Scene& scene, std::uint32_t width,
                                                        std::uint32_t height);
// PNG files through ImageMagick's convert, as 8-bit grey (the icons are
// drawn black on white); false / absent when convert fails.
[[nodiscard]] bool write_grey_png(const plat::raster::RgbaImage& image, const std::filesystem::path& path);
[[nodiscard]] std::optional<plat::raster::RgbaImage> read_png(const std::filesystem::path& path);
// rsvg-convert's raster of a whole SVG document, read back as straight RGBA.
[[nodiscard]] std::optional<plat::raster::RgbaImage> rsvg_raster(const std::string& document,
                                                                 const std::filesystem::path& dir);

// Grey level (the red channel) of a pixel of a straight RGBA image.
[[nodiscard]] int grey(const plat::raster::RgbaImage& image, std::uint32_t x, std::uint32_t y);

}  // namespace icons_test
