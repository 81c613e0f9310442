/*
 * Stores and loads straight RGBA8 images as PNG through libpng's simplified API, compares them
 * with a small tolerance and joins several into one. A golden check either writes the file and
 * stops there, or reads the stored image, compares it and saves the render when they disagree.
 * Failures travel back as text, so an empty string from the check or the comparison means
 * agreement.
 */
#include "nivora_widget_testing/golden.hpp"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "plat/base/numeric.hpp"

namespace nivora_widget_testing {

std::expected<void, std::string> write_png(const std::filesystem::path& file, const plat::raster::RgbaImage& image) {
  png_image png;
  // libpng needs the struct zeroed and its version set before the first call.
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = image.width;
  png.height = image.height;
  png.format = PNG_FORMAT_RGBA;
  // Stride 0 lets libpng take the row length from the width, so the pixels must be packed, four
  // bytes each, without row padding.
  if (!png_image_write_to_file(&png, file.c_str(), 0, image.pixels.data(), 0, nullptr))
    return std::unexpected("png: cannot write " + file.string() + ": " + png.message);
  return {};
}

std::expected<plat::raster::RgbaImage, std::string> read_png(const std::filesystem::path& file) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, file.c_str()))
    return std::unexpected("png: cannot read " + file.string() + ": " + png.message);
  // Set between the two read calls, so that libpng converts whatever the file holds to RGBA8, and
  // before PNG_IMAGE_SIZE, which depends on the format.
  png.format = PNG_FORMAT_RGBA;
  plat::raster::RgbaImage out{png.width, png.height, std::vector<std::uint8_t>(PNG_IMAGE_SIZE(png))};
  if (!png_image_finish_read(&png, nullptr, out.pixels.data(), 0, nullptr)) {
    png_image_free(&png);
    return std::unexpected("png: cannot decode " + file.string() + ": " + png.message);
  }
  return out;
}

std::string compare_images(const plat::raster::RgbaImage& want, const plat::raster::RgbaImage& got) {
  if (want.width != got.width || want.height != got.height || want.pixels.size() != got.pixels.size())
    return "size " + std::to_string(got.width) + "x" + std::to_string(got.height) + ", golden " +
           std::to_string(want.width) + "x" + std::to_string(want.height);
  std::size_t differing = 0;
  int worst = 0;
  for (std::size_t i = 0; i + 3 < want.pixels.size(); i += 4) {
    int d = 0;
    // A pixel counts once, by its worst channel, alpha included.
    for (int k = 0; k < 4; ++k) d = std::max(d, std::abs(int{want.pixels[i + k]} - int{got.pixels[i + k]}));
    worst = std::max(worst, d);
    if (d > 2) ++differing;
  }
  // Integer division leaves small images no slack: 99x100 pixels allow 0 to differ, 200x150 allow
  // 3.
  const std::size_t allowed = want.pixels.size() / 4 / 10000;
  if (differing > allowed)
    return std::to_string(differing) + " pixels differ (at most " + std::to_string(allowed) +
           " may), by up to " + std::to_string(worst);
  return {};
}

std::string check_png_golden(const std::filesystem::path& dir, const std::string& name,
                             const plat::raster::RgbaImage& image) {
  const std::filesystem::path file = dir / (name + ".png");
  // Only the variable's presence counts, not its value. Nothing is compared in this mode.
  if (std::getenv("NIVORA_UPDATE_GOLDEN")) {
    std::filesystem::create_directories(dir);
    auto written = write_png(file, image);
    return written ? std::string{} : written.error();
  }
  auto want = read_png(file);
  if (!want) return want.error() + " (run with NIVORA_UPDATE_GOLDEN=1 to write it)";
  std::string diff = compare_images(*want, image);
  // The result of this write is dropped so that the mismatch itself is what gets reported.
  if (!diff.empty()) {
    (void)write_png(name + ".actual.png", image);
    return "golden " + name + ": " + diff;
  }
  return {};
}

plat::raster::RgbaImage beside(const std::vector<plat::raster::RgbaImage>& images, std::uint32_t gap,
                               plat::scene::Color background) {
  std::uint32_t width = 0, height = 0;
  for (const auto& image : images) {
    // The gap goes only between images: widths 10 and 20 with gap 4 give 10 + 24 = 34, and the
    // second starts at 14.
    width += image.width + (width ? gap : 0);
    height = std::max(height, image.height);
  }
  plat::raster::RgbaImage out{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
  const auto byte = [](float c) { return plat::base::saturate_cast<std::uint8_t>(std::fmin(std::fmax(c, 0.0f), 1.0f) * 255.0f + 0.5f); };
  for (std::size_t i = 0; i < out.pixels.size(); i += 4) {
    out.pixels[i] = byte(background.r);
    out.pixels[i + 1] = byte(background.g);
    out.pixels[i + 2] = byte(background.b);
    out.pixels[i + 3] = byte(background.a);
  }
  std::uint32_t left = 0;
  for (const auto& image : images) {
    // Copied row by row because the canvas is wider than each image; images align at the top, and
    // the background stays visible below shorter ones.
    for (std::uint32_t y = 0; y < image.height; ++y)
      std::memcpy(&out.pixels[(std::size_t{y} * width + left) * 4], &image.pixels[std::size_t{y} * image.width * 4],
                  std::size_t{image.width} * 4);
    left += image.width + gap;
  }
  return out;
}

}  // namespace nivora_widget_testing
