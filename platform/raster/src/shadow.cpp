// Blurred rounded rectangles (soft shadows): the rounded rectangle is drawn
// into an A8 mask and blurred with a separable Gaussian; the mask is cached by
// size, radius and blur, so a shadow that stays the same costs one masked
// paint per frame.
#include <algorithm>
#include <cmath>
#include <vector>

#include "internal.hpp"
#include "plat/base/numeric.hpp"
#include "plat/geom/bez_path.hpp"

namespace plat::raster::detail {

using plat::base::float_bits;
using plat::base::saturate_cast;

namespace {

// A wide blur has no detail to lose: masks are built at a resolution where the
// blur spans at most this many mask pixels per σ, and at most this many pixels
// in all, and are scaled up (bilinearly) when drawn. The cost of a new mask
// then stays bounded whatever the rectangle's size and blur.
constexpr double kMaxSigmaPixels = 4.0;
constexpr double kMaxMaskPixels = 2.0 * 1024 * 1024;
constexpr std::size_t kKeptMasks = 64;

void blur_rows(std::vector<float>& img, int w, int h, const std::vector<float>& kernel, bool vertical) {
  const int r = static_cast<int>(kernel.size() / 2);
  const int n = vertical ? h : w, lines = vertical ? w : h;
  std::vector<float> line(static_cast<std::size_t>(n)), out(static_cast<std::size_t>(n));
  for (int l = 0; l < lines; ++l) {
    for (int i = 0; i < n; ++i) line[static_cast<std::size_t>(i)] = img[static_cast<std::size_t>(vertical ? i * w + l : l * w + i)];
    for (int i = 0; i < n; ++i) {
      float sum = 0.0f;
      const int k0 = std::max(-r, -i), k1 = std::min(r, n - 1 - i);
      for (int k = k0; k <= k1; ++k) sum += line[static_cast<std::size_t>(i + k)] * kernel[static_cast<std::size_t>(k + r)];
      out[static_cast<std::size_t>(i)] = sum;
    }
    for (int i = 0; i < n; ++i) img[static_cast<std::size_t>(vertical ? i * w + l : l * w + i)] = out[static_cast<std::size_t>(i)];
  }
}

}  // namespace

double shadow_mask_scale(double width, double height, double std_dev) {
  const double reach = 3.0 * std_dev;
  return std::min(1.0, std::sqrt(kMaxMaskPixels / std::max(1.0, (width + 2 * reach) * (height + 2 * reach))));
}

ShadowCache::Mask ShadowCache::mask(double width, double height, double radius, double std_dev, std::uint64_t frame) {
  const Key key{float_bits(width), float_bits(height), float_bits(radius), float_bits(std_dev)};
  if (auto it = entries_.find(key); it != entries_.end()) {
    it->second.last_used = frame;
    return {it->second.surface.get(), it->second.reach, it->second.scale};
  }
  const double reach = 3.0 * std_dev;
  const double full_w = width + 2 * reach, full_h = height + 2 * reach;
  // The cached mask's resolution, and the (possibly lower) one it is blurred at.
  const double final_scale = shadow_mask_scale(width, height, std_dev);
  const double scale = std_dev > kMaxSigmaPixels ? std::min(final_scale, kMaxSigmaPixels / std_dev) : final_scale;
  const int w = std::max(1, saturate_cast<int>(std::ceil(full_w * scale)));
  const int h = std::max(1, saturate_cast<int>(std::ceil(full_h * scale)));

  // The sharp rounded rectangle, antialiased, at the mask's resolution.
  SurfaceRef sharp(cairo_image_surface_create(CAIRO_FORMAT_A8, w, h));
  if (cairo_surface_status(sharp.get()) != CAIRO_STATUS_SUCCESS) return {};
  {
    cairo_t* cr = cairo_create(sharp.get());
    cairo_scale(cr, scale, scale);
    const double r = std::clamp(radius, 0.0, std::min(width, height) / 2);
    const geom::BezPath shape = geom::to_path(geom::RoundedRect::uniform({reach, reach, reach + width, reach + height}, r));
    for (const geom::PathEl& el : shape.elements()) {
      const auto& p = el.points;
      switch (el.verb) {
        case geom::PathVerb::MoveTo: cairo_move_to(cr, p[0].x, p[0].y); break;
        case geom::PathVerb::LineTo: cairo_line_to(cr, p[0].x, p[0].y); break;
        case geom::PathVerb::CubicTo: cairo_curve_to(cr, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y); break;
        case geom::PathVerb::Close: cairo_close_path(cr); break;
        default: break;
      }
    }
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    cairo_fill(cr);
    cairo_destroy(cr);
  }
  cairo_surface_flush(sharp.get());
  unsigned char* data = cairo_image_surface_get_data(sharp.get());
  const int stride = cairo_image_surface_get_stride(sharp.get());

  // Separable Gaussian with 3σ of support on each side.
  const double sigma = std_dev * scale;
  if (sigma > 0.0) {
    const int r = std::max(1, saturate_cast<int>(std::ceil(3.0 * sigma)));
    std::vector<float> kernel(static_cast<std::size_t>(2 * r + 1));
    double sum = 0.0;
    for (int i = -r; i <= r; ++i) {
      const double v = std::exp(-(i * i) / (2.0 * sigma * sigma));
      kernel[static_cast<std::size_t>(i + r)] = static_cast<float>(v);
      sum += v;
    }
    for (float& k : kernel) k = static_cast<float>(k / sum);
    std::vector<float> img(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) img[static_cast<std::size_t>(y * w + x)] = data[y * stride + x] / 255.0f;
    blur_rows(img, w, h, kernel, false);
    blur_rows(img, w, h, kernel, true);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        data[y * stride + x] = static_cast<unsigned char>(
            std::lround(std::clamp(img[static_cast<std::size_t>(y * w + x)], 0.0f, 1.0f) * 255.0f));
    cairo_surface_mark_dirty(sharp.get());
  }
  // Scaled up once here, so that every frame draws the mask unscaled (Cairo's
  // fast path) instead of filtering it again.
  if (scale < final_scale) {
    const int fw = std::max(1, saturate_cast<int>(std::ceil(full_w * final_scale)));
    const int fh = std::max(1, saturate_cast<int>(std::ceil(full_h * final_scale)));
    SurfaceRef full(cairo_image_surface_create(CAIRO_FORMAT_A8, fw, fh));
    if (cairo_surface_status(full.get()) == CAIRO_STATUS_SUCCESS) {
      cairo_t* cr = cairo_create(full.get());
      cairo_scale(cr, final_scale / scale, final_scale / scale);
      cairo_set_source_surface(cr, sharp.get(), 0, 0);
      cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
      cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
      cairo_paint(cr);
      cairo_destroy(cr);
      auto [it, inserted] = entries_.emplace(key, Entry{std::move(full), reach, final_scale, frame});
      return {it->second.surface.get(), reach, final_scale};
    }
  }
  auto [it, inserted] = entries_.emplace(key, Entry{std::move(sharp), reach, scale, frame});
  return {it->second.surface.get(), reach, scale};
}

void ShadowCache::end_frame(std::uint64_t frame) {
  if (entries_.size() <= kKeptMasks) return;
  std::erase_if(entries_, [&](const auto& kv) { return kv.second.last_used != frame; });
}

}  // namespace plat::raster::detail
