// render_changed against render(): a sequence of frames drawn by redrawing
// only what changed must give, pixel for pixel, what drawing every frame
// whole gives.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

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
using plat::geom::RoundedRect;
using plat::raster::PixelBox;
using plat::raster::Rasterizer;
using plat::raster::RgbaImage;

// Every step's expected box is measured against this size: at 160 by 136 a frame holds 21760
// pixels, and a partial step must stay under half, 10880.
constexpr std::uint32_t kW = 160;
constexpr std::uint32_t kH = 136;  // tall enough for a whole frame to be drawn in up to four bands
using raster_test::kDejaVuSans;

// What one frame of the sequence holds; each step of the sequence changes
// one thing (or nothing).
struct Frame {
  double card_x = 20.25;                    // a shadowed card, moved by fractions of a pixel
  Color card = Color{0.2f, 0.5f, 0.8f, 1};
  float shadow_blur = 3;
  bool badge = true;                        // present or absent: the command count changes
  std::u32string label = U"Hola";           // a text run
  double angle = 0.2;                       // a rotated, stroked curve
  double clip_r = 14;                       // a circular clip with a Copy layer inside
  bool dot_in_layer = false;                // the same dot drawn inside or outside a layer
  double mask_x = 100;                      // a luminance mask layer
  double gradient_end = 60;
};

// What a frame draws with besides its Frame values. The font's bytes are kept beside the font
// because paint() looks up glyph ids in them, and a step may replace the image between frames.
struct Fixture {
  FontData font;
  std::vector<std::uint8_t> bytes;
  ImageData image;
};

// Records the whole scene anew from f and fx, so two calls with equal values record the same
// drawing, and frames differ just where a step changed a value. Everything a step does not touch
// has to keep its place and order here.
Scene paint(const Frame& f, const Fixture& fx) {
  Scene s;
  s.fill(FillRule::NonZero, Affine::identity(), Color{0.95f, 0.95f, 0.9f, 1}, std::nullopt, Rect{0, 0, kW, kH});
  // A grid of small cells, most of them untouched by any step.
  for (int i = 0; i < 12; ++i)
    s.fill(FillRule::NonZero, Affine::identity(), Color{0.3f, 0.3f, 0.35f, 1}, std::nullopt,
           RoundedRect::uniform(Rect{4.5 + i * 13, 104.5, 14.5 + i * 13, 114.5}, 2));
  // Shadow and card share the translation, so a change of card_x moves both, while a change of
  // shadow_blur alters this command alone.
  s.draw_blurred_rounded_rect(Affine::translate(f.card_x, 12), {0, 2, 40, 28}, Color{0, 0, 0, 0.6f}, 4, f.shadow_blur);
  s.fill(FillRule::NonZero, Affine::translate(f.card_x, 12), f.card, std::nullopt, RoundedRect::uniform({0, 0, 40, 26}, 4));
  // Without the badge every later command moves up by one place, though none of them looks
  // different. The badge steps still have to count as small changes.
  if (f.badge) s.fill(FillRule::NonZero, Affine::identity(), Color{0.9f, 0.2f, 0.2f, 1}, std::nullopt, Circle{{70.5, 18}, 5.3});
  std::vector<Glyph> run;
  float x = 0;
  for (char32_t ch : f.label) {
    // Glyphs advance by a fixed 9.5 rather than by the font's metrics: "Hola" places four, the
    // last at 28.5, and "Adiós" five, the last at 38. The text step therefore changes the glyphs
    // and the length of the run.
    run.push_back({raster_test::glyph_id(fx.bytes, ch), x, 0});
    x += 9.5f;
  }
  s.draw_glyphs(fx.font).font_size(15).transform(Affine::translate(84.3, 30.6)).brush(Color{0.1f, 0.1f, 0.1f, 1})
      .draw(FillRule::NonZero, run);
  BezPath curve;
  curve.move_to({-20, 0}).cubic_to({-10, -15}, {10, 15}, {20, 0});
  // The curve runs from -20 to 20 around its own origin and is rotated before it is translated, so
  // a new angle turns it in place about (40, 70).
  s.stroke(Stroke{2.5, Join::Miter, 4, Cap::Square, Cap::Round, {}, 0},
           Affine::translate(40, 70) * Affine::rotate(f.angle), Color{0.1f, 0.6f, 0.2f, 1}, std::nullopt, curve);
  // The circle reaches x = 104 at radius 14, past the fill below, which ends at x = 100. With
  // Copy, the part of the clip that the layer leaves empty affects the result too, so a change of
  // the clip reaches beyond the fill's own pixels.
  s.push_layer(BlendMode{Mix::Normal, Compose::Copy}, 0.8f, Affine::identity(), Circle{{90, 70}, f.clip_r});
  s.fill(FillRule::NonZero, Affine::identity(), Color{0.8f, 0.7f, 0.1f, 0.7f}, std::nullopt, Rect{70, 60, 100, 90});
  // The dot lies wholly within the clip: its centre is about 5.7 from the clip's centre, and 5.7 +
  // 4 is less than 14. Moving it between the layer and the line after pop_layer() keeps its shape
  // and the number of commands, and changes just their order and how the dot is blended.
  if (f.dot_in_layer) s.fill(FillRule::NonZero, Affine::identity(), Color{0, 0, 1, 1}, std::nullopt, Circle{{86, 66}, 4});
  s.pop_layer();
  if (!f.dot_in_layer) s.fill(FillRule::NonZero, Affine::identity(), Color{0, 0, 1, 1}, std::nullopt, Circle{{86, 66}, 4});
  // Layer, fill and gradient all start at mask_x, so the mask moves as one piece; at 104.6 its
  // edges cut pixels.
  s.push_luminance_mask_layer(1.0f, Affine::identity(), Rect{f.mask_x, 40, f.mask_x + 40, 60});
  s.fill(FillRule::NonZero, Affine::identity(),
         Gradient{LinearGradient{{f.mask_x, 0}, {f.mask_x + 40, 0}}, Extend::Pad, {{0, Color::kWhite}, {1, Color::kBlack}}},
         std::nullopt, Rect{f.mask_x, 40, f.mask_x + 40, 60});
  s.pop_layer();
  // The rectangle stays put while its brush changes: gradient_end 60 gives a ramp of 15 pixels and
  // 90 one of 22.5, each mirrored up to x = 155. The change shows in the brush, not in the shape.
  s.fill(FillRule::NonZero, Affine::identity(),
         Gradient{LinearGradient{{120, 0}, {120 + f.gradient_end / 4, 0}}, Extend::Reflect,
                  {{0, Color{1, 0, 0, 1}}, {1, Color{0, 0, 1, 1}}}},
         std::nullopt, Rect{120, 70, 155, 95});
  s.draw_image(ImageBrush{fx.image}, Affine::translate(130.5, 5) * Affine::scale(6));
  return s;
}

// One rasterizer and one buffer go through all the steps, and after each step a new rasterizer
// draws the same scene whole for comparison. The buffer is not cleared between steps, so pixels
// that a step fails to redraw stay stale and are counted.
TEST(RasterChanged, ASequenceOfFramesMatchesWholeFramesPixelForPixel) {
  REQUIRE_OR_SKIP(std::filesystem::exists(kDejaVuSans), "fonts-dejavu-core is not installed (scripts/setup)");
  Fixture fx;
  fx.bytes = raster_test::read_file(kDejaVuSans);
  fx.font = FontData{Blob(fx.bytes), 0};
  const Blob pixels(std::vector<std::uint8_t>{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 0, 255});
  fx.image = ImageData::create(pixels, ImageFormat::Rgba8, ImageAlphaType::Alpha, 2, 2).value();

  struct Step {
    std::string what;
    std::function<void(Frame&, Fixture&, Rasterizer&)> change;
    bool partial;  // the step redraws less than the whole frame
  };
  // Order matters, since each change adds to the ones before: "nothing" needs a frame already
  // drawn, and "badge comes back" needs the badge gone.
  const std::vector<Step> steps = {
      {"first frame", [](Frame&, Fixture&, Rasterizer&) {}, false},
      {"nothing", [](Frame&, Fixture&, Rasterizer&) {}, true},
      {"card moves by a fraction", [](Frame& f, Fixture&, Rasterizer&) { f.card_x += 0.37; }, true},
      {"card colour", [](Frame& f, Fixture&, Rasterizer&) { f.card = Color{0.9f, 0.4f, 0.1f, 1}; }, true},
      {"wider shadow", [](Frame& f, Fixture&, Rasterizer&) { f.shadow_blur = 6; }, true},
      {"badge goes", [](Frame& f, Fixture&, Rasterizer&) { f.badge = false; }, true},
      {"badge comes back", [](Frame& f, Fixture&, Rasterizer&) { f.badge = true; }, true},
      {"text changes", [](Frame& f, Fixture&, Rasterizer&) { f.label = U"Adiós"; }, true},
      {"curve turns", [](Frame& f, Fixture&, Rasterizer&) { f.angle = 1.1; }, true},
      {"clip grows", [](Frame& f, Fixture&, Rasterizer&) { f.clip_r = 19.5; }, true},
      {"dot enters the layer", [](Frame& f, Fixture&, Rasterizer&) { f.dot_in_layer = true; }, true},
      {"mask moves", [](Frame& f, Fixture&, Rasterizer&) { f.mask_x = 104.6; }, true},
      {"gradient stretches", [](Frame& f, Fixture&, Rasterizer&) { f.gradient_end = 90; }, true},
      {"image rewritten under its identity",
       [&](Frame&, Fixture& x, Rasterizer& r) {
         x.image = ImageData::create(pixels.replaced({0, 0, 0, 255, 255, 255, 255, 255, 9, 9, 9, 255, 90, 9, 9, 255}),
                                     ImageFormat::Rgba8, ImageAlphaType::Alpha, 2, 2).value();
         // The mark tells the rasterizer that the pixels behind an id it has already drawn are
         // different now; it has to come before the next render_changed().
         r.mark_image_dirty(x.image.id());
       },
       true},
      {"several at once, over most of the frame",
       [](Frame& f, Fixture&, Rasterizer&) {
         f.card_x = 60.8;
         f.label = U"Hola";
         f.angle = -0.4;
       },
       false},
  };

  // Whole frames are drawn in bands of rows whose edges fall elsewhere for
  // each band count.
  for (const std::uint32_t bands : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE("bands " + std::to_string(bands));
    Rasterizer changed(bands);
    // Filled with 7 so that any byte the first frame leaves unwritten shows up as a difference.
    RgbaImage kept{kW, kH, std::vector<std::uint8_t>(std::size_t{kW} * kH * 4, 7)};
    Frame frame;
    // The rewriting step of the previous band count left its own image in fx, so each run starts
    // again from the first pixels, as it does from a new Frame.
    fx.image = ImageData::create(pixels, ImageFormat::Rgba8, ImageAlphaType::Alpha, 2, 2).value();
    for (const auto& step : steps) {
      step.change(frame, fx, changed);
      const Scene scene = paint(frame, fx);
      const auto box = changed.render_changed(scene, kept.view(), Color::kBlack);
      ASSERT_TRUE(box) << step.what;
      Rasterizer whole;
      const auto want = whole.render_image(scene, kW, kH, Color::kBlack);
      ASSERT_TRUE(want);
      std::size_t differing = 0;
      // Counts differing bytes, not pixels, so one wrong pixel can add up to four.
      for (std::size_t i = 0; i < want->pixels.size(); ++i) differing += want->pixels[i] != kept.pixels[i] ? 1 : 0;
      EXPECT_EQ(differing, 0u) << step.what;
      if (step.partial) {
        EXPECT_LT(box->width * box->height, kW * kH / 2) << step.what;
      } else {
        EXPECT_EQ(*box, (PixelBox{0, 0, kW, kH})) << step.what;
      }
      // The bound on partial steps would also accept a small needless redraw; an unchanged scene
      // must give an empty box.
      if (step.what == "nothing") {
        EXPECT_TRUE(box->empty());
      }
    }
  }
}

// One rasterizer carries its state through the whole test, so each expectation depends on the
// calls before it. The empty box at the start shows that the frame is remembered, which gives the
// later whole redraws their meaning.
TEST(RasterChanged, UncertainStatesRedrawTheWholeFrame) {
  Scene scene;
  scene.fill(FillRule::NonZero, Affine::identity(), Color{1, 0, 0, 1}, std::nullopt, Rect{2, 2, 8, 8});
  const PixelBox all{0, 0, 32, 24};
  Rasterizer raster;
  RgbaImage kept{32, 24, std::vector<std::uint8_t>(32 * 24 * 4)};
  ASSERT_EQ(raster.render_changed(scene, kept.view(), Color::kBlack).value(), all);
  ASSERT_TRUE(raster.render_changed(scene, kept.view(), Color::kBlack).value().empty());
  // A new base colour, a forgotten frame, a new size.
  EXPECT_EQ(raster.render_changed(scene, kept.view(), Color::kWhite).value(), all);
  // Scene, colour and buffer are those of the call just made, so without this the next box would
  // be empty.
  raster.forget_changes();
  EXPECT_EQ(raster.render_changed(scene, kept.view(), Color::kWhite).value(), all);
  RgbaImage bigger{40, 24, std::vector<std::uint8_t>(40 * 24 * 4)};
  EXPECT_EQ(raster.render_changed(scene, bigger.view(), Color::kWhite).value(), (PixelBox{0, 0, 40, 24}));
  // Other scenes drawn with render() in between leave the kept frame alone.
  Scene other;
  other.fill(FillRule::NonZero, Affine::identity(), Color{0, 1, 0, 1}, std::nullopt, Rect{0, 0, 40, 24});
  // Another scene at another size, through the same rasterizer, must not replace what it remembers
  // of the frame in `bigger`.
  ASSERT_TRUE(raster.render_image(other, 16, 16, Color::kBlack));
  EXPECT_TRUE(raster.render_changed(scene, bigger.view(), Color::kWhite).value().empty());
  // A change over most of the frame is drawn whole.
  Scene most;
  // Covers 36 by 22 of 40 by 24 pixels, 792 of 960.
  most.fill(FillRule::NonZero, Affine::identity(), Color{0, 0, 1, 1}, std::nullopt, Rect{0, 0, 36, 22});
  EXPECT_EQ(raster.render_changed(most, bigger.view(), Color::kWhite).value(), (PixelBox{0, 0, 40, 24}));
  // A small change is not.
  Scene small = most;
  // The square touches pixels 10 and 11 on both axes. The expected box adds two pixels on each
  // side, from 8 up to 14, hence a width and height of 6.
  small.fill(FillRule::NonZero, Affine::identity(), Color{1, 1, 0, 1}, std::nullopt, Rect{10.5, 10.5, 12, 12});
  EXPECT_EQ(raster.render_changed(small, bigger.view(), Color::kWhite).value(), (PixelBox{8, 8, 6, 6}));
}

}  // namespace
