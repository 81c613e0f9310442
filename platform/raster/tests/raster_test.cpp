/*
 * Checks the rasterizer from outside by recording drawing commands into a Scene, rendering them to
 * RGBA bytes and reading single pixels back. Most tests go through a shared helper that builds a
 * new Rasterizer per call, so nothing cached leaks from one picture to the next. The tests on
 * image, shadow and target handling keep one Rasterizer across several draws, because there the
 * retained state or the raw target is what is measured. Expected values come from direct
 * arithmetic, from the bounds the scene reports, or from a second scene that must give equal
 * bytes. The last test calls the word-to-byte conversion directly, without a scene.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <numbers>

#include "../src/argb.hpp"
#include "plat/geom/geom.hpp"
#include "plat/raster/raster.hpp"
#include "plat/scene/scene.hpp"
#include "plat/testing/testing.hpp"
#include "support.hpp"

namespace {
using namespace plat::scene;
using plat::geom::Affine;
using plat::geom::BezPath;
using plat::geom::Circle;
using plat::geom::Rect;
using plat::raster::Rasterizer;
using plat::raster::RgbaImage;

struct Pixel {
  int r, g, b, a;
};

// Rows are packed without padding, four bytes a pixel: in an image 80 wide, (2, 1) starts at byte
// (80 + 2) * 4 = 328. There is no range check, so callers must stay inside the width and height
// they rendered.
Pixel at(const RgbaImage& img, int x, int y) {
  const std::uint8_t* p = &img.pixels[(static_cast<std::size_t>(y) * img.width + static_cast<std::size_t>(x)) * 4];
  return {p[0], p[1], p[2], p[3]};
}

// A failed render is recorded with EXPECT, since ASSERT can't be used in a function that returns a
// value. The test then goes on with an empty image, which has no pixels for at() to read.
RgbaImage render(const Scene& scene, int w, int h, Color base = Color::kTransparent) {
  Rasterizer raster;
  auto img = raster.render_image(scene, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), base);
  EXPECT_TRUE(img) << (img ? "" : img.error().message());
  return img ? std::move(*img) : RgbaImage{};
}

// Sweep gradients have no SVG form: compare with the colour computed directly
// at each pixel centre, away from the seam where the ramp restarts and from
// the centre.
TEST(RasterSweepGradient, MatchesADirectComputation) {
  // The middle stop sits off centre, so the two halves of the ramp have different slopes: t = 0.2
  // is halfway from red to green, while t = 0.7 is halfway from green to blue.
  const std::vector<ColorStop> stops = {
      {0.0f, Color{1, 0, 0, 1}}, {0.4f, Color{0, 1, 0, 1}}, {1.0f, Color{0, 0, 1, 1}}};
  // Angles are in radians and t runs from 0 at start to 1 at end. What happens outside that sector
  // depends on extend.
  struct Case {
    Extend extend;
    float start, end;
  };
  // The first sector is a full turn, so t never leaves 0 to 1. The others cover part of a turn,
  // which makes the extend mode decide the rest: with Pad from 1 to 4, angles below 1 clamp to red
  // and those above 4 to blue.
  for (const Case& c : {Case{Extend::Pad, 0.0f, 6.2831855f}, Case{Extend::Repeat, 0.5f, 2.0f},
                        Case{Extend::Reflect, 1.0f, 2.5f}, Case{Extend::Pad, 1.0f, 4.0f}}) {
    Scene scene;
    const double cx = 40, cy = 30;
    // The brush is drawn in its own space: centre at the origin, moved by the brush transform.
    scene.fill(FillRule::NonZero, Affine::identity(), Gradient{SweepGradient{{0, 0}, c.start, c.end}, c.extend, stops},
               Affine::translate(cx, cy), Rect{0, 0, 80, 60});
    const RgbaImage img = render(scene, 80, 60);
    int checked = 0;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 80; ++x) {
        // Half a pixel is added because the colour is compared at the pixel centre. With y
        // pointing down, the angle grows clockwise on screen.
        const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
        // Close to the centre one pixel spans a wide angle, about a quarter of a radian at radius
        // 4, so a single sampled colour says little there.
        if (std::hypot(dx, dy) < 4) continue;
        double angle = std::atan2(dy, dx);
        // atan2 answers in -π to π while the sectors are given from 0 up. An angle of -0.5 becomes
        // about 5.78.
        if (angle < 0) angle += 2 * std::numbers::pi;
        // For the Repeat case from 0.5 to 2, an angle of 3 gives t = 2.5 / 1.5 = 1.667. That wraps
        // to 0.667 and ends up as 0.556 green and 0.444 blue.
        double t = (angle - c.start) / (c.end - c.start);
        // Skip pixels within a pixel of a seam (an angle where t crosses an integer).
        const double per_pixel = 1.0 / std::hypot(dx, dy) / std::abs(c.end - c.start);
        // A pixel at radius r covers about 1 / r radians, turned into units of t by the division
        // by the sector. At radius 20 with a sector of 1.5 that is 0.033, so anything within 0.05
        // of an integer is left out.
        if (std::abs(t - std::round(t)) < 1.5 * per_pixel) continue;
        // The angle itself jumps from 2π back to 0 along the positive x axis, and t jumps with it
        // even where it is not near an integer. The same margin of one and a half pixels is
        // applied on both sides.
        if (angle < 1.5 / std::hypot(dx, dy) || angle > 2 * std::numbers::pi - 1.5 / std::hypot(dx, dy)) continue;
        switch (c.extend) {
          case Extend::Pad: t = std::clamp(t, 0.0, 1.0); break;
          case Extend::Repeat: t -= std::floor(t); break;
          // Reflect has a period of 2: t = 2.7 comes back to 0.7, and t = -0.3 becomes 1.7, which
          // is folded to 0.3. Using floor instead of truncation is what makes negative values
          // work.
          case Extend::Reflect: t -= 2 * std::floor(t / 2); if (t > 1) t = 2 - t; break;
        }
        double r, g, b;
        if (t < 0.4) {
          const double f = t / 0.4;
          r = 1 - f, g = f, b = 0;
        } else {
          const double f = (t - 0.4) / 0.6;
          r = 0, g = 1 - f, b = f;
        }
        const Pixel p = at(img, x, y);
        // Two levels of slack allow for rounding and for a ramp that is not evaluated exactly as
        // here. ASSERT ends the test at the first bad pixel, which avoids thousands of repeated
        // messages.
        ASSERT_NEAR(p.r, r * 255, 2.0) << x << "," << y << " t=" << t;
        ASSERT_NEAR(p.g, g * 255, 2.0) << x << "," << y;
        ASSERT_NEAR(p.b, b * 255, 2.0) << x << "," << y;
        ASSERT_EQ(p.a, 255);
        ++checked;
      }
    // Of the 4800 pixels more than 3000 must have been compared. Without this, skip rules that
    // grew too wide would let the test pass on almost nothing.
    EXPECT_GT(checked, 3000);
  }
}

// Each command alone on a transparent target: every pixel it touches lies in
// the bounds the scene reports for it.
TEST(RasterBounds, EveryCommandStaysInsideItsBounds) {
  // All 36 bytes are 200, alpha included, so wherever the image is drawn it leaves a non-zero
  // alpha that the scan below can see.
  const ImageData image =
      ImageData::create(Blob(std::vector<std::uint8_t>(4 * 9, 200)), ImageFormat::Rgba8, ImageAlphaType::Alpha, 3, 3)
          .value();
  const Gradient ramp{LinearGradient{{0, 0}, {5, 0}}, Extend::Repeat, {{0, Color::kBlack}, {1, Color{1, 0, 0, 1}}}};
  // The control points at y = -20 and y = 120 lie well outside the curve itself, which bends
  // between them without reaching either.
  BezPath curve;
  curve.move_to({10, 50}).cubic_to({20, -20}, {60, 120}, {70, 20}).line_to({40, 60});
  // The bounds are taken from the first command of each scene, so an entry must record the command
  // under test first. The lambdas capture by reference and may only run while image, ramp and
  // curve are alive.
  std::vector<std::function<void(Scene&)>> commands = {
      [&](Scene& s) { s.fill(FillRule::NonZero, Affine::translate(3.3, 4.6), Color::kBlack, std::nullopt, Circle{{20, 20}, 13.7}); },
      [&](Scene& s) { s.fill(FillRule::NonZero, Affine::rotate(0.3), ramp, Affine::scale(3), curve); },
      [&](Scene& s) {
        // Square caps push the corners out past the end points: with a half width of 3.5 a corner
        // lies about 4.95 from the end, more than half the width.
        s.stroke(Stroke{7, Join::Miter, 10, Cap::Square, Cap::Square, {}, 0}, Affine::identity(), Color::kBlack,
                 std::nullopt, curve);
      },
      [&](Scene& s) {
        // The two ends have different caps, and the scale widens the stroke from 5 to 6 pixels.
        s.stroke(Stroke{5, Join::Round, 4, Cap::Round, Cap::Butt, {}, 0}, Affine::scale(1.2), Color::kBlack,
                 std::nullopt, curve);
      },
      // A join too sharp for the miter limit where it is recorded, wide
      // enough once stretched, is mitred: its tip reaches past the limit
      // times half the width, stretched.
      [&](Scene& s) {
        // The legs go 10 across and 30 down, a miter ratio of about 3.16, over the limit of 2.
        // Scaled by (2, 0.5) they go 20 across and 15 down, a ratio of 1.25, so the join is
        // mitred. The tip is then 15.8 units above the corner, 7.9 pixels after scaling, where
        // limit times half width would allow for only 5.
        BezPath v;
        v.move_to({0, 30}).line_to({10, 0}).line_to({20, 30});
        s.stroke(Stroke{10, Join::Miter, 2, Cap::Butt, Cap::Butt, {}, 0},
                 Affine::translate(20, 20) * Affine::scale(2, 0.5), Color::kBlack, std::nullopt, v);
      },
      [&](Scene& s) {
        s.stroke(Stroke{3, Join::Bevel, 4, Cap::Butt, Cap::Butt, {5, 3}, 1}, Affine::identity(), ramp, std::nullopt,
                 plat::geom::RoundedRect::uniform({12, 14, 70, 60}, 9));
      },
      [&](Scene& s) {
        // The fractional edges of the rectangle leave partly covered pixels along the border.
        // These count as touched too, which is why the check below compares whole pixel squares
        // with the bounds.
        s.fill(FillRule::NonZero, Affine::identity(), Gradient{SweepGradient{{40, 40}, 0, 3}, Extend::Repeat, ramp.stops},
               std::nullopt, Rect{22.5, 10.25, 61, 47});
      },
      [&](Scene& s) {
        s.fill(FillRule::NonZero, Affine::identity(), ImageBrush{image, Extend::Repeat, Extend::Reflect},
               Affine::scale(4), Circle{{40, 40}, 20});
      },
      [&](Scene& s) { s.draw_image(ImageBrush{image, Extend::Repeat, Extend::Repeat}, Affine::translate(30, 30) * Affine::scale(7)); },
      [&](Scene& s) { s.draw_blurred_rounded_rect(Affine::translate(5, 5), {20, 20, 45, 40}, Color::kBlack, 6, 4); },
      [&](Scene& s) {
        // The bounds checked here are those of the layer, because its push comes first. The fill
        // covers the whole target, so the test fails if anything escapes the circle, which spans
        // 25 to 55 on both axes.
        s.push_layer(BlendMode{Mix::Normal, Compose::Copy}, 0.7f, Affine::identity(), Circle{{40, 40}, 15});
        s.fill(FillRule::NonZero, Affine::identity(), Color::kBlack, std::nullopt, Rect{0, 0, 80, 80});
        s.pop_layer();
      },
  };
  for (std::size_t i = 0; i < commands.size(); ++i) {
    Scene scene;
    commands[i](scene);
    std::optional<Rect> bounds;
    ASSERT_TRUE(replay(scene.encoding(), [&](const Command& c) {
      // Replay also visits the later commands of a layer scene, the fill and the pop. Only the
      // first command's bounds are kept, or the large fill would replace the circle's.
      if (!bounds) bounds = command_bounds(c);
    }));
    ASSERT_TRUE(bounds) << i;
    const RgbaImage img = render(scene, 80, 80);
    int touched = 0;
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 80; ++x) {
        // The target starts fully transparent, so a non-zero alpha marks a pixel that was drawn
        // on.
        if (at(img, x, y).a == 0) continue;
        ++touched;
        // The pixel square must meet the bounds.
        ASSERT_TRUE(x + 1 > bounds->x0 && x < bounds->x1 && y + 1 > bounds->y0 && y < bounds->y1)
            << "command " << i << " drew (" << x << ", " << y << ") outside " << bounds->x0 << "," << bounds->y0 << " "
            << bounds->x1 << "," << bounds->y1;
      }
    // A command that drew nothing would satisfy any bounds, so at least one touched pixel is
    // demanded.
    EXPECT_GT(touched, 0) << i;
  }
}

// A command that cannot be drawn leaves exactly the pixels of the scene
// without it.
TEST(RasterBrokenCommands, DrawNothingAndSpareTheRest) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // An opaque shape below the broken command shows whether that command erased or covered
  // something already drawn.
  auto good_before = [](Scene& s) {
    s.fill(FillRule::NonZero, Affine::identity(), Color{0, 0.5f, 1, 1}, std::nullopt, Rect{5, 5, 40, 40});
  };
  // A layer with its own alpha follows the broken command. If that command left a layer open or a
  // clip behind, these pixels would change.
  auto good_after = [](Scene& s) {
    s.push_layer(BlendMode{}, 0.8f, Affine::identity(), Circle{{30, 30}, 20});
    s.stroke(Stroke{}, Affine::scale(2), Color{1, 0, 0, 1}, std::nullopt, Rect{5, 5, 25, 25});
    s.pop_layer();
  };
  // Each entry breaks one kind of input: a transform without an inverse or with NaN, unbounded or
  // NaN geometry, a NaN stroke width, unusable gradients, layers that cannot be placed, and blurs
  // with bad sizes. An entry that pushes a layer also pops it, so the scene stays balanced.
  const std::vector<std::function<void(Scene&)>> broken = {
      [&](Scene& s) { s.fill(FillRule::NonZero, Affine::scale(0), Color::kBlack, std::nullopt, Rect{0, 0, 9, 9}); },
      [&](Scene& s) { s.fill(FillRule::NonZero, Affine::translate(nan, 0), Color::kBlack, std::nullopt, Rect{0, 0, 9, 9}); },
      [&](Scene& s) { s.fill(FillRule::NonZero, Affine::identity(), Color::kBlack, std::nullopt, Rect{0, 0, inf, 9}); },
      [&](Scene& s) { s.fill(FillRule::NonZero, Affine::identity(), Color::kBlack, std::nullopt, Circle{{nan, 3}, 5}); },
      [&](Scene& s) {
        s.stroke(Stroke{nan, Join::Round, 4, Cap::Round, Cap::Round, {}, 0}, Affine::identity(), Color::kBlack, std::nullopt, Rect{0, 0, 9, 9});
      },
      [&](Scene& s) {
        s.fill(FillRule::NonZero, Affine::identity(), Gradient{LinearGradient{}, Extend::Pad, {}}, std::nullopt, Rect{0, 0, 9, 9});
      },
      [&](Scene& s) {
        // The start radius is negative, which describes no circle, although the stops and the
        // rectangle are valid.
        s.fill(FillRule::NonZero, Affine::identity(),
               Gradient{RadialGradient{{5, 5}, -1, {5, 5}, 4}, Extend::Pad, {{0, Color::kBlack}, {1, Color::kWhite}}},
               std::nullopt, Rect{0, 0, 9, 9});
      },
      [&](Scene& s) {
        // Only the brush transform is broken: it flattens x to nothing, so a pixel cannot be
        // mapped back to a place on the gradient.
        s.fill(FillRule::NonZero, Affine::identity(), Gradient{LinearGradient{{0, 0}, {1, 0}}, Extend::Pad, {{0, Color::kBlack}, {1, Color::kWhite}}},
               Affine::scale(0, 1), Rect{0, 0, 9, 9});
      },
      [&](Scene& s) {
        // A layer under a broken transform hides what it holds, and the scene goes on.
        s.push_layer(BlendMode{Mix::Multiply, Compose::SrcOver}, 1.0f, Affine::scale(nan), Rect{0, 0, 50, 50});
        // The fill covers the entire 60 by 60 target. If the broken layer were skipped but its
        // content still drawn, the picture would turn black.
        s.fill(FillRule::NonZero, Affine::identity(), Color::kBlack, std::nullopt, Rect{0, 0, 60, 60});
        s.pop_layer();
      },
      [&](Scene& s) {
        // A mask keeps what lies under it only where the mask is bright, so an empty mask would
        // wipe out the earlier drawing. A mask that cannot be placed has to leave it alone.
        s.push_luminance_mask_layer(1.0f, Affine::scale(0), Rect{0, 0, 50, 50});
        s.fill(FillRule::NonZero, Affine::identity(), Color::kBlack, std::nullopt, Rect{0, 0, 60, 60});
        s.pop_layer();
      },
      [&](Scene& s) { s.draw_blurred_rounded_rect(Affine::identity(), {0, 0, nan, 5}, Color::kBlack, 2, 2); },
      [&](Scene& s) { s.draw_blurred_rounded_rect(Affine::skew(1, 1), {0, 0, 5, 5}, Color::kBlack, 2, 2); },
      [&](Scene& s) { s.draw_blurred_rounded_rect(Affine::identity(), {0, 0, 5, 5}, Color::kBlack, 2, inf); },
      [&](Scene& s) { s.draw_blurred_rounded_rect(Affine::identity(), {0, 0, 5, 5}, Color::kBlack, nan, 1e308); },
  };
  Scene expected;
  good_before(expected);
  good_after(expected);
  // One reference image serves all entries and is compared byte for byte, with no tolerance, since
  // the good commands are the same in both scenes.
  const RgbaImage want = render(expected, 60, 60, Color::kWhite);
  for (std::size_t i = 0; i < broken.size(); ++i) {
    Scene scene;
    good_before(scene);
    broken[i](scene);
    good_after(scene);
    EXPECT_EQ(render(scene, 60, 60, Color::kWhite).pixels, want.pixels) << "broken command " << i;
  }
}

TEST(RasterLayers, ANonNormalMixIgnoresItsComposeAndPlainLayersOnlyClip) {
  // The circle spans x from 13 to 37 and the rectangle below ends at 30, so it covers both the
  // rectangle and the bare base. Translucent colour and layer alpha give the compose operators
  // partial alphas to work on.
  auto scene_with = [](BlendMode blend) {
    Scene s;
    s.fill(FillRule::NonZero, Affine::identity(), Color{1, 0.8f, 0.2f, 1}, std::nullopt, Rect{0, 0, 30, 40});
    s.push_layer(blend, 0.9f, Affine::identity(), Rect{0, 0, 40, 40});
    s.fill(FillRule::NonZero, Affine::identity(), Color{0.2f, 0.5f, 0.9f, 0.8f}, std::nullopt, Circle{{25, 20}, 12});
    s.pop_layer();
    return s;
  };
  const auto multiply_over = render(scene_with({Mix::Multiply, Compose::SrcOver}), 40, 40, Color::kWhite);
  EXPECT_EQ(render(scene_with({Mix::Multiply, Compose::Xor}), 40, 40, Color::kWhite).pixels, multiply_over.pixels);
  EXPECT_NE(render(scene_with({Mix::Normal, Compose::Xor}), 40, 40, Color::kWhite).pixels, multiply_over.pixels);

  // A plain layer is a clip: the same pixels as drawing inside a clip.
  Scene clipped;
  clipped.push_layer(BlendMode{}, 1.0f, Affine::identity(), Circle{{20, 20}, 15});
  clipped.fill(FillRule::NonZero, Affine::identity(), Color{0, 0, 1, 0.5f}, std::nullopt, Rect{0, 0, 40, 40});
  clipped.pop_layer();
  const auto img = render(clipped, 40, 40, Color::kWhite);
  EXPECT_NEAR(at(img, 20, 20).r, 128, 1);  // half blue over white, inside
  EXPECT_EQ(at(img, 1, 1).r, 255);    // untouched outside
  // A layer left open at the end of the scene is closed: its alpha still applies.
  Scene open;
  // There is no pop here on purpose. Half-opaque black over white gives 128; a dropped layer would
  // leave 255 and a lost alpha would give 0.
  open.push_layer(BlendMode{}, 0.5f, Affine::identity(), Rect{0, 0, 40, 40});
  open.fill(FillRule::NonZero, Affine::identity(), Color::kBlack, std::nullopt, Rect{0, 0, 40, 40});
  EXPECT_NEAR(at(render(open, 40, 40, Color::kWhite), 5, 5).r, 128, 1);
}

TEST(RasterImages, DirtyImagesAreConvertedAgainAndAxesExtendApart) {
  const Blob original(std::vector<std::uint8_t>{255, 0, 0, 255});
  const ImageData red = ImageData::create(original, ImageFormat::Rgba8, ImageAlphaType::Alpha, 1, 1).value();
  const ImageData green =
      ImageData::create(original.replaced({0, 255, 0, 255}), ImageFormat::Rgba8, ImageAlphaType::Alpha, 1, 1).value();
  // The cache test below means something only if the two images share an id while holding
  // different bytes, so this is asserted first.
  ASSERT_EQ(red.id(), green.id());
  // The converted image is cached inside the Rasterizer. One instance therefore has to serve all
  // draws; a new one each time would never show a stale conversion.
  Rasterizer raster;
  auto draw = [&](const ImageData& image) {
    Scene s;
    s.draw_image(ImageBrush{image}, Affine::scale(4));
    return raster.render_image(s, 4, 4, Color::kTransparent).value();
  };
  EXPECT_EQ(at(draw(red), 1, 1).r, 255);
  EXPECT_EQ(at(draw(green), 1, 1).r, 255);  // same identity, not told: the cached conversion
  raster.mark_image_dirty(red.id());
  EXPECT_EQ(at(draw(green), 1, 1).g, 255);

  // Premultiplied input is taken as is; straight input is multiplied.
  const ImageData half_premul =
      ImageData::create(Blob(std::vector<std::uint8_t>{100, 0, 0, 128}), ImageFormat::Rgba8,
                        ImageAlphaType::AlphaPremultiplied, 1, 1).value();
  // The same four bytes are read in two ways. Taken as premultiplied, red stays 100; taken as
  // straight, it becomes 100 * 128 / 255, about 50. The output is premultiplied in both cases.
  const ImageData half_straight = ImageData::create(Blob(std::vector<std::uint8_t>{100, 0, 0, 128}),
                                                    ImageFormat::Rgba8, ImageAlphaType::Alpha, 1, 1).value();
  EXPECT_EQ(at(draw(half_premul), 1, 1).r, 100);
  EXPECT_EQ(at(draw(half_straight), 1, 1).r, 50);

  // Two texels side by side: x repeats, y pads.
  const ImageData pair = ImageData::create(Blob(std::vector<std::uint8_t>{255, 0, 0, 255, 0, 0, 255, 255}),
                                           ImageFormat::Rgba8, ImageAlphaType::Alpha, 2, 1).value();
  Scene s;
  s.fill(FillRule::NonZero, Affine::identity(), ImageBrush{pair, Extend::Repeat, Extend::Pad, ImageQuality::Low},
         Affine::scale(5), Rect{0, 0, 40, 20});
  const RgbaImage img = raster.render_image(s, 40, 20, Color::kTransparent).value();
  // Each texel is 5 pixels wide, so x = 2 and 12 fall on texels 0 and 2, both red, while 7 and 37
  // fall on texels 1 and 7, both blue. Row 17 lies below the one-row image and still shows that
  // row.
  for (int y : {2, 17}) {
    EXPECT_EQ(at(img, 2, y).r, 255) << y;
    EXPECT_EQ(at(img, 7, y).b, 255) << y;
    EXPECT_EQ(at(img, 12, y).r, 255) << y;
    EXPECT_EQ(at(img, 37, y).b, 255) << y;
  }
}

TEST(RasterShadows, CachedMasksGiveTheSamePixels) {
  // Both renders go through this instance, so the second can reuse a mask made by the first.
  Rasterizer raster;
  Scene s;
  s.draw_blurred_rounded_rect(Affine::translate(0.5, 0), {10, 10, 50, 30}, Color{0, 0, 0, 1}, 5, 3);
  const auto first = raster.render_image(s, 64, 48, Color::kWhite).value();
  const auto second = raster.render_image(s, 64, 48, Color::kWhite).value();
  EXPECT_EQ(first.pixels, second.pixels);
  // Dark in the middle, fading towards the edge, white beyond 3σ.
  EXPECT_LT(at(first, 30, 20).r, 10);
  // The pixel centre is half a unit inside the edge, a sixth of the blur's deviation of 3. That
  // gives a coverage near 0.57 and a grey of about 111, well within this range.
  EXPECT_GT(at(first, 30, 10).r, 60);
  EXPECT_LT(at(first, 30, 10).r, 200);
  EXPECT_EQ(at(first, 30, 0).r, 255);
  // No blur is a sharp rounded rectangle.
  Scene sharp;
  sharp.draw_blurred_rounded_rect(Affine::identity(), {10, 10, 50, 30}, Color{0, 0, 0, 1}, 0, 0);
  const auto crisp = raster.render_image(sharp, 64, 48, Color::kWhite).value();
  // The edges lie on whole pixels, so with no blur there is no grey: column 11 is fully inside and
  // column 9 fully outside.
  EXPECT_EQ(at(crisp, 11, 20).r, 0);
  EXPECT_EQ(at(crisp, 9, 20).r, 255);
}

using raster_test::glyph_id;
using raster_test::read_file;

TEST(RasterGlyphs, OutlineAndColourGlyphsAreDrawn) {
  const char* sans = raster_test::kDejaVuSans;
  const char* emoji = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";
  REQUIRE_OR_SKIP(std::filesystem::exists(sans) && std::filesystem::exists(emoji),
                  "fonts-dejavu-core or fonts-noto-color-emoji is not installed (scripts/setup)");
  const FontData font{Blob(read_file(sans)), 0};
  const std::uint32_t h = glyph_id(read_file(sans), U'H');
  // Glyph 0 is the font's placeholder for a missing character, so a non-zero id shows that the
  // font really has the letter.
  ASSERT_NE(h, 0u);

  Scene s;
  const Glyph run[] = {{h, 0, 0}, {h, 30, 0}};
  s.draw_glyphs(font).font_size(40).transform(Affine::translate(10, 50)).brush(Color{0, 0, 0.8f, 1}).draw(FillRule::NonZero, run);
  // A stroked, slanted, hinted run with a gradient brush and (ignored) variation coordinates.
  const std::int16_t coords[] = {4096};
  // Glyph space has y pointing down from the baseline, so the ramp from -30 to 0 runs from the top
  // of the letter to its foot. The span takes just the first glyph of the run.
  s.draw_glyphs(font)
      .font_size(40)
      .transform(Affine::translate(80, 50))
      .glyph_transform(Affine::skew(-0.3, 0))
      .normalized_coords(coords)
      .hint(true)
      .brush(Gradient{LinearGradient{{0, -30}, {0, 0}}, Extend::Pad, {{0, Color{1, 0, 0, 1}}, {1, Color{0, 1, 0, 1}}}})
      .draw(Stroke{2, Join::Round, 4, Cap::Round, Cap::Round, {}, 0}, std::span(run, 1));
  const FontData colour{Blob(read_file(emoji)), 0};
  const std::uint32_t smile = glyph_id(read_file(emoji), U'\U0001F600');
  ASSERT_NE(smile, 0u);
  const Glyph face_glyph[] = {{smile, 0, 0}};
  s.draw_glyphs(colour).font_size(36).transform(Affine::translate(130, 50)).draw(FillRule::NonZero, face_glyph);

  // The three runs share one picture but occupy separate column ranges, which lets each be judged
  // by counting within its own columns.
  const RgbaImage img = render(s, 180, 70, Color::kWhite);
  // Scans all 70 rows of the columns from x0 up to, but not including, x1. The limits below are
  // floors, as the exact counts depend on the font's outlines and on antialiasing.
  auto count = [&](int x0, int x1, auto&& pred) {
    int n = 0;
    for (int y = 0; y < 70; ++y)
      for (int x = x0; x < x1; ++x) n += pred(at(img, x, y)) ? 1 : 0;
    return n;
  };
  // Blue stems of the two H's.
  EXPECT_GT(count(10, 70, [](Pixel p) { return p.b > 150 && p.r < 60; }), 300);
  // The stroked H: outline pixels, but its inside stays white.
  EXPECT_GT(count(75, 125, [](Pixel p) { return p.r < 200 || p.g < 200; }), 80);
  // The emoji keeps its own colours (the yellow face), not the black brush.
  EXPECT_GT(count(128, 175, [](Pixel p) { return p.r > 200 && p.g > 150 && p.b < 100; }), 200);
}

TEST(RasterTargets, BadTargetsAreRefusedAndRowsRespected) {
  Scene s;
  s.fill(FillRule::NonZero, Affine::identity(), Color{1, 0, 0, 1}, std::nullopt, Rect{0, 0, 100, 100});
  Rasterizer raster;
  std::vector<std::uint8_t> buffer(10 * 4 * 3);
  // Ten pixels need 40 bytes a row, so a stride of 36 would make rows overlap.
  auto err = raster.render(s, {buffer, 10, 3, 36}, Color::kWhite);
  ASSERT_FALSE(err);
  EXPECT_EQ(err.error().kind, plat::raster::RasterErrorKind::InvalidTarget);
  // Three rows at a stride of 40 need 120 bytes, and the span holds 119. Being one byte short is
  // enough for refusal.
  err = raster.render(s, {std::span(buffer).first(10 * 4 * 3 - 1), 10, 3, 40}, Color::kWhite);
  EXPECT_EQ(err.error().kind, plat::raster::RasterErrorKind::InvalidTarget);
  EXPECT_EQ(raster.render_image(s, 40000, 1, Color::kWhite).error().kind, plat::raster::RasterErrorKind::TargetTooLarge);
  // An empty target has nothing to write, so it succeeds even without a buffer.
  EXPECT_TRUE(raster.render(s, {{}, 0, 0, 0}, Color::kWhite));

  // A padded stride: the padding bytes stay as they were.
  std::vector<std::uint8_t> padded(3 * 12, 7);
  ASSERT_TRUE(raster.render(s, {padded, 2, 3, 12}, Color::kWhite));
  for (int row = 0; row < 3; ++row) {
    EXPECT_EQ(padded[static_cast<std::size_t>(row * 12)], 255);
    EXPECT_EQ(padded[static_cast<std::size_t>(row * 12 + 8)], 7);
  }
  // Replaying leaves the scene as it was.
  const Encoding before = s.encoding();
  ASSERT_TRUE(raster.render_image(s, 5, 5, Color::kWhite));
  EXPECT_EQ(s.encoding(), before);
}

// The vector steps and the tail of one row: every count from 0 to 13 pixels,
// at an odd output offset, gives the bytes R, G, B, A of each word and
// touches nothing past the row.
TEST(RasterPixels, ArgbWordsBecomeRgbaBytes) {
  std::vector<std::uint32_t> words;
  // The channels of a word differ, so a swapped pair is noticed. Word 1 is 0x81F305F7 and must
  // come out as F3, 05, F7, 81.
  for (std::uint32_t i = 0; i < 13; ++i) words.push_back(0x80000000u + i * 0x01030507u + (i % 3) * 0x00F000F0u);
  for (std::size_t count = 0; count <= words.size(); ++count) {
    // One guard byte stands on each side of the row. Writing from offset 1 also means the output
    // pointer is not aligned to a word.
    std::vector<std::uint8_t> out(1 + 4 * count + 1, 0xAB);
    plat::raster::detail::argb32_a_rgba8(words.data(), out.data() + 1, count);
    EXPECT_EQ(out.front(), 0xAB);
    EXPECT_EQ(out.back(), 0xAB);
    for (std::size_t k = 0; k < count; ++k) {
      const std::uint32_t p = words[k];
      // The expected bytes come from shifts on the word's value, so they do not depend on the byte
      // order of the machine.
      const std::array<std::uint8_t, 4> rgba{static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                                             static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(p >> 24)};
      EXPECT_EQ((std::array<std::uint8_t, 4>{out[1 + 4 * k], out[2 + 4 * k], out[3 + 4 * k], out[4 + 4 * k]}), rgba)
          << count << " pixels, pixel " << k;
    }
  }
}

}  // namespace
