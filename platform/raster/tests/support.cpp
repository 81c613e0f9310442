/*
 * Moves raster images between memory and PNG files, has outside tools draw and measure reference
 * pictures, and supplies font bytes, glyph numbers, seeds and a pixel comparison. Pictures in
 * memory are premultiplied RGBA bytes, while Cairo keeps 32-bit words with alpha in the top byte,
 * so write_png and read_png repack pixels in opposite directions. A reference check goes through
 * files on disk: render_svg leaves a PNG, and psnr measures it against another one, such as
 * write_png makes.
 */
#include "support.hpp"

#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>

#include "plat/testing/testing.hpp"

namespace raster_test {

void write_png(const plat::raster::RgbaImage& image, const std::filesystem::path& path, bool over_white) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(image.width),
                                                  static_cast<int>(image.height));
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (std::uint32_t y = 0; y < image.height; ++y) {
    // The stride counts bytes, so the row is found on the byte pointer before the cast to words.
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (std::uint32_t x = 0; x < image.width; ++x) {
      const std::uint8_t* p = &image.pixels[(std::size_t{y} * image.width + x) * 4];
      std::uint32_t r = p[0], g = p[1], b = p[2], a = p[3];
      if (over_white) {
        // Premultiplied colour over white only gains the white that shows through: (128, 0, 0,
        // 128) becomes (255, 127, 127, 255). No channel may exceed its alpha, or the sum passes
        // 255 and spills into the neighbouring channel of the packed word.
        r += 255 - a, g += 255 - a, b += 255 - a, a = 255;
      }
      row[x] = a << 24 | r << 16 | g << 8 | b;
    }
  }
  // Cairo has to be told that the pixels changed behind its back before it uses the surface again.
  cairo_surface_mark_dirty(s);
  cairo_surface_write_to_png(s, path.c_str());
  cairo_surface_destroy(s);
}

std::optional<plat::raster::RgbaImage> read_png(const std::filesystem::path& path) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    // On failure Cairo returns an error surface, not null, and it is released like any other.
    cairo_surface_destroy(s);
    return std::nullopt;
  }
  // Whatever format the PNG had, draw it into ARGB32.
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  cairo_surface_t* argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(argb);
  cairo_set_source_surface(cr, s, 0, 0);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  // Finishes pending drawing before the pixels are read directly.
  cairo_surface_flush(argb);
  plat::raster::RgbaImage out{static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h),
                              std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 4)};
  const unsigned char* data = cairo_image_surface_get_data(argb);
  const int stride = cairo_image_surface_get_stride(argb);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint32_t p = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride)[x];
      std::uint8_t* o = &out.pixels[(static_cast<std::size_t>(y) * w + x) * 4];
      // The word 0x80400020 unpacks to the bytes 64, 0, 32, 128; the casts keep the low eight bits
      // of each shift.
      o[0] = static_cast<std::uint8_t>(p >> 16), o[1] = static_cast<std::uint8_t>(p >> 8),
      o[2] = static_cast<std::uint8_t>(p), o[3] = static_cast<std::uint8_t>(p >> 24);
    }
  cairo_surface_destroy(argb);
  cairo_surface_destroy(s);
  return out;
}

bool reference_tools_present() {
  return plat::testing::have_tool("rsvg-convert") && plat::testing::have_tool("compare");
}

bool render_svg(const std::string& svg, int width, int height, const std::filesystem::path& png) {
  const auto svg_path = std::filesystem::path(png).replace_extension(".svg");
  // The temporary stream closes at the end of this statement, so the SVG is flushed to disk before
  // rsvg-convert opens it.
  std::ofstream(svg_path) << svg;
  const auto r = plat::testing::run_tool({"rsvg-convert", "--width", std::to_string(width), "--height",
                                          std::to_string(height), "--output", png.string(), svg_path.string()});
  return r.exit_code == 0 && std::filesystem::exists(png);
}

std::optional<double> psnr(const std::filesystem::path& a, const std::filesystem::path& b) {
  // compare exits 1 when the images differ at all; the measure goes to stderr.
  const auto r = plat::testing::run_tool({"compare", "-metric", "PSNR", a.string(), b.string(), "null:"});
  if (r.exit_code != 0 && r.exit_code != 1) return std::nullopt;
  if (r.err.rfind("inf", 0) == 0) return std::numeric_limits<double>::infinity();
  try {
    // Reads the leading number and ignores text after it; output that starts with no number throws
    // and gives nullopt.
    return std::stod(r.err);
  } catch (...) {
    return std::nullopt;
  }
}

std::vector<std::uint8_t> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::uint32_t glyph_id(const std::vector<std::uint8_t>& font, char32_t ch) {
  FT_Library lib;
  if (FT_Init_FreeType(&lib) != 0) return 0;
  FT_Face face;
  std::uint32_t id = 0;
  // FreeType reads the caller's bytes in place, so `font` must outlive the face, which is released
  // before the library.
  if (FT_New_Memory_Face(lib, font.data(), static_cast<FT_Long>(font.size()), 0, &face) == 0) {
    id = FT_Get_Char_Index(face, ch);
    FT_Done_Face(face);
  }
  FT_Done_FreeType(lib);
  return id;
}

std::vector<std::uint32_t> seeds(const char* variable, std::vector<std::uint32_t> listed) {
  const char* text = std::getenv(variable);
  std::uint32_t n = 0;
  // The null test comes first because strlen needs a string. Leading digits are enough ("12x"
  // gives 12), while a minus sign or a number too big for 32 bits falls back to `listed`.
  if (text == nullptr || std::from_chars(text, text + std::strlen(text), n).ec != std::errc{} || n == 0) return listed;
  std::vector<std::uint32_t> all(n);
  for (std::uint32_t i = 0; i < n; ++i) all[i] = i + 1;
  return all;
}

Difference compare(const plat::raster::RgbaImage& a, const plat::raster::RgbaImage& b) {
  Difference d;
  // The size of `a` alone sets the range, so `b` must hold at least as many bytes.
  for (std::size_t i = 0; i < a.pixels.size(); i += 4) {
    int most = 0;
    // Bytes promote to int, so the difference can go negative before abs: (10, 20, 30, 255)
    // against (12, 20, 25, 255) gives 5, and counts as one pixel.
    for (std::size_t c = 0; c < 4; ++c) most = std::max(most, std::abs(a.pixels[i + c] - b.pixels[i + c]));
    d.pixels += most > 0 ? 1 : 0;
    d.most = std::max(d.most, most);
  }
  return d;
}

}  // namespace raster_test
