// Random images and strokes drawn in whole frames of bands: images drawn
// through scales and rotations and as brushes, strokes of every join and cap,
// circles, rounded rectangles through transforms, dashes and gradient
// strokes, soft shadows, rectangles in clips to boxes that cut pixels or
// not, and layers (clips, translucent, blended, luminance masks) holding
// them, placed on and around the rows where bands meet. Each scene holds one
// kind of drawing, once or a dozen times. Every frame drawn in 2, 3 and 4
// bands must be, byte for byte, the frame one thread draws, and so must the
// frame redrawn in the few rows that a small change touches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "plat/geom/geom.hpp"
#include "plat/raster/raster.hpp"
#include "plat/scene/scene.hpp"
#include "support.hpp"

// Named, not anonymous: the test sources are built together.
namespace paint_bands_test {

using plat::geom::Affine;
using plat::geom::BezPath;
using plat::geom::Point;
using plat::geom::Rect;
using plat::raster::PixelBox;
using plat::raster::Rasterizer;
using plat::raster::RgbaImage;
using namespace plat::scene;
using raster_test::compare;
using raster_test::Difference;

constexpr std::uint32_t kW = 320, kH = 240;
constexpr double kEdges[] = {60, 80, 120, 160, 180};  // of 2, 3 and 4 bands

enum class Kind {
  ScaledImages,
  RotatedImages,
  ImageBrushes,
  MiterJoins,
  RoundJoins,
  BevelJoins,
  Circles,
  RoundedRects,
  Dashes,
  GradientStrokes,
  Layers,
  Shadows,
  BoxClips,
};
constexpr Kind kKinds[] = {Kind::ScaledImages, Kind::RotatedImages, Kind::ImageBrushes, Kind::MiterJoins,
                           Kind::RoundJoins,   Kind::BevelJoins,    Kind::Circles,      Kind::RoundedRects,
                           Kind::Dashes,       Kind::GradientStrokes, Kind::Shadows,      Kind::BoxClips,
                           Kind::Layers};

const char* name(Kind kind) {
  switch (kind) {
    case Kind::ScaledImages: return "scaled images";
    case Kind::RotatedImages: return "rotated images";
    case Kind::ImageBrushes: return "image brushes";
    case Kind::MiterJoins: return "miter joins";
    case Kind::RoundJoins: return "round joins";
    case Kind::BevelJoins: return "bevel joins";
    case Kind::Circles: return "circles";
    case Kind::RoundedRects: return "rounded rectangles";
    case Kind::Dashes: return "dashes";
    case Kind::GradientStrokes: return "gradient strokes";
    case Kind::Layers: return "layers";
    case Kind::Shadows: return "shadows";
    case Kind::BoxClips: return "box clips";
  }
  return "?";
}

class Painter {
 public:
  explicit Painter(std::uint32_t seed) : random_(seed) {}

  // Over a backdrop, or over the transparent base.
  Scene scene(Kind kind, int count) {
    Scene s;
    if (!one_in(3))
      s.fill(FillRule::NonZero, Affine::identity(), Color::from_rgba8(236, 240, 232), std::nullopt, Rect{0, 0, kW, kH});
    for (int i = 0; i < count; ++i) draw(s, kind);
    return s;
  }

  // A small box somewhere, drawn last: the change that a redraw of a few rows
  // answers.
  void change(Scene& s) {
    const double y = row();
    s.fill(FillRule::NonZero, Affine::identity(), colour(false), std::nullopt,
           Rect{uniform(0, kW - 30), y, uniform(kW - 30, kW), y + uniform(1, 8)});
  }

 private:
  double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random_); }
  std::size_t pick(std::size_t n) { return static_cast<std::size_t>(random_() % n); }
  bool one_in(std::size_t n) { return pick(n) == 0; }
  template <typename T, std::size_t N>
  T any(const T (&values)[N]) {
    return values[pick(N)];
  }

  // A row on or near a band edge, or anywhere now and then.
  double row() { return one_in(4) ? uniform(0, kH) : any(kEdges) + uniform(-12, 12); }
  // Where a drawing about `size` across goes: its centre on such a row.
  Affine place(double size) { return Affine::translate(uniform(-size / 2, kW - size / 2), row()); }

  Color colour(bool translucent) {
    return {static_cast<float>(uniform(0, 1)), static_cast<float>(uniform(0, 1)), static_cast<float>(uniform(0, 1)),
            translucent && one_in(3) ? static_cast<float>(uniform(0.3, 0.9)) : 1.0f};
  }

  // Noise or smooth ramps, opaque or not, straight or premultiplied.
  ImageData image() {
    const auto w = static_cast<std::uint32_t>(2 + pick(40)), h = static_cast<std::uint32_t>(2 + pick(40));
    const bool smooth = one_in(2), opaque = one_in(2), premultiplied = one_in(2);
    std::vector<std::uint8_t> px(std::size_t{w} * h * 4);
    for (std::uint32_t y = 0; y < h; ++y)
      for (std::uint32_t x = 0; x < w; ++x) {
        std::uint8_t* p = &px[(std::size_t{y} * w + x) * 4];
        const std::uint8_t a = opaque ? 255 : static_cast<std::uint8_t>(random_());
        for (int c = 0; c < 3; ++c) {
          const unsigned v = smooth ? (x * 255 / w + y * 97 / h + c * 60) % 256 : random_() % 256;
          p[c] = static_cast<std::uint8_t>(premultiplied ? v * a / 255 : v);
        }
        p[3] = a;
      }
    return ImageData::create(Blob(std::move(px)), ImageFormat::Rgba8,
                             premultiplied ? ImageAlphaType::AlphaPremultiplied : ImageAlphaType::Alpha, w, h)
        .value();
  }

  ImageBrush image_brush(bool equal_extends) {
    const Extend extends[] = {Extend::Pad, Extend::Repeat, Extend::Reflect};
    ImageBrush brush{image(), any(extends), Extend::Pad, any({ImageQuality::Low, ImageQuality::Medium,
                                                             ImageQuality::High}),
                     one_in(3) ? static_cast<float>(uniform(0.3, 0.9)) : 1.0f};
    brush.y_extend = equal_extends ? brush.x_extend : any(extends);
    return brush;
  }

  // A scale (sometimes a mirror) and a turn, or a scale alone.
  Affine linear(bool turn, double lo, double hi) {
    const double sx = uniform(lo, hi) * (one_in(6) ? -1 : 1);
    const double sy = one_in(2) ? std::abs(sx) : uniform(lo, hi);
    Affine m = Affine::scale(sx, sy);
    if (turn) m = Affine::rotate(uniform(0, 2 * std::numbers::pi)) * m;
    if (turn && one_in(5)) m = Affine::skew(uniform(-0.5, 0.5), 0) * m;
    return m;
  }

  // Open or closed paths of lines, quadratic and cubic curves, some with
  // sharp turns and segments shorter than the stroke is wide.
  BezPath path(double size, bool curves) {
    BezPath p;
    const auto point = [&] { return Point{uniform(0, size), uniform(0, size)}; };
    p.move_to(point());
    for (std::size_t i = 0, n = 2 + pick(6); i < n; ++i) {
      const std::size_t what = curves ? pick(3) : 0;
      if (what == 0) p.line_to(point());
      if (what == 1) p.quad_to(point(), point());
      if (what == 2) p.cubic_to(point(), point(), point());
    }
    if (one_in(3)) p.close_path();
    return p;
  }

  Stroke stroke(Join join, double lo, double hi) {
    const Cap caps[] = {Cap::Butt, Cap::Square, Cap::Round};
    Stroke s{uniform(lo, hi), join, uniform(1, 10), any(caps), any(caps)};
    if (one_in(3)) s.end_cap = s.start_cap;
    return s;
  }

  Gradient gradient() {
    std::vector<ColorStop> stops;
    for (std::size_t i = 0, n = 2 + pick(3); i < n; ++i)
      stops.push_back({static_cast<float>(i) / static_cast<float>(n - 1), colour(true)});
    const Extend extends[] = {Extend::Pad, Extend::Repeat, Extend::Reflect};
    const Point a{uniform(-20, 60), uniform(-20, 60)}, b{uniform(-20, 60), uniform(-20, 60)};
    GradientKind kind = LinearGradient{a, b};
    if (one_in(3)) kind = RadialGradient{a, static_cast<float>(uniform(0, 10)), b, static_cast<float>(uniform(10, 60))};
    else if (one_in(3)) kind = SweepGradient{a, static_cast<float>(uniform(0, 3)), static_cast<float>(uniform(3, 6.3))};
    return Gradient{kind, any(extends), std::move(stops)};
  }

  void draw(Scene& s, Kind kind) {
    switch (kind) {
      case Kind::ScaledImages:
      case Kind::RotatedImages: {
        const ImageBrush brush = image_brush(true);
        const Affine m = linear(kind == Kind::RotatedImages, 0.2, 5);
        const double size = 1.5 * std::max(brush.image.width(), brush.image.height()) * std::abs(m.a + m.b + m.c + m.d);
        s.draw_image(brush, place(size) * m);
        return;
      }
      case Kind::ImageBrushes: {
        const ImageBrush brush = image_brush(!one_in(4));
        const double size = uniform(10, 120);
        const Affine brush_transform = Affine::translate(uniform(-20, 20), uniform(-20, 20)) * linear(!one_in(3), 0.3, 4);
        const Affine m = place(size) * (one_in(2) ? linear(true, 0.7, 1.4) : Affine::identity());
        if (one_in(2))
          s.fill(FillRule::NonZero, m, brush, brush_transform, plat::geom::Circle{{size / 2, size / 2}, size / 2});
        else
          s.fill(FillRule::EvenOdd, m, brush, brush_transform, path(size, true));
        return;
      }
      case Kind::MiterJoins:
      case Kind::RoundJoins:
      case Kind::BevelJoins: {
        const Join join = kind == Kind::MiterJoins  ? Join::Miter
                          : kind == Kind::RoundJoins ? Join::Round
                                                     : Join::Bevel;
        const double size = uniform(8, 120);
        s.stroke(stroke(join, 0.3, 14), place(size) * linear(!one_in(3), 0.5, 2), colour(true), std::nullopt,
                 path(size, kind != Kind::BevelJoins || one_in(2)));
        return;
      }
      case Kind::Circles: {
        const double radius = uniform(1, 60);
        const Affine m = place(2 * radius) * (one_in(2) ? linear(true, 0.5, 2) : Affine::identity());
        s.stroke(stroke(any({Join::Miter, Join::Round, Join::Bevel}), 0.3, 14), m, colour(true), std::nullopt,
                 plat::geom::Circle{{radius, radius}, radius});
        return;
      }
      case Kind::RoundedRects: {
        const Rect r{0, 0, uniform(4, 140), uniform(4, 100)};
        const plat::geom::RoundedRect rr{r, {uniform(0, 30), uniform(0, 30), uniform(0, 30), uniform(0, 30)}};
        const Affine m = place(std::max(r.x1, r.y1)) * linear(!one_in(4), 0.5, 2);
        if (one_in(3))
          s.fill(FillRule::NonZero, m, colour(true), std::nullopt, rr);
        else
          s.stroke(stroke(any({Join::Miter, Join::Round, Join::Bevel}), 0.3, 10), m, colour(true), std::nullopt, rr);
        return;
      }
      case Kind::Dashes: {
        Stroke st = stroke(any({Join::Miter, Join::Round, Join::Bevel}), 0.3, 10);
        for (std::size_t i = 0, n = 1 + pick(4); i < n; ++i) st.dash_pattern.push_back(uniform(0.5, 16));
        if (st.dash_pattern.size() % 2 == 1 && one_in(2)) st.dash_pattern.push_back(uniform(0, 8));
        st.dash_offset = uniform(-20, 20);
        const double size = uniform(10, 140);
        const Affine m = place(size) * linear(!one_in(3), 0.5, 2);
        if (one_in(3))
          s.stroke(st, m, colour(true), std::nullopt, plat::geom::Circle{{size / 2, size / 2}, size / 2});
        else
          s.stroke(st, m, colour(true), std::nullopt, path(size, true));
        return;
      }
      case Kind::GradientStrokes: {
        const double size = uniform(10, 140);
        const Affine m = place(size) * linear(!one_in(3), 0.5, 2);
        const std::optional<Affine> brush_transform =
            one_in(2) ? std::optional<Affine>{} : std::optional<Affine>{linear(true, 0.5, 2)};
        s.stroke(stroke(any({Join::Miter, Join::Round, Join::Bevel}), 0.5, 16), m, gradient(), brush_transform,
                 path(size, true));
        return;
      }
      case Kind::Shadows: {
        // Blurs down to a small fraction of a pixel, whose mask has a hard
        // edge, through magnifying transforms, and rectangles too large for
        // a mask at full resolution.
        const Rect r{0, 0, uniform(1, one_in(4) ? 2000 : 150), uniform(1, one_in(4) ? 2000 : 100)};
        const double blur = one_in(2) ? uniform(0.05, 1) : uniform(1, 12);
        const Affine m = place(std::min(r.x1, 300.0)) * (one_in(2) ? Affine::identity() : linear(!one_in(3), 0.5, 8));
        s.draw_blurred_rounded_rect(m, r, colour(true), uniform(0, 20), blur);
        return;
      }
      case Kind::BoxClips: {
        // Edges on whole pixels or between them, through scales and quarter
        // turns, holding rectangles of colour, of a gradient or of an image
        // moved by a fraction of a pixel, whose edges cut pixels too.
        const auto at = [&](double lo, double hi) { return one_in(3) ? std::round(uniform(lo, hi)) : uniform(lo, hi); };
        const Rect clip{0, 0, at(10, 200), at(10, 120)};
        const Affine turn = one_in(3) ? Affine{0, 1, -1, 0, clip.y1, 0} : Affine::identity();
        const Affine m = Affine::translate(at(-20, kW - 20), at(-20, 20) + row() - clip.y1 / 2) * turn;
        s.push_layer(BlendMode{}, one_in(3) ? static_cast<float>(uniform(0.3, 0.9)) : 1.0f, m, clip);
        for (std::size_t i = 0, n = 1 + pick(4); i < n; ++i) {
          const Rect r{0, 0, uniform(1, 120), uniform(1, 90)};
          const Affine place_r = m * Affine::translate(uniform(-20, clip.x1), uniform(-20, clip.y1));
          switch (pick(3)) {
            case 0: s.fill(FillRule::NonZero, place_r * Affine::scale(uniform(0.5, 3), uniform(0.5, 3)), colour(true), std::nullopt, r); break;
            case 1: s.fill(FillRule::NonZero, place_r, gradient(), std::nullopt, r); break;
            default: s.draw_image(image_brush(!one_in(3)), Affine::translate(uniform(-20, kW), row())); break;
          }
        }
        s.pop_layer();
        return;
      }
      case Kind::Layers: {
        const double size = uniform(20, 200);
        const plat::geom::RoundedRect clip{Rect{0, 0, size, size * uniform(0.3, 1)}, {uniform(0, 20), 0, uniform(0, 20), 0}};
        const Affine m = place(size) * (one_in(2) ? linear(true, 0.7, 1.4) : Affine::identity());
        switch (pick(4)) {
          case 0: s.push_layer(BlendMode{}, 1.0f, m, clip); break;  // a clip alone
          case 1: s.push_layer(BlendMode{}, static_cast<float>(uniform(0.3, 0.9)), m, clip); break;
          case 2: s.push_layer(BlendMode{Mix::Multiply, Compose::SrcOver}, 1.0f, m, clip); break;
          default: s.push_luminance_mask_layer(static_cast<float>(uniform(0.5, 1)), m, clip); break;
        }
        for (std::size_t i = 0, n = 1 + pick(3); i < n; ++i)
          draw(s, one_in(5) ? Kind::Layers : kKinds[pick(std::size(kKinds) - 1)]);
        s.pop_layer();
        return;
      }
    }
  }

  std::mt19937 random_;
};

// RASTER_PAINT_BANDS_SEEDS=n draws seeds 1 to n instead of the listed ones:
// a long run, on demand.
std::vector<std::uint32_t> seeds() {
  return raster_test::seeds("RASTER_PAINT_BANDS_SEEDS", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
}

// A whole frame of render_changed into `target`.
void whole_frame(Rasterizer& raster, const Scene& scene, RgbaImage& target) {
  raster.forget_changes();
  EXPECT_EQ(raster.render_changed(scene, target.view(), Color::kTransparent).value(), (PixelBox{0, 0, kW, kH}));
}

TEST(RasterBands, RandomImagesAndStrokesMatchOneThread) {
  Rasterizer one(1);
  Rasterizer banded[] = {Rasterizer(2), Rasterizer(3), Rasterizer(4)};
  Rasterizer redraw(1);
  for (const std::uint32_t seed : seeds()) {
    for (const Kind kind : kKinds) {
      for (const int count : {1, 12}) {
        const std::uint32_t scene_seed = seed * 1000 + static_cast<std::uint32_t>(kind) * 10 + count;
        const Scene scene = Painter(scene_seed).scene(kind, count);
        const std::string what =
            "seed " + std::to_string(seed) + ", " + name(kind) + " x" + std::to_string(count) + ", ";
        const RgbaImage want = one.render_image(scene, kW, kH, Color::kTransparent).value();
        RgbaImage got{kW, kH, std::vector<std::uint8_t>(std::size_t{kW} * kH * 4, 7)};
        for (std::size_t k = 0; k < std::size(banded); ++k) {
          whole_frame(banded[k], scene, got);
          const Difference d = compare(got, want);
          EXPECT_EQ(d.pixels, 0u) << what << k + 2 << " bands: " << d.pixels << " pixels differ, most by " << d.most
                                  << " levels";
        }
        // The same scene and a small change: a redraw of the rows it touches.
        Scene changed;
        changed.append(scene);
        Painter(seed).change(changed);
        whole_frame(redraw, scene, got);
        const PixelBox box = redraw.render_changed(changed, got.view(), Color::kTransparent).value();
        EXPECT_LT(box.height, kH / 2) << what << "redrawn rows";
        const Difference d = compare(got, one.render_image(changed, kW, kH, Color::kTransparent).value());
        EXPECT_EQ(d.pixels, 0u) << what << "redrawn rows " << box.y << " to " << box.y + box.height << ": " << d.pixels
                                << " pixels differ, most by " << d.most << " levels";
      }
    }
  }
}

}  // namespace paint_bands_test
