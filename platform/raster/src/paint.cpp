// Colours, paths, images and the per-pixel shaders Cairo lacks.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "internal.hpp"
#include "plat/base/numeric.hpp"

namespace plat::raster::detail {

using plat::base::saturate_cast;

bool drawable(const geom::Affine& m) { return m.inverse().has_value(); }

// The six values go over in the same order: both forms compute x' = a·x + c·y + e and y' = b·x +
// d·y + f, the reading shade_surface uses too.
cairo_matrix_t to_cairo(const geom::Affine& m) {
  cairo_matrix_t c;
  cairo_matrix_init(&c, m.a, m.b, m.c, m.d, m.e, m.f);
  return c;
}

// NaN fails the first comparison and so lands on 0; testing for the low side first would let it
// through.
double clamp_unit(double v) { return v > 0.0 ? (v < 1.0 ? v : 1.0) : 0.0; }

// The factor is applied before the clamp, so an alpha of 1.5 at factor 0.5 gives 0.75, not 0.5.
void set_source_color(cairo_t* cr, const scene::Color& c, float alpha_factor) {
  cairo_set_source_rgba(cr, clamp_unit(c.r), clamp_unit(c.g), clamp_unit(c.b),
                        clamp_unit(static_cast<double>(c.a) * alpha_factor));
}

bool append_path(cairo_t* cr, const scene::PathRef& path) {
  // The whole path is tested before the first Cairo call, because a bad point found halfway would
  // leave the earlier elements in the current path.
  for (std::uint32_t w : path.words)
    if (!std::isfinite(std::bit_cast<float>(w))) return false;
  // `current` follows the pen because a quadratic needs its start point to become a cubic; `start`
  // is where Close takes the pen back to.
  geom::Point current{}, start{};
  bool first = true;
  path.for_each([&](const geom::PathEl& el) {
    // A path that begins with a drawing element starts at the origin.
    if (first && el.verb != geom::PathVerb::MoveTo) cairo_move_to(cr, 0, 0);
    first = false;
    const auto& p = el.points;
    switch (el.verb) {
      case geom::PathVerb::MoveTo:
        cairo_move_to(cr, p[0].x, p[0].y);
        start = current = p[0];
        break;
      case geom::PathVerb::LineTo:
        cairo_line_to(cr, p[0].x, p[0].y);
        current = p[0];
        break;
      case geom::PathVerb::QuadTo: {
        // Cairo has cubics only. The same curve has its control points two thirds of the way from
        // each end to the quadratic's control: from (0, 0) by (3, 3) to (6, 0) they are (2, 2) and
        // (4, 2).
        const geom::Point c1 = current + (p[0] - current) * (2.0 / 3.0);
        const geom::Point c2 = p[1] + (p[0] - p[1]) * (2.0 / 3.0);
        cairo_curve_to(cr, c1.x, c1.y, c2.x, c2.y, p[1].x, p[1].y);
        current = p[1];
        break;
      }
      case geom::PathVerb::CubicTo:
        cairo_curve_to(cr, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y);
        current = p[2];
        break;
      case geom::PathVerb::Close:
        cairo_close_path(cr);
        // Cairo's current point also returns to the subpath's start on closing; a quadratic that
        // follows directly would bend wrongly if this stayed at the last point.
        current = start;
        break;
    }
  });
  return true;
}

// ---------------------------------------------------------------- images

namespace {

// Adding 127 rounds to nearest instead of down: 130 · 200 / 255 is 101.96 and gives 102. With c =
// 255 the result is exactly a.
std::uint8_t mul255(unsigned c, unsigned a) { return static_cast<std::uint8_t>((c * a + 127) / 255); }

// Turns rows of R, G, B, A bytes, packed without padding, into Cairo's premultiplied 32-bit words,
// whose rows may be padded (hence the separate stride). Empty when Cairo cannot make a surface of
// that size.
SurfaceRef convert_image(const scene::ImageData& image) {
  const int w = static_cast<int>(image.width()), h = static_cast<int>(image.height());
  SurfaceRef s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
  if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return {};
  // Cairo requires a flush before its pixels are touched directly, and a mark_dirty afterwards so
  // that it drops anything it derived from the old ones.
  cairo_surface_flush(s.get());
  unsigned char* dst = cairo_image_surface_get_data(s.get());
  const int stride = cairo_image_surface_get_stride(s.get());
  const std::uint8_t* src = image.pixels().data().data();
  const bool premultiplied = image.alpha_type() == scene::ImageAlphaType::AlphaPremultiplied;
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(dst + static_cast<std::ptrdiff_t>(y) * stride);
    const std::uint8_t* in = src + static_cast<std::size_t>(y) * static_cast<std::size_t>(w) * 4;
    for (int x = 0; x < w; ++x, in += 4) {
      const unsigned a = in[3];
      unsigned r = in[0], g = in[1], b = in[2];
      if (premultiplied) {
        // A premultiplied channel can be no larger than its alpha; input that breaks this is cut
        // down, since compositing relies on it.
        r = std::min(r, a), g = std::min(g, a), b = std::min(b, a);
      } else {
        r = mul255(r, a), g = mul255(g, a), b = mul255(b, a);
      }
      // The word is built by shifts, so it is right for either byte order. Straight red (255, 0,
      // 0) at alpha 128 becomes 0x80800000.
      row[x] = a << 24 | r << 16 | g << 8 | b;
    }
  }
  cairo_surface_mark_dirty(s.get());
  return s;
}

}  // namespace

// The surface is borrowed: it stays valid until mark_dirty or end_frame erases its entry. Only the
// id is looked up, so rewritten pixels show only after mark_dirty. A failed conversion answers
// null and is not remembered, so the next call tries again.
cairo_surface_t* ImageCache::surface(const scene::ImageData& image, std::uint64_t frame) {
  auto it = entries_.find(image.id());
  if (it == entries_.end()) {
    SurfaceRef s = convert_image(image);
    if (!s) return nullptr;
    it = entries_.emplace(image.id(), Entry{std::move(s), frame}).first;
  }
  it->second.last_used = frame;
  return it->second.surface.get();
}

// Unlike the font cache there is no allowance: one frame without use drops an image. `frame` must
// be the number given to surface() during the frame, or entries just used go as well.
void ImageCache::end_frame(std::uint64_t frame) {
  std::erase_if(entries_, [&](const auto& kv) { return kv.second.last_used != frame; });
}

// ---------------------------------------------------------------- ramps

double apply_extend(scene::Extend extend, double t) {
  // An infinite t would turn into NaN in the floor arithmetic below.
  if (!std::isfinite(t)) return 0.0;
  switch (extend) {
    case scene::Extend::Pad:
      return std::clamp(t, 0.0, 1.0);
    case scene::Extend::Repeat:
      // floor, unlike truncation, also wraps negatives into range: -0.25 gives 0.75. A t of
      // exactly 1 wraps to 0.
      return t - std::floor(t);
    case scene::Extend::Reflect: {
      // Folds over a period of 2: 1.25 gives 0.75, and -0.25 first becomes 1.75, then 0.25.
      const double m = t - 2.0 * std::floor(t / 2.0);  // 0..2
      return m <= 1.0 ? m : 2.0 - m;
    }
  }
  return 0.0;
}

Premul ramp_color(std::span<const scene::ColorStop> stops, double t) {
  // Interpolated in straight colour, then premultiplied, as Cairo's own ramps.
  auto premul = [](double r, double g, double b, double a) { return Premul{r * a, g * a, b * a, a}; };
  auto straight = [](const scene::Color& c) {
    return std::array<double, 4>{clamp_unit(c.r), clamp_unit(c.g), clamp_unit(c.b), clamp_unit(c.a)};
  };
  if (stops.empty()) return {0, 0, 0, 0};
  double previous = 0.0;
  std::size_t hi = stops.size();
  for (std::size_t i = 0; i < stops.size(); ++i) {
    // Offsets are made non-decreasing: a stop placed before its predecessor is moved up to it, so
    // 0.6 followed by 0.4 acts as two stops at 0.6, a hard edge.
    const double offset = std::max(previous, clamp_unit(stops[i].offset));
    // Strictly less, so a t exactly on a stop belongs to what follows it: with two stops at 0.5, t
    // = 0.5 takes the second one's colour.
    if (t < offset) {
      hi = i;
      break;
    }
    previous = offset;
  }
  if (hi == 0) {
    const auto c = straight(stops.front().color);
    return premul(c[0], c[1], c[2], c[3]);
  }
  if (hi == stops.size()) {
    const auto c = straight(stops.back().color);
    return premul(c[0], c[1], c[2], c[3]);
  }
  // Offsets of the two stops around t, with the same clamping as above.
  double lo_offset = 0.0;
  for (std::size_t i = 0; i < hi; ++i) lo_offset = std::max(lo_offset, clamp_unit(stops[i].offset));
  const double hi_offset = std::max(lo_offset, clamp_unit(stops[hi].offset));
  // For stops at 0.2 and 0.6, t = 0.3 gives f = 0.25. The other branch keeps equal offsets from
  // dividing by zero.
  const double f = hi_offset > lo_offset ? (t - lo_offset) / (hi_offset - lo_offset) : 1.0;
  const auto a = straight(stops[hi - 1].color), b = straight(stops[hi].color);
  std::array<double, 4> c{};
  for (std::size_t k = 0; k < 4; ++k) c[k] = a[k] + (b[k] - a[k]) * f;
  return premul(c[0], c[1], c[2], c[3]);
}

// ---------------------------------------------------------------- gradients

namespace {

// Cairo scales a gradient whose coordinates exceed this to fit pixman's fixed
// point, which brings the transform back.
constexpr double kPixmanRange = 16383.0;

bool in_pixman_range(geom::Point a, geom::Point b, double ra = 0.0, double rb = 0.0) {
  // The differences count as well as the coordinates: ends at -10000 and 10000 are each in range,
  // but 20000 apart they are not.
  const double most = std::max({std::abs(a.x), std::abs(a.y), std::abs(b.x), std::abs(b.y), std::abs(a.x - b.x),
                                std::abs(a.y - b.y), ra, rb, std::abs(ra - rb)});
  return std::isfinite(most) && most <= kPixmanRange;
}

}  // namespace

std::optional<DeviceGradient> device_gradient(const scene::GradientKind& kind, const geom::Affine& m) {
  if (std::holds_alternative<scene::SweepGradient>(kind)) return std::nullopt;
  // The determinant divides the linear gradient's direction and scales the radii, so a transform
  // that flattens the plane is refused before either case.
  const double det = m.determinant();
  if (!m.is_finite() || !std::isfinite(det) || det == 0.0) return std::nullopt;
  if (const auto* l = std::get_if<scene::LinearGradient>(&kind)) {
    // t = (p - start)·d / |d|² in brush space is (q - m(start))·g in device
    // space, with g = m⁻ᵀ d / |d|²: the device gradient runs from m(start)
    // along g for 1 / |g|.
    if (!l->start.is_finite() || !l->end.is_finite()) return std::nullopt;
    const geom::Vec2 d = l->end - l->start;
    const double dd = d.x * d.x + d.y * d.y;
    // Written as a negated comparison so that NaN is refused along with coinciding ends.
    if (!(dd > 0.0) || !std::isfinite(dd)) return std::nullopt;
    const geom::Vec2 g{(m.d * d.x - m.b * d.y) / (det * dd), (m.a * d.y - m.c * d.x) / (det * dd)};
    const double gg = g.x * g.x + g.y * g.y;
    if (!(gg > 0.0) || !std::isfinite(gg)) return std::nullopt;
    const geom::Point start = m * l->start;
    // The end is not simply m(end): lines of equal colour must stay perpendicular to the axis,
    // which an uneven scale breaks. With x doubled and a gradient from (0, 0) to (1, 1), g is
    // (0.25, 0.5) and the end is (0.8, 1.6); the mapped point (2, 1) still has t = 1.
    const geom::Point end = start + g * (1.0 / gg);
    if (!in_pixman_range(start, end)) return std::nullopt;
    return DeviceGradient{false, start, end};
  }
  const auto& r = std::get<scene::RadialGradient>(kind);
  if (!r.start_center.is_finite() || !r.end_center.is_finite() || !(r.start_radius >= 0) || !(r.end_radius >= 0) ||
      !std::isfinite(r.start_radius) || !std::isfinite(r.end_radius))
    return std::nullopt;
  // Circles stay circles under a rotation, a reflection and a uniform scale.
  const bool similar = (m.a == m.d && m.b == -m.c) || (m.a == -m.d && m.b == m.c);
  // The comparisons are exact, so a matrix off by a single rounding step already counts as
  // elliptical.
  if (!similar) return std::nullopt;
  // The determinant is the scale squared, negative under a reflection: a mirrored scale by 3 has
  // -9 and gives 3.
  const double scale = std::sqrt(std::abs(det));
  const geom::Point start = m * r.start_center, end = m * r.end_center;
  const double start_radius = r.start_radius * scale, end_radius = r.end_radius * scale;
  if (!in_pixman_range(start, end, start_radius, end_radius)) return std::nullopt;
  return DeviceGradient{true, start, end, start_radius, end_radius};
}

// ---------------------------------------------------------------- shaders

namespace {

std::uint32_t pack(const Premul& c) {
  auto byte = [](double v) { return static_cast<std::uint32_t>(std::lround(clamp_unit(v) * 255.0)); };
  const std::uint32_t a = byte(c.a);
  // Colours are held to the rounded alpha, so the word is valid premultiplied ARGB32 even if a
  // channel came in above it.
  return a << 24 | std::min(byte(c.r), a) << 16 | std::min(byte(c.g), a) << 8 | std::min(byte(c.b), a);
}

// Calls shade(x, y) (brush-space position of each pixel centre) over `area`.
template <typename Shade>
SurfaceRef shade_surface(const geom::Affine& brush_to_device, const geom::Rect& area, Shade&& shade) {
  const auto inverse = brush_to_device.inverse();
  if (!inverse || area.is_empty()) return {};
  // Rounds outward to whole pixels: 10.2 to 12.7 gives x0 = 10 and a width of 3. The cast
  // saturates because converting an out-of-range double to int is undefined.
  const int x0 = saturate_cast<int>(std::floor(area.x0)), y0 = saturate_cast<int>(std::floor(area.y0));
  const int w = saturate_cast<int>(std::ceil(area.x1)) - x0, h = saturate_cast<int>(std::ceil(area.y1)) - y0;
  if (w <= 0 || h <= 0) return {};
  SurfaceRef s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
  if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return {};
  cairo_surface_flush(s.get());
  unsigned char* data = cairo_image_surface_get_data(s.get());
  const int stride = cairo_image_surface_get_stride(s.get());
  const geom::Affine& m = *inverse;
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    // Positions count from the device origin, not the surface's, so a pixel gets the same colour
    // whichever area it is drawn in.
    const double dy = y0 + y + 0.5;
    for (int x = 0; x < w; ++x) {
      const double dx = x0 + x + 0.5;
      row[x] = pack(shade(m.a * dx + m.c * dy + m.e, m.b * dx + m.d * dy + m.f));
    }
  }
  cairo_surface_mark_dirty(s.get());
  // Negative, so that the surface's first pixel sits at device position (x0, y0) when it is used
  // as a source.
  cairo_surface_set_device_offset(s.get(), -x0, -y0);
  return s;
}

// Index of an image texel for a coordinate, by the axis's extend mode.
int extend_index(scene::Extend extend, long i, int n) {
  // `n` must be above zero, since two of the modes divide by it; image_shader_surface turns empty
  // images away first.
  switch (extend) {
    case scene::Extend::Pad:
      return static_cast<int>(std::clamp<long>(i, 0, n - 1));
    case scene::Extend::Repeat: {
      const long m = i % n;
      // The remainder keeps the sign of i: for n = 4, -1 stays -1 and is moved to 3.
      return static_cast<int>(m < 0 ? m + n : m);
    }
    case scene::Extend::Reflect: {
      const long period = 2L * n;
      long m = i % period;
      if (m < 0) m += period;
      // The edge texel appears twice at each fold: for n = 4, index 4 gives 3, and -1 becomes 7
      // and then 0.
      return static_cast<int>(m < n ? m : period - 1 - m);
    }
  }
  return 0;
}

}  // namespace

SurfaceRef sweep_surface(const scene::GradientRef& gradient, const scene::SweepGradient& sweep,
                         const geom::Affine& brush_to_device, const geom::Rect& area) {
  const double start = sweep.start_angle, end = sweep.end_angle;
  if (!std::isfinite(start) || !std::isfinite(end) || !sweep.center.is_finite()) return {};
  const double span = end - start;
  return shade_surface(brush_to_device, area, [&](double x, double y) {
    double angle = std::atan2(y - sweep.center.y, x - sweep.center.x);
    // atan2 answers -π..π; the lower half is lifted so that angles run once from 0 to 2π, with the
    // seam on the positive x axis.
    if (angle < 0) angle += 2.0 * std::numbers::pi;
    // With no span the ramp shrinks to a step at the start angle. Otherwise t may leave 0..1 and
    // apply_extend brings it back: from 0 to π, an angle of 3π/2 gives 1.5.
    const double t = span != 0.0 ? (angle - start) / span : (angle >= start ? 1.0 : 0.0);
    return ramp_color(gradient.stops, apply_extend(gradient.extend, t));
  });
}

// `image` must be ARGB32, as ImageCache makes it, since its pixels are read as 32-bit words. Each
// axis goes through its own extend mode, which a single Cairo pattern cannot do.
SurfaceRef image_shader_surface(cairo_surface_t* image, const scene::ImageRef& ref, const geom::Affine& brush_to_device,
                                const geom::Rect& area) {
  const int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
  if (w <= 0 || h <= 0) return {};
  cairo_surface_flush(image);
  const unsigned char* data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  auto texel = [&](long i, long j) {
    const int x = extend_index(ref.x_extend, i, w), y = extend_index(ref.y_extend, j, h);
    const std::uint32_t p = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride)[x];
    return Premul{((p >> 16) & 0xff) / 255.0, ((p >> 8) & 0xff) / 255.0, (p & 0xff) / 255.0, (p >> 24) / 255.0};
  };
  const bool nearest = ref.quality == scene::ImageQuality::Low;
  return shade_surface(brush_to_device, area, [&](double x, double y) {
    // Far-away positions (a brush scaled to almost nothing) stay in range of
    // the integer texel arithmetic.
    x = std::clamp(x, -1e15, 1e15);
    y = std::clamp(y, -1e15, 1e15);
    if (nearest) return texel(static_cast<long>(std::floor(x)), static_cast<long>(std::floor(y)));
    // Texel centres lie at half units, hence the shift: x = 2.25 gives u = 1.75, a quarter of
    // texel 1 and three quarters of texel 2.
    const double u = x - 0.5, v = y - 0.5;
    const double fu = std::floor(u), fv = std::floor(v);
    const long i = saturate_cast<long>(fu), j = saturate_cast<long>(fv);
    const double tx = u - fu, ty = v - fv;
    // Neighbours go through the extend mode too, so under Repeat the last column blends into the
    // first without a seam.
    const Premul a = texel(i, j), b = texel(i + 1, j), c = texel(i, j + 1), d = texel(i + 1, j + 1);
    // The weights apply to premultiplied values, so a fully transparent neighbour adds no colour
    // of its own.
    auto mix = [&](double pa, double pb, double pc, double pd) {
      return (pa * (1 - tx) + pb * tx) * (1 - ty) + (pc * (1 - tx) + pd * tx) * ty;
    };
    return Premul{mix(a.r, b.r, c.r, d.r), mix(a.g, b.g, c.g, d.g), mix(a.b, b.b, c.b, d.b), mix(a.a, b.a, c.a, d.a)};
  });
}

}  // namespace plat::raster::detail
