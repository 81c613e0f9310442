/*
 * Checks recording mostly by replaying the result: a sample scene is compared with the calls that
 * made it, and the same sample serves the append and reset tests. Others compare encodings
 * directly, look at stream lengths to see what was left out, or damage a good encoding and expect
 * an error. Replayed commands refer into the encoding they came from, so a scene has to outlive
 * the commands taken from it. The last test covers blob ids and image sizes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <set>
#include <mutex>
#include <thread>
#include <vector>

#include "plat/scene/scene.hpp"

namespace {
using namespace plat::scene;
using plat::geom::Affine;
using plat::geom::BezPath;
using plat::geom::Circle;
using plat::geom::Point;
using plat::geom::Rect;
using plat::geom::RoundedRect;

// EXPECT keeps going after a fault, so the commands read up to it are still returned.
std::vector<Command> commands_of(const Scene& scene) {
  std::vector<Command> out;
  auto result = replay(scene.encoding(), [&](const Command& c) { out.push_back(c); });
  EXPECT_TRUE(result) << (result ? "" : result.error().what);
  return out;
}

// 16 bytes are exactly 2 x 2 x 4, the least that create accepts here.
ImageData image_2x2() {
  return ImageData::create(Blob(std::vector<std::uint8_t>(16, 0x80)), ImageFormat::Rgba8, ImageAlphaType::Alpha, 2, 2)
      .value();
}

Gradient two_stop_linear() {
  return Gradient{LinearGradient{{0, 0}, {10, 0}}, Extend::Reflect,
                  {{0.0f, Color::kBlack}, {1.0f, Color::kWhite}}};
}

// Records commands of every kind, used by the round-trip tests.
void record_sample(Scene& s, const FontData& font, const ImageData& image) {
  s.fill(FillRule::EvenOdd, Affine::translate(1, 2), Color{1, 0, 0, 1}, std::nullopt, Rect{0, 0, 10, 10});
  s.push_layer(BlendMode{Mix::Multiply, Compose::SrcOver}, 0.5f, Affine::identity(), Circle{{5, 5}, 5});
  // Three dashes, so that the padded half of the last pair is covered, and a brush transform on a
  // gradient, which a solid colour would drop.
  s.stroke(Stroke{2.0, Join::Miter, 3.0, Cap::Butt, Cap::Square, {4, 2, 1}, 0.5}, Affine::scale(2),
           two_stop_linear(), Affine::translate(3, 0), RoundedRect::uniform({0, 0, 8, 8}, 2));
  // A second layer inside the first, so both pops below have something to close.
  s.push_luminance_mask_layer(1.0f, Affine::identity(), Rect{0, 0, 4, 4});
  s.draw_image(ImageBrush{image, Extend::Repeat, Extend::Pad, ImageQuality::Low, 0.75f}, Affine::translate(5, 5));
  s.pop_layer();
  s.pop_layer();
  s.draw_blurred_rounded_rect(Affine::identity(), {10, 10, 20, 30}, Color{0, 0, 0, 0.5f}, 4.0, 2.0);
  const Glyph glyphs[] = {{36, 0, 10}, {37, 8, 10}};
  const std::int16_t coords[] = {8192};
  s.draw_glyphs(font)
      .font_size(12)
      .transform(Affine::translate(0, 40))
      .normalized_coords(coords)
      .brush(Gradient{RadialGradient{{0, 0}, 0, {0, 0}, 10}, Extend::Pad, {{0, Color::kWhite}}})
      .hint(true)
      .draw(FillRule::NonZero, glyphs);
}

Scene sample_scene(const FontData& font) {
  Scene s;
  record_sample(s, font, image_2x2());
  return s;
}

// Expected order: fill, layer, stroke, mask layer, image, two layer ends, blur, glyph run; the
// indexes below follow it.
TEST(SceneRecording, ReplayGivesBackEveryCommandInOrder) {
  const FontData font{Blob(std::vector<std::uint8_t>{1, 2, 3}), 2};
  const Scene s = sample_scene(font);
  const Encoding& e = s.encoding();
  EXPECT_EQ(e.n_paths, 6u);     // fill, layer clip, stroke, mask clip, image rectangle, blur area
  EXPECT_EQ(e.n_clips, 4u);     // two begins, two ends
  EXPECT_EQ(e.n_open_clips, 0u);
  // The glyph run's own patch comes before its ramp, and the solid fill, layers and blur add none.
  EXPECT_EQ(e.resources.patches.size(), 4u);  // ramp, image, glyph run, its ramp
  const auto cmds = commands_of(s);
  ASSERT_EQ(cmds.size(), 9u);

  const auto& fill = std::get<DrawCommand>(cmds[0]);
  EXPECT_EQ(fill.transform, Affine::translate(1, 2));
  EXPECT_EQ(std::get<FillRule>(fill.style), FillRule::EvenOdd);
  EXPECT_EQ(std::get<Color>(fill.paint), (Color{1, 0, 0, 1}));
  EXPECT_EQ(std::get<PathRef>(fill.geometry).to_bez_path(), plat::geom::to_path(Rect{0, 0, 10, 10}));

  const auto& layer = std::get<BeginLayerCommand>(cmds[1]);
  EXPECT_EQ(layer.kind, LayerKind::Normal);
  EXPECT_EQ(layer.blend, (BlendMode{Mix::Multiply, Compose::SrcOver}));
  EXPECT_EQ(layer.alpha, 0.5f);
  EXPECT_EQ(layer.transform, Affine::identity());

  const auto& stroke = std::get<DrawCommand>(cmds[2]);
  const auto& style = std::get<Stroke>(stroke.style);
  EXPECT_EQ(style, (Stroke{2.0, Join::Miter, 3.0, Cap::Butt, Cap::Square, {4, 2, 1}, 0.5}));
  // Brush transforms come back multiplied by the path's: brush point (0, 0) lands at (6, 0).
  EXPECT_EQ(stroke.brush_transform, Affine::scale(2) * Affine::translate(3, 0));
  const auto& gradient = std::get<GradientRef>(stroke.paint);
  EXPECT_EQ(gradient.extend, Extend::Reflect);
  EXPECT_EQ(std::vector<ColorStop>(gradient.stops.begin(), gradient.stops.end()), two_stop_linear().stops);
  EXPECT_EQ(std::get<LinearGradient>(gradient.kind), (LinearGradient{{0, 0}, {10, 0}}));

  EXPECT_EQ(std::get<BeginLayerCommand>(cmds[3]).kind, LayerKind::LuminanceMask);
  const auto& image = std::get<DrawCommand>(cmds[4]);
  const auto& ref = std::get<ImageRef>(image.paint);
  // Patch 0 is the stroke's ramp, so the image is patch 1.
  EXPECT_EQ(ref.image->id(), std::get<ImagePatch>(e.resources.patches[1]).image.id());
  EXPECT_EQ(ref.x_extend, Extend::Repeat);
  EXPECT_EQ(ref.quality, ImageQuality::Low);
  EXPECT_EQ(ref.alpha, 0.75f);
  EXPECT_EQ(image.transform, Affine::translate(5, 5));
  EXPECT_EQ(std::get<PathRef>(image.geometry).to_bez_path().bounding_box(), (Rect{0, 0, 2, 2}));
  EXPECT_TRUE(std::holds_alternative<EndLayerCommand>(cmds[5]));
  EXPECT_TRUE(std::holds_alternative<EndLayerCommand>(cmds[6]));

  const auto& blur = std::get<BlurredRoundedRectCommand>(cmds[7]);
  EXPECT_EQ(blur.rect, (Rect{10, 10, 20, 30}));
  EXPECT_EQ(blur.radius, 4.0f);
  EXPECT_EQ(blur.std_dev, 2.0f);
  // Three deviations of 2 widen the rectangle by 6 on each side, while blur.rect stays as given.
  EXPECT_EQ(blur.area.to_bez_path().bounding_box(), (Rect{4, 4, 26, 36}));

  const auto& glyphs = std::get<DrawCommand>(cmds[8]);
  const GlyphRunResource* run = std::get<const GlyphRunResource*>(glyphs.geometry);
  EXPECT_EQ(run->font, font);
  EXPECT_EQ(run->font.index, 2u);
  EXPECT_EQ(run->font_size, 12.0f);
  EXPECT_TRUE(run->hint);
  EXPECT_EQ(glyphs.transform, Affine::translate(0, 40));
  // The brush of a run takes the run's transform, as none is recorded for it.
  EXPECT_EQ(glyphs.brush_transform, Affine::translate(0, 40));
  EXPECT_EQ(run->glyphs_end - run->glyphs_begin, 2u);
  EXPECT_EQ(e.resources.glyphs[run->glyphs_begin + 1], (Glyph{37, 8, 10}));
  EXPECT_EQ(e.resources.normalized_coords[run->coords_begin], 8192);
  // Eight draw tags come before the run: the first eight commands have one each.
  EXPECT_EQ(run->offsets.draw_tags, 8u);
  EXPECT_TRUE(std::holds_alternative<RadialGradient>(std::get<GradientRef>(glyphs.paint).kind));
}

// Counts entries in the streams, since the replayed commands alone would not show a repeated
// transform.
TEST(SceneRecording, TransformsAndStylesAreWrittenOnlyWhenTheyChange) {
  Scene s;
  for (int i = 0; i < 3; ++i)
    s.fill(FillRule::NonZero, Affine::translate(1, 1), Color::kBlack, std::nullopt, Rect{0, 0, 1, 1});
  EXPECT_EQ(s.encoding().transforms.size(), 1u);
  EXPECT_EQ(s.encoding().styles.size(), 1u);
  s.fill(FillRule::EvenOdd, Affine::translate(1, 1), Color::kBlack, std::nullopt, Rect{0, 0, 1, 1});
  s.fill(FillRule::EvenOdd, Affine::translate(2, 1), Color::kBlack, std::nullopt, Rect{0, 0, 1, 1});
  // The three equal fills share one entry of each; then EvenOdd adds a style and the move to (2,
  // 1) a transform.
  EXPECT_EQ(s.encoding().transforms.size(), 2u);
  EXPECT_EQ(s.encoding().styles.size(), 2u);
  // A NaN transform never equals the last one, so each use is restated.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  s.fill(FillRule::EvenOdd, Affine::translate(nan, 0), Color::kBlack, std::nullopt, Rect{0, 0, 1, 1});
  s.fill(FillRule::EvenOdd, Affine::translate(nan, 0), Color::kBlack, std::nullopt, Rect{0, 0, 1, 1});
  // Two from before and one for each NaN fill.
  EXPECT_EQ(s.encoding().transforms.size(), 4u);
  // Every fill still reads back its own transform.
  const auto cmds = commands_of(s);
  ASSERT_EQ(cmds.size(), 7u);
  // Command 2 wrote no transform of its own and must inherit the one from command 0.
  EXPECT_EQ(std::get<DrawCommand>(cmds[2]).transform, Affine::translate(1, 1));
  EXPECT_EQ(std::get<FillRule>(std::get<DrawCommand>(cmds[3]).style), FillRule::EvenOdd);
  EXPECT_EQ(std::get<DrawCommand>(cmds[4]).transform, Affine::translate(2, 1));
}

// Boxes reach the encoding without a heap path; the words must be the very
// ones their to_path gives, signed zeros and NaNs included.
TEST(SceneRecording, BoxesEncodeAsTheirPaths) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Covers square, reversed, zero-size and rounded boxes plus special float values; each is
  // encoded both directly and through its path.
  const RoundedRect boxes[] = {
      RoundedRect::uniform({1, 2, 21, 22}, 0),
      RoundedRect::uniform({-0.0, -0.0, 20, 20}, 0),          // x + 0 turns -0 into +0
      RoundedRect::uniform({30, 40, 10, 5}, 0),               // unnormalised
      RoundedRect::uniform({3, 3, 3, 3}, 4),                  // zero size: the radii scale to 0
      {{0, 0, 10, 10}, {-2, nan, 0, -0.0}},                   // negative and NaN radii draw square
      {{0, 0, 0, 10}, {inf, 0, 0, 0}},                        // 0 × inf: a NaN corner
      {{nan, 0, 10, 10}, {0, 0, 0, 0}},
      {{0, 0, 10, 10}, {2, 0, 0, 0}},                         // rounded: the heap path
      RoundedRect::uniform({0.5, 0.25, 40.75, 30.125}, 6),
  };
  for (const RoundedRect& box : boxes) {
    Scene direct, via_path;
    const BezPath path = to_path(box);
    // The same finite transform on both sides: a NaN here would make equal encodings compare
    // unequal.
    const Affine t = Affine::translate(3, 4);
    direct.fill(FillRule::NonZero, t, Color::kWhite, std::nullopt, box);
    via_path.fill(FillRule::NonZero, t, Color::kWhite, std::nullopt, path);
    direct.stroke(Stroke{}, t, Color::kBlack, std::nullopt, box);
    via_path.stroke(Stroke{}, t, Color::kBlack, std::nullopt, path);
    direct.push_layer(BlendMode{}, 1.0f, t, box);
    via_path.push_layer(BlendMode{}, 1.0f, t, path);
    direct.fill(FillRule::EvenOdd, t, Color::kBlack, std::nullopt, box.rect);
    via_path.fill(FillRule::EvenOdd, t, Color::kBlack, std::nullopt, to_path(box.rect));
    // Path data are words, so NaN coordinates compare by their bits and -0 differs from +0.
    EXPECT_EQ(direct.encoding(), via_path.encoding()) << path.to_svg();
  }
  // A shadow's area: its normalised rectangle grown by three deviations.
  Scene blurred, area;
  // Normalised to {10, 20, 30, 40} and grown by 3 × 2 = 6.
  blurred.draw_blurred_rounded_rect(Affine::identity(), {30, 40, 10, 20}, Color::kBlack, 3, 2);
  area.fill(FillRule::NonZero, Affine::identity(), Color::kBlack, std::nullopt, to_path(Rect{4, 14, 36, 46}));
  // Draw streams are left out, as a shadow and a solid fill have different draw objects.
  EXPECT_EQ(blurred.encoding().path_tags, area.encoding().path_tags);
  EXPECT_EQ(blurred.encoding().path_data, area.encoding().path_data);
  EXPECT_EQ(blurred.encoding().n_path_segments, area.encoding().n_path_segments);
}

TEST(SceneRecording, AppendUnderATransformMovesEveryCommand) {
  const FontData font{Blob(std::vector<std::uint8_t>{7}), 0};
  const Scene inner = sample_scene(font);
  Scene outer;
  // One fill goes first so that the appended positions start above 0 and a missed shift would
  // show.
  outer.fill(FillRule::NonZero, Affine::translate(1, 2), Color::kWhite, std::nullopt, Rect{0, 0, 1, 1});
  // Scale first, then translate: (1, 2) goes to (102, 54).
  const Affine move = Affine::translate(100, 50) * Affine::scale(2);
  outer.append(inner, move);
  // The same transform as the inner scene's first command: restated after the append.
  outer.fill(FillRule::EvenOdd, Affine::translate(1, 2), Color::kWhite, std::nullopt, Rect{0, 0, 1, 1});

  const auto mine = commands_of(inner);
  const auto all = commands_of(outer);
  // One fill before the appended commands and one after, hence i + 1 in the loop.
  ASSERT_EQ(all.size(), mine.size() + 2);
  for (std::size_t i = 0; i < mine.size(); ++i) {
    const Command& a = mine[i];
    const Command& b = all[i + 1];
    ASSERT_EQ(a.index(), b.index()) << i;
    if (const auto* da = std::get_if<DrawCommand>(&a)) {
      const auto& db = std::get<DrawCommand>(b);
      EXPECT_EQ(db.transform, move * da->transform) << i;
      EXPECT_EQ(db.brush_transform, move * da->brush_transform) << i;
      // Styles are copied as they are; the scale acts through the transform, not the stroke width.
      EXPECT_EQ(db.style, da->style);
      EXPECT_EQ(db.paint.index(), da->paint.index());
      if (const auto* ga = std::get_if<GradientRef>(&da->paint)) {
        const auto& gb = std::get<GradientRef>(db.paint);
        EXPECT_TRUE(std::ranges::equal(ga->stops, gb.stops));
      }
    } else if (const auto* la = std::get_if<BeginLayerCommand>(&a)) {
      EXPECT_EQ(std::get<BeginLayerCommand>(b).transform, move * la->transform);
      EXPECT_EQ(std::get<BeginLayerCommand>(b).blend, la->blend);
    }
  }
  const auto& last = std::get<DrawCommand>(all.back());
  // Without the forced restatement this fill would match last_transform_, write nothing, and
  // replay with the appended scene's last transform.
  EXPECT_EQ(last.transform, Affine::translate(1, 2));
  EXPECT_EQ(std::get<FillRule>(last.style), FillRule::EvenOdd);
  const Encoding& e = outer.encoding();
  EXPECT_EQ(e.n_paths, inner.encoding().n_paths + 2);
  // The outer fill's draw tag shifts the run's recorded position by one.
  EXPECT_EQ(e.resources.glyph_runs.back().offsets.draw_tags, 1u + inner.encoding().resources.glyph_runs[0].offsets.draw_tags);

  // Appending a scene to itself doubles it.
  Scene twice = inner;
  // The sample's layers are balanced, so no closing tags are added and the count is exactly
  // double.
  twice.append(twice);
  EXPECT_EQ(commands_of(twice).size(), 2 * mine.size());
}

TEST(SceneRecording, LayersStayBalanced) {
  Scene inner;
  // Left open so that append has to close it.
  inner.push_layer(BlendMode{}, 1.0f, Affine::identity(), Rect{0, 0, 5, 5});
  inner.fill(FillRule::NonZero, Affine::identity(), Color::kBlack, std::nullopt, Rect{0, 0, 1, 1});
  EXPECT_EQ(inner.encoding().n_open_clips, 1u);
  Scene outer;
  outer.pop_layer();  // nothing open: ignored
  EXPECT_TRUE(outer.is_empty());
  outer.push_layer(BlendMode{}, 1.0f, Affine::identity(), Rect{0, 0, 9, 9});
  outer.append(inner);
  // The appended layer ended with its scene; the outer one is still open.
  EXPECT_EQ(outer.encoding().n_open_clips, 1u);
  outer.pop_layer();
  const auto cmds = commands_of(outer);
  // Two begins, the fill, then the end added by append and the end from the last pop.
  ASSERT_EQ(cmds.size(), 5u);
  EXPECT_TRUE(std::holds_alternative<EndLayerCommand>(cmds[3]));
  EXPECT_TRUE(std::holds_alternative<EndLayerCommand>(cmds[4]));
  EXPECT_EQ(outer.encoding().n_clips, 4u);
  EXPECT_EQ(outer.encoding().n_open_clips, 0u);
}

TEST(SceneRecording, ResetForgetsEverythingAndKeepsTheStorage) {
  const FontData font{Blob(std::vector<std::uint8_t>{1}), 0};
  const ImageData image = image_2x2();
  Scene s;
  // font and image are made once, so both recordings hold the same blob ids.
  record_sample(s, font, image);
  // A copy, because reset() empties the scene's own encoding.
  const Encoding first = s.encoding();
  const auto* storage = s.encoding().path_data.data();
  s.reset();
  EXPECT_TRUE(s.is_empty());
  EXPECT_EQ(s.encoding(), Encoding{});
  // The next frame records into the same storage and gives the same encoding.
  record_sample(s, font, image);
  // clear() keeps a vector's capacity, and the same sample needs no more than before, so the
  // buffer must not move.
  EXPECT_EQ(s.encoding().path_data.data(), storage);
  EXPECT_EQ(s.encoding(), first);
}

TEST(SceneRecording, InvalidDashPatternsDrawSolid) {
  // Zero total, negative, infinite and NaN: one pattern for each reason drawable_dashes has to
  // refuse a length or a sum.
  const std::vector<std::vector<double>> refused = {
      {0, 0}, {-1, 2}, {std::numeric_limits<double>::infinity(), 1}, {std::nan(""), 1}};
  for (const auto& dashes : refused) {
    Scene s;
    s.stroke(Stroke{1.0, Join::Round, 4.0, Cap::Round, Cap::Round, dashes, 3.0}, Affine::identity(), Color::kBlack,
             std::nullopt, Rect{0, 0, 5, 5});
    const auto cmds = commands_of(s);
    const auto& stroke = std::get<Stroke>(std::get<DrawCommand>(cmds[0]).style);
    EXPECT_TRUE(stroke.dash_pattern.empty());
    EXPECT_EQ(stroke.dash_offset, 0.0);
  }
}

TEST(SceneRecording, BoundsCoverTheGeometryAndStrokeReach) {
  Scene s;
  s.fill(FillRule::NonZero, Affine::translate(10, 0), Color::kBlack, std::nullopt, Rect{0, 0, 4, 4});
  s.stroke(Stroke{2.0, Join::Miter, 4.0, Cap::Butt, Cap::Butt, {}, 0.0}, Affine::scale(2), Color::kBlack,
           std::nullopt, Rect{0, 0, 4, 4});
  s.stroke(Stroke{2.0, Join::Round, 4.0, Cap::Square, Cap::Butt, {}, 0.0}, Affine::identity(), Color::kBlack,
           std::nullopt, plat::geom::Line{{0, 0}, {10, 0}});
  // No layer is open, so this adds no command.
  s.pop_layer();
  const auto cmds = commands_of(s);
  EXPECT_EQ(command_bounds(cmds[0]), (Rect{10, 0, 14, 4}));
  // A miter reaches √2 × its limit × the width, stretched by the transform.
  const double miter = std::numbers::sqrt2 * 4 * 2 * 2;
  const Rect mitred = command_bounds(cmds[1]).value();
  EXPECT_NEAR(mitred.x0, -miter, 1e-12);
  // The box ends at 4 × 2 = 8; the miter reach, about 22.63, comes on top.
  EXPECT_NEAR(mitred.y1, 8 + miter, 1e-12);
  const Rect square = command_bounds(cmds[2]).value();
  // One square cap is enough for √2/2 × 2; with a round join the miter limit of 4 plays no part.
  EXPECT_NEAR(square.x0, -std::numbers::sqrt2, 1e-12);
}

// A gradient fill needs path, draw, transform, style, patch and stop data, so each of these can be
// damaged in turn.
TEST(SceneEncodingReplay, HandMadeFaultsAreReportedNotRead) {
  Scene s;
  s.fill(FillRule::NonZero, Affine::identity(), Gradient{LinearGradient{}, Extend::Pad, {{0, Color::kBlack}}},
         std::nullopt, Rect{0, 0, 1, 1});
  const Encoding good = s.encoding();
  // Damages a fresh copy each time, so the cases are independent of one another.
  auto broken = [&](auto&& mutate) {
    Encoding e = good;
    mutate(e);
    return !replay(e, [](const Command&) {});
  };
  // The untouched encoding must pass, or the failures below would prove nothing.
  EXPECT_FALSE(broken([](Encoding&) {}));
  EXPECT_TRUE(broken([](Encoding& e) { e.draw_tags[0] = 99; }));
  // Leaves three of the four words a linear gradient needs.
  EXPECT_TRUE(broken([](Encoding& e) { e.draw_data.pop_back(); }));
  EXPECT_TRUE(broken([](Encoding& e) { e.path_data.resize(3); }));
  // The last path tag is PathEnd, so the segments now run out without one.
  EXPECT_TRUE(broken([](Encoding& e) { e.path_tags.pop_back(); }));
  EXPECT_TRUE(broken([](Encoding& e) { e.transforms.clear(); }));
  EXPECT_TRUE(broken([](Encoding& e) { e.styles.clear(); }));
  EXPECT_TRUE(broken([](Encoding& e) { e.resources.patches.clear(); }));
  // The patch still asks for stops [0, 1) of an empty table.
  EXPECT_TRUE(broken([](Encoding& e) { e.resources.color_stops.clear(); }));
  EXPECT_TRUE(broken([](Encoding& e) { e.path_tags[0] = 42; }));
}

TEST(SceneResources, BlobsAndImagesKeepTheirIdentity) {
  std::set<std::uint64_t> ids;
  std::vector<std::thread> threads;
  std::mutex lock;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 1000; ++i) {
        // Built outside the lock, so the threads really compete for ids; only the set insert is
        // guarded.
        const Blob b(std::vector<std::uint8_t>{1});
        std::lock_guard guard(lock);
        ids.insert(b.id());
      }
    });
  // The set may be read without the lock only once the threads are joined.
  for (auto& t : threads) t.join();
  EXPECT_EQ(ids.size(), 4000u);  // unique across threads

  const Blob original(std::vector<std::uint8_t>(16, 1));
  const Blob copy = original;
  EXPECT_EQ(copy.id(), original.id());
  EXPECT_EQ(copy.data().data(), original.data().data());  // shared, not copied
  // A rewrite keeps the id while the bytes change, and a new blob with equal bytes gets another,
  // so the id does not stand for the content.
  const Blob rewritten = original.replaced(std::vector<std::uint8_t>(16, 2));
  EXPECT_EQ(rewritten.id(), original.id());
  EXPECT_EQ(rewritten.data()[0], 2);
  EXPECT_NE(Blob(std::vector<std::uint8_t>(16, 1)).id(), original.id());

  EXPECT_EQ(ImageData::create(Blob(std::vector<std::uint8_t>(15)), ImageFormat::Rgba8, ImageAlphaType::Alpha, 2, 2)
                .error(),
            ImageError::DataTooShort);
  // 0 bytes would be enough here, so TooLarge shows that the sides are checked first.
  EXPECT_EQ(ImageData::create(Blob(), ImageFormat::Rgba8, ImageAlphaType::Alpha, 40000, 0).error(),
            ImageError::TooLarge);
  // One zero side is valid and needs no pixels; draw_image then skips it.
  auto empty = ImageData::create(Blob(), ImageFormat::Rgba8, ImageAlphaType::Alpha, 0, 7);
  ASSERT_TRUE(empty);
  Scene s;
  s.draw_image(ImageBrush{*empty}, Affine::identity());
  EXPECT_TRUE(s.is_empty());  // nothing to draw
}

}  // namespace
