// Differential tests: each drawing is recorded into a scene and also written as
// SVG; rsvg-convert renders the SVG and ImageMagick's compare measures the PSNR
// between its raster and ours.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <numbers>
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
using plat::geom::Point;
using plat::geom::Rect;
using plat::geom::RoundedRect;
using plat::raster::Rasterizer;

// The SVG bodies below repeat 160 and 120 as plain text in masks, filters and rectangles. Changing
// these constants means changing those strings as well.
constexpr int kWidth = 160;
constexpr int kHeight = 120;
const Rect kCanvas{0, 0, kWidth, kHeight};

// One drawing described twice, as scene commands and as SVG. The name also goes into the temporary
// directory and the test name, so it must be unique and use only letters, digits and underscores.
struct ReferenceCase {
  const char* name;
  std::function<void(Scene&)> record;
  std::string svg_body;   // drawn over a white background
  bool transparent_base;  // our scene drawn on transparent, then over white
  // With 8-bit channels 30 dB means a root mean square error of about 8 levels. That leaves room
  // for different antialiasing at edges but not for a shape or colour that is wrong over a large
  // area.
  double min_psnr = 30.0;
};

// The white rectangle comes first, so the body is painted over it. Each case becomes a document of
// its own, which is why ids such as 'c', 'm' or 'g' can be used again in other cases.
std::string svg_document(const std::string& body) {
  return "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='" +
         std::to_string(kWidth) + "' height='" + std::to_string(kHeight) + "'><rect width='" + std::to_string(kWidth) +
         "' height='" + std::to_string(kHeight) + "' fill='white'/>" + body + "</svg>";
}

// Both pictures go to files because the tools that render and compare are separate programs. An
// ASSERT here leaves just this function, so callers should have nothing after it that relies on
// success.
void check_against_svg(const ReferenceCase& c) {
  REQUIRE_OR_SKIP(raster_test::reference_tools_present(),
                  "rsvg-convert or ImageMagick compare is not installed (scripts/setup)");
  plat::testing::TempDir dir("plat-raster-test-" + std::string(c.name));
  Scene scene;
  c.record(scene);
  Rasterizer raster;
  // The base has to suit the case: an operator that looks at the backdrop's alpha gives another
  // result over opaque white than over a transparent target.
  auto ours = raster.render_image(scene, kWidth, kHeight, c.transparent_base ? Color::kTransparent : Color::kWhite);
  ASSERT_TRUE(ours) << ours.error().message();
  raster_test::write_png(*ours, dir / "ours.png", true);
  ASSERT_TRUE(raster_test::render_svg(svg_document(c.svg_body), kWidth, kHeight, dir / "reference.png")) << c.name;
  // The result may be absent when no value could be obtained, so it is asserted before use rather
  // than counted as a poor match.
  const auto value = raster_test::psnr(dir / "ours.png", dir / "reference.png");
  ASSERT_TRUE(value) << c.name;
  ::testing::Test::RecordProperty(std::string(c.name) + "_psnr", std::to_string(*value));
  std::printf("  %-28s PSNR %.2f dB\n", c.name, *value);
  EXPECT_GE(*value, c.min_psnr) << c.name << ": files kept in " << dir.path();
  // The directory is kept just for a failing comparison, so that both pictures can be looked at
  // afterwards.
  if (*value < c.min_psnr) dir.keep();
}

// In the SVG strings these appear as rounded bytes: 0.9 * 255 = 229.5 becomes 230, 0.1 gives 26
// and 0.2 gives 51. A change here has to be repeated there.
const Color kRed{0.9f, 0.1f, 0.1f, 1.0f};
const Color kBlue{0.1f, 0.2f, 0.9f, 1.0f};

std::vector<ReferenceCase> clip_and_mask_cases() {
  // A box with a smaller box inside it, in one path. By the even-odd rule a point in the inner box
  // has crossed two outlines and counts as outside, so it becomes a hole. The SVG text is made
  // from the same path.
  BezPath ring = plat::geom::to_path(Rect{20, 15, 140, 105});
  ring.move_to({50, 40}).line_to({110, 40}).line_to({110, 80}).line_to({50, 80}).close_path();
  return {
      {"clip_circle",
       [](Scene& s) {
         s.push_layer(BlendMode{}, 1.0f, Affine::identity(), Circle{{80, 60}, 45});
         s.fill(FillRule::NonZero, Affine::identity(), kRed, std::nullopt, Rect{20, 20, 150, 100});
         s.pop_layer();
       },
       "<clipPath id='c'><circle cx='80' cy='60' r='45'/></clipPath>"
       "<rect x='20' y='20' width='130' height='80' fill='rgb(230,26,26)' clip-path='url(#c)'/>",
       false},
      {"clip_even_odd_path",
       [ring](Scene& s) {
         s.push_layer(BlendMode{}, 1.0f, Affine::identity(), ring, FillRule::EvenOdd);
         s.fill(FillRule::NonZero, Affine::identity(), kBlue, std::nullopt, kCanvas);
         s.pop_layer();
       },
       "<clipPath id='c'><path clip-rule='evenodd' d='" + ring.to_svg() + "'/></clipPath>"
       "<rect width='160' height='120' fill='rgb(26,51,230)' clip-path='url(#c)'/>",
       false},
      {"clip_nested_transformed",
       [](Scene& s) {
         // The product turns the rectangle about its own centre first and then moves it to (80,
         // 60), in the same order as the SVG transform list. The 0.5 radians become about 28.65
         // degrees there.
         s.push_layer(BlendMode{}, 1.0f, Affine::translate(80, 60) * Affine::rotate(0.5), Rect{-50, -25, 50, 25});
         // The circle is given in canvas coordinates: a layer's transform places its own clip and
         // is not handed on to the layers inside it. Only the area inside both clips is painted.
         s.push_layer(BlendMode{}, 1.0f, Affine::identity(), Circle{{80, 60}, 40});
         s.fill(FillRule::NonZero, Affine::identity(), kRed, std::nullopt, kCanvas);
         s.pop_layer();
         s.pop_layer();
       },
       "<clipPath id='a'><rect x='-50' y='-25' width='100' height='50' transform='translate(80 60) rotate(" +
           std::to_string(0.5 * 180 / std::numbers::pi) +
           ")'/></clipPath><clipPath id='b'><circle cx='80' cy='60' r='40'/></clipPath>"
           "<g clip-path='url(#a)'><rect width='160' height='120' fill='rgb(230,26,26)' clip-path='url(#b)'/></g>",
       false},
      {"luminance_mask",
       [](Scene& s) {
         // The outer layer isolates the red rectangle. The mask then acts on that layer's content
         // alone and leaves the white base untouched.
         s.push_layer(BlendMode{}, 1.0f, Affine::identity(), kCanvas);
         s.fill(FillRule::NonZero, Affine::identity(), kRed, std::nullopt, Rect{10, 10, 150, 110});
         // The mask layer comes after the content it masks and takes effect when it is popped, so
         // the order is content, push, mask shapes, pop.
         s.push_luminance_mask_layer(1.0f, Affine::identity(), kCanvas);
         s.fill(FillRule::NonZero, Affine::identity(), Color::kWhite, std::nullopt, Circle{{55, 60}, 35});
         s.fill(FillRule::NonZero, Affine::identity(), Color::from_rgba8(128, 128, 128), std::nullopt,
                Rect{95, 20, 145, 100});
         // A coloured shape tests the luminance weights: 0.2126 * 40 + 0.7152 * 200 + 0.0722 * 90
         // is about 158, so roughly 62% of the red remains. White keeps all of it and the grey
         // about half.
         s.fill(FillRule::NonZero, Affine::identity(), Color::from_rgba8(40, 200, 90), std::nullopt,
                Rect{20, 95, 140, 108});
         s.pop_layer();
         s.pop_layer();
       },
       "<mask id='m' maskUnits='userSpaceOnUse' x='0' y='0' width='160' height='120'>"
       "<circle cx='55' cy='60' r='35' fill='white'/><rect x='95' y='20' width='50' height='80' fill='rgb(128,128,128)'/>"
       "<rect x='20' y='95' width='120' height='13' fill='rgb(40,200,90)'/></mask>"
       "<rect x='10' y='10' width='140' height='100' fill='rgb(230,26,26)' mask='url(#m)'/>",
       false},
      {"alpha_mask",
       [](Scene& s) {
         s.push_layer(BlendMode{}, 1.0f, Affine::identity(), kCanvas);
         s.fill(FillRule::NonZero, Affine::identity(), kBlue, std::nullopt, Rect{10, 10, 150, 110});
         // DestIn keeps what is already in the outer layer, multiplied by this layer's alpha.
         // Where neither shape is drawn the alpha is 0 and the blue disappears, so without the
         // outer layer the white base would be erased too.
         s.push_layer(BlendMode{Mix::Normal, Compose::DestIn}, 1.0f, Affine::identity(), kCanvas);
         s.fill(FillRule::NonZero, Affine::identity(), Color{0, 0, 0, 1}, std::nullopt, Circle{{55, 60}, 35});
         // The colour has no effect on the result; the alpha of 0.4 leaves the blue at 40%.
         s.fill(FillRule::NonZero, Affine::identity(), Color{0.3f, 0.9f, 0.1f, 0.4f}, std::nullopt,
                Rect{95, 20, 145, 100});
         s.pop_layer();
         s.pop_layer();
       },
       // An alpha mask is a luminance mask of white shapes with that opacity.
       "<mask id='m' maskUnits='userSpaceOnUse' x='0' y='0' width='160' height='120'>"
       "<circle cx='55' cy='60' r='35' fill='white'/><rect x='95' y='20' width='50' height='80' fill='white' "
       "fill-opacity='0.4'/></mask>"
       "<rect x='10' y='10' width='140' height='100' fill='rgb(26,51,230)' mask='url(#m)'/>",
       false},
  };
}

// Porter-Duff operators against feComposite: the backdrop (a translucent blue
// circle) is drawn by feImage, the source (a translucent red square) is the
// filtered element.
std::vector<ReferenceCase> compose_cases() {
  struct Op {
    const char* name;
    Compose compose;
    const char* svg_operator;
    bool source_first;  // in = source, in2 = backdrop; else the other way round
  };
  // The first two entries have to stay source-in and source-out in this order, because the control
  // test picks them by position.
  const Op ops[] = {
      {"compose_src_in", Compose::SrcIn, "in", true},         {"compose_src_out", Compose::SrcOut, "out", true},
      {"compose_src_atop", Compose::SrcAtop, "atop", true},   {"compose_xor", Compose::Xor, "xor", true},
      {"compose_dest_over", Compose::DestOver, "over", false}, {"compose_dest_in", Compose::DestIn, "in", false},
      {"compose_dest_out", Compose::DestOut, "out", false},   {"compose_dest_atop", Compose::DestAtop, "atop", false},
      {"compose_plus", Compose::Plus, "arithmetic", true},
  };
  std::vector<ReferenceCase> cases;
  for (const Op& op : ops) {
    // feComposite has no separate operators for the destination forms. They are obtained by
    // swapping the inputs: "in" with the backdrop as first input keeps the backdrop where the
    // source is, which is DestIn.
    const std::string in = op.source_first ? "SourceGraphic" : "d";
    const std::string in2 = op.source_first ? "d" : "SourceGraphic";
    // The arithmetic operator computes k1*a*b + k2*a + k3*b + k4 with all factors 0 by default, so
    // setting k2 and k3 to 1 gives a plain sum. Where the shapes overlap, alpha 0.7 + 0.8 is
    // limited to 1.
    const std::string arithmetic = std::string(op.svg_operator) == "arithmetic" ? " k2='1' k3='1'" : "";
    // The lambda copies the operator because it runs long after the loop and its table are gone.
    // The base is transparent since opaque white would give the backdrop full alpha everywhere,
    // and source-in would then show the whole square instead of the part over the circle.
    cases.push_back(
        {op.name,
         [compose = op.compose](Scene& s) {
           s.fill(FillRule::NonZero, Affine::identity(), Color{0.1f, 0.2f, 0.9f, 0.7f}, std::nullopt,
                  Circle{{65, 60}, 40});
           // The layer spans the whole canvas, as the SVG filter region does. Operators such as
           // source-in also clear the backdrop where the source is empty, so a smaller clip would
           // leave part of the circle standing.
           s.push_layer(BlendMode{Mix::Normal, compose}, 1.0f, Affine::identity(), kCanvas);
           s.fill(FillRule::NonZero, Affine::identity(), Color{0.9f, 0.1f, 0.1f, 0.8f}, std::nullopt,
                  Rect{60, 25, 135, 95});
           s.pop_layer();
         },
         "<defs><circle id='dst' cx='65' cy='60' r='40' fill='rgb(26,51,230)' fill-opacity='0.7'/>"
         "<filter id='f' filterUnits='userSpaceOnUse' x='0' y='0' width='160' height='120' "
         "color-interpolation-filters='sRGB'><feImage xlink:href='#dst' result='d'/>"
         "<feComposite in='" + in + "' in2='" + in2 + "' operator='" + op.svg_operator + "'" + arithmetic +
             "/></filter></defs>"
             "<rect x='60' y='25' width='75' height='70' fill='rgb(230,26,26)' fill-opacity='0.8' filter='url(#f)'/>",
         true});
  }
  return cases;
}

// 4 × 4 straight-alpha pixels: primaries, greys and translucent ones.
ImageData test_image() {
  // Built on the first call and then shared, so the scene and the SVG squares are made from the
  // same pixels.
  static const ImageData image = [] {
    std::vector<std::uint8_t> px;
    // The pixels are in row order with colour not multiplied by alpha. Alphas of 0, 30, 64, 128
    // and 200 sit next to opaque pixels.
    const std::uint8_t colours[16][4] = {
        {255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255},     {255, 255, 255, 255},
        {0, 0, 0, 255},     {128, 128, 128, 255}, {255, 128, 0, 128},  {0, 200, 200, 64},
        {200, 0, 200, 255}, {30, 60, 90, 255},  {255, 255, 0, 200},   {0, 0, 0, 0},
        {90, 160, 30, 255}, {255, 0, 0, 30},    {10, 10, 10, 255},    {250, 240, 230, 255},
    };
    for (const auto& c : colours) px.insert(px.end(), c, c + 4);
    return ImageData::create(Blob(px), ImageFormat::Rgba8, ImageAlphaType::Alpha, 4, 4).value();
  }();
  return image;
}

// The image as SVG squares, one per pixel: what nearest sampling must show.
std::string test_image_as_squares() {
  std::string out;
  const auto px = test_image().pixels().data();
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      const std::uint8_t* p = &px[static_cast<std::size_t>(y * 4 + x) * 4];
      // Each square is one unit wide and is enlarged by the transform of the group around it.
      // Alpha is written as a fraction, so 128 becomes about 0.502, beside a colour that is not
      // multiplied by it.
      out += "<rect x='" + std::to_string(x) + "' y='" + std::to_string(y) + "' width='1' height='1' fill='rgb(" +
             std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) + ")' fill-opacity='" +
             std::to_string(p[3] / 255.0) + "'/>";
    }
  return out;
}

std::vector<ReferenceCase> paint_cases() {
  // Static storage lets the lambdas use the gradient without capturing it, and keeps it alive when
  // they run after this function has returned.
  static const Gradient three_stops{LinearGradient{{30, 0}, {130, 0}}, Extend::Pad,
                                    {{0.0f, Color{1, 0, 0, 1}}, {0.5f, Color{0, 0, 1, 0.5f}}, {1.0f, Color{1, 1, 0, 1}}}};
  const std::string stops =
      "<stop offset='0' stop-color='rgb(255,0,0)'/><stop offset='0.5' stop-color='rgb(0,0,255)' stop-opacity='0.5'/>"
      "<stop offset='1' stop-color='rgb(255,255,0)'/>";
  return {
      {"linear_gradient_pad",
       [](Scene& s) {
         // The rectangle reaches 20 units past the ramp on both sides, so the padded end colours
         // are part of the comparison.
         s.fill(FillRule::NonZero, Affine::identity(), three_stops, std::nullopt, Rect{10, 10, 150, 110});
       },
       "<linearGradient id='g' gradientUnits='userSpaceOnUse' x1='30' y1='0' x2='130' y2='0'>" + stops +
           "</linearGradient><rect x='10' y='10' width='140' height='100' fill='url(#g)'/>",
       false},
      {"linear_gradient_reflect_brush_transform",
       [](Scene& s) {
         Gradient g = three_stops;
         g.kind = LinearGradient{{0, 0}, {40, 0}};
         g.extend = Extend::Reflect;
         // The brush transform applies inside the shape's: the ramp is turned and moved first,
         // then scaled by 1.5 along with the rectangle. The SVG does the same with
         // gradientTransform inside a scaled group.
         s.fill(FillRule::NonZero, Affine::scale(1.5), g, Affine::translate(20, 10) * Affine::rotate(0.4),
                RoundedRect::uniform({5, 5, 100, 75}, 12));
       },
       "<linearGradient id='g' gradientUnits='userSpaceOnUse' x1='0' y1='0' x2='40' y2='0' spreadMethod='reflect' "
       "gradientTransform='translate(20 10) rotate(" +
           std::to_string(0.4 * 180 / std::numbers::pi) + ")'>" + stops +
           "</linearGradient><g transform='scale(1.5)'><path d='" +
           plat::geom::to_path(RoundedRect::uniform({5, 5, 100, 75}, 12)).to_svg() + "' fill='url(#g)'/></g>",
       false},
      {"radial_gradient_repeat",
       [](Scene& s) {
         Gradient g = three_stops;
         // A start circle of radius 0 corresponds to an SVG focal point, here 10 units left of the
         // centre of the end circle. Filling the whole canvas shows several repeats beyond the
         // radius of 30.
         g.kind = RadialGradient{{70, 60}, 0.0f, {80, 60}, 30.0f};
         g.extend = Extend::Repeat;
         s.fill(FillRule::NonZero, Affine::identity(), g, std::nullopt, kCanvas);
       },
       "<radialGradient id='g' gradientUnits='userSpaceOnUse' cx='80' cy='60' r='30' fx='70' fy='60' "
       "spreadMethod='repeat'>" + stops + "</radialGradient><rect width='160' height='120' fill='url(#g)'/>",
       false},
      {"dashes_and_joins",
       [](Scene& s) {
         BezPath zigzag;
         zigzag.move_to({15, 100}).line_to({50, 20}).line_to({85, 100}).line_to({120, 20}).quad_to({150, 60}, {140, 105});
         // The dash offset of 5 starts the pattern inside its first dash, so the line begins with
         // 7 units of ink rather than 12.
         s.stroke(Stroke{6, Join::Miter, 10, Cap::Butt, Cap::Butt, {12, 6, 3, 6}, 5}, Affine::identity(), kBlue,
                  std::nullopt, zigzag);
         // The uneven scale stretches the pen as well: the stroke is 6 pixels wide at the sides of
         // the circle and 4 at its top and bottom. Dashes are counted from the start of the path,
         // so the SVG uses the converted path instead of a circle element.
         s.stroke(Stroke{4, Join::Round, 4, Cap::Round, Cap::Round, {10, 8}, 0}, Affine::scale(1.5, 1), kRed,
                  std::nullopt, Circle{{50, 60}, 25});
       },
       "<path d='M15 100 L50 20 L85 100 L120 20 Q150 60 140 105' fill='none' stroke='rgb(26,51,230)' "
       "stroke-width='6' stroke-linejoin='miter' stroke-miterlimit='10' stroke-dasharray='12 6 3 6' "
       "stroke-dashoffset='5'/><g transform='scale(1.5 1)'><path d='" +
           plat::geom::to_path(Circle{{50, 60}, 25}).to_svg() +
           "' fill='none' stroke='rgb(230,26,26)' stroke-width='4' stroke-linecap='round' stroke-linejoin='round' "
           "stroke-dasharray='10 8'/></g>",
       false},
      {"separate_start_and_end_caps",
       [](Scene& s) {
         BezPath lines;
         lines.move_to({30, 40}).line_to({130, 40});
         lines.move_to({40, 70}).line_to({40, 105});
         // A closed triangle takes no caps; the segment after its close starts
         // a new subpath at the triangle's first point.
         lines.move_to({90, 70}).line_to({120, 70}).line_to({120, 95}).close_path().line_to({100, 110});
         // SVG has a single cap setting for both ends of a line, so the reference draws the round
         // starts and square ends as separate shapes.
         s.stroke(Stroke{12, Join::Miter, 4, Cap::Round, Cap::Square, {}, 0}, Affine::identity(), kBlue, std::nullopt,
                  lines);
       },
       // Butt-capped lines plus a disc at each start and a half square at each end.
       [] {
         // The last segment runs from the triangle's first point (90, 70) to (100, 110). Its
         // length is about 41.2 and its direction about (0.243, 0.970).
         const double len = std::hypot(10.0, 40.0), dx = 10 / len, dy = 40 / len;
         auto pt = [](double x, double y) { return std::to_string(x) + " " + std::to_string(y); };
         // The square begins 6 units to each side of the end point, at about (94.2, 111.5) and
         // (105.8, 108.5), and extends 6 units further along the line. This is half the stroke
         // width in each case.
         const std::string end_square = "M" + pt(100 - dy * 6, 110 + dx * 6) + " L" + pt(100 + dy * 6, 110 - dx * 6) +
                                        " L" + pt(100 + dy * 6 + dx * 6, 110 - dx * 6 + dy * 6) + " L" +
                                        pt(100 - dy * 6 + dx * 6, 110 + dx * 6 + dy * 6) + " Z";
         return std::string(
                    "<path d='M30 40 L130 40 M40 70 L40 105 M90 70 L120 70 L120 95 Z L100 110' stroke='rgb(26,51,230)' "
                    "stroke-width='12' stroke-linejoin='miter' fill='none'/>"
                    "<circle cx='30' cy='40' r='6' fill='rgb(26,51,230)'/><circle cx='40' cy='70' r='6' "
                    "fill='rgb(26,51,230)'/><circle cx='90' cy='70' r='6' fill='rgb(26,51,230)'/>"
                    "<rect x='130' y='34' width='6' height='12' fill='rgb(26,51,230)'/>"
                    "<rect x='34' y='105' width='12' height='6' fill='rgb(26,51,230)'/><path d='") +
                end_square + "' fill='rgb(26,51,230)'/>";
       }(),
       false},
      // The gradient lies in the brush's space, not moved by the shape's
      // transform a second time when the caps are added.
      {"separate_caps_with_a_gradient",
       [](Scene& s) {
         BezPath lines;
         lines.move_to({30, 40}).line_to({130, 40});
         lines.move_to({40, 70}).line_to({40, 105});
         // The ramp runs from 30 to 130 in the brush's space, so the shift by 24 puts it at 54 to
         // 154 on the canvas. If the caps were shifted twice they would take colours from 78 to
         // 178 and no longer match the line.
         const Gradient ramp{LinearGradient{{30, 0}, {130, 0}}, Extend::Pad,
                             {{0.0f, Color{1, 0, 0, 1}}, {0.5f, Color{0, 0, 1, 1}}, {1.0f, Color{1, 1, 0, 1}}}};
         s.stroke(Stroke{12, Join::Miter, 4, Cap::Round, Cap::Square, {}, 0}, Affine::translate(24, 6), ramp,
                  std::nullopt, lines);
       },
       "<linearGradient id='g' gradientUnits='userSpaceOnUse' x1='30' y1='0' x2='130' y2='0'>"
       "<stop offset='0' stop-color='rgb(255,0,0)'/><stop offset='0.5' stop-color='rgb(0,0,255)'/>"
       "<stop offset='1' stop-color='rgb(255,255,0)'/></linearGradient><g transform='translate(24 6)' fill='url(#g)'>"
       "<path d='M30 40 L130 40 M40 70 L40 105' stroke='url(#g)' stroke-width='12' fill='none'/>"
       "<circle cx='30' cy='40' r='6'/><circle cx='40' cy='70' r='6'/>"
       "<rect x='130' y='34' width='6' height='12'/><rect x='34' y='105' width='12' height='6'/></g>",
       false},
      {"blurred_rounded_rect",
       [](Scene& s) {
         // The reference widens the filter region by half the box on each side, 40 units across
         // and 30 down. Three deviations of the blur are 18 units, more than SVG's default margin
         // of a tenth would hold.
         s.draw_blurred_rounded_rect(Affine::identity(), {40, 30, 120, 90}, Color{0, 0, 0, 0.6f}, 10, 6);
       },
       "<filter id='b' x='-50%' y='-50%' width='200%' height='200%' color-interpolation-filters='sRGB'>"
       "<feGaussianBlur stdDeviation='6'/></filter>"
       "<rect x='40' y='30' width='80' height='60' rx='10' fill='black' fill-opacity='0.6' filter='url(#b)'/>",
       false},
      {"image_nearest_scaled",
       [](Scene& s) {
         // Low quality is nearest sampling, so each of the 4 by 4 pixels becomes a flat square 22
         // units wide that plain rectangles can reproduce.
         s.draw_image(ImageBrush{test_image(), Extend::Pad, Extend::Pad, ImageQuality::Low, 1.0f},
                      Affine::translate(20, 15) * Affine::scale(22));
         // The brush's alpha is matched by opacity on the whole group. The squares do not overlap,
         // so fading the group gives the same result as fading each square.
         s.draw_image(ImageBrush{test_image(), Extend::Pad, Extend::Pad, ImageQuality::Low, 0.5f},
                      Affine::translate(120, 20) * Affine::rotate(0.3) * Affine::scale(8));
       },
       "<g transform='translate(20 15) scale(22)'>" + test_image_as_squares() +
           "</g><g opacity='0.5' transform='translate(120 20) rotate(" + std::to_string(0.3 * 180 / std::numbers::pi) +
           ") scale(8)'>" + test_image_as_squares() + "</g>",
       false},
      {"mix_multiply_and_difference",
       [](Scene& s) {
         s.fill(FillRule::NonZero, Affine::identity(), Color{1, 0.8f, 0.1f, 1}, std::nullopt, Rect{10, 10, 110, 110});
         // Where the circle meets the yellow, multiplying gives 0.1, 0.64 and 0.09, about (26,
         // 163, 23). Over the white base it keeps its own colour, which is why this case needs an
         // opaque base.
         s.push_layer(BlendMode{Mix::Multiply, Compose::SrcOver}, 1.0f, Affine::identity(), kCanvas);
         s.fill(FillRule::NonZero, Affine::identity(), Color{0.1f, 0.8f, 0.9f, 1}, std::nullopt, Circle{{70, 45}, 35});
         s.pop_layer();
         // Difference works on the picture as the multiply layer left it, so the layers must be
         // pushed in the order of the SVG elements. Over white the circle turns to about (204,
         // 153, 0).
         s.push_layer(BlendMode{Mix::Difference, Compose::SrcOver}, 1.0f, Affine::identity(), kCanvas);
         s.fill(FillRule::NonZero, Affine::identity(), Color{0.2f, 0.4f, 1, 1}, std::nullopt, Circle{{100, 80}, 35});
         s.pop_layer();
       },
       "<rect x='10' y='10' width='100' height='100' fill='rgb(255,204,26)'/>"
       "<circle cx='70' cy='45' r='35' fill='rgb(26,204,230)' style='mix-blend-mode:multiply'/>"
       "<circle cx='100' cy='80' r='35' fill='rgb(51,102,255)' style='mix-blend-mode:difference'/>",
       false},
  };
}

class RasterMatchesSvg : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(RasterMatchesSvg, AbovePsnrThreshold) { check_against_svg(GetParam()); }

std::vector<ReferenceCase> all_cases() {
  std::vector<ReferenceCase> all = clip_and_mask_cases();
  // The loop keeps the returned vector alive until it ends, so moving its elements out is valid
  // and spares copying the long SVG strings.
  for (auto& c : compose_cases()) all.push_back(std::move(c));
  for (auto& c : paint_cases()) all.push_back(std::move(c));
  return all;
}

// The comparison must be able to fail: our source-in against the reference's
// source-out falls far below the threshold.
TEST(RasterMatchesSvgControl, AWrongOperatorIsCaught) {
  REQUIRE_OR_SKIP(raster_test::reference_tools_present(),
                  "rsvg-convert or ImageMagick compare is not installed (scripts/setup)");
  const auto cases = compose_cases();
  ReferenceCase mixed = cases[0];  // source-in
  mixed.svg_body = cases[1].svg_body;  // source-out
  const plat::testing::TempDir dir("plat-raster-test-control");
  // The steps of check_against_svg are repeated rather than called, because that function would
  // report the low value wanted here as a failure.
  Scene scene;
  mixed.record(scene);
  Rasterizer raster;
  auto ours = raster.render_image(scene, kWidth, kHeight, Color::kTransparent);
  ASSERT_TRUE(ours);
  raster_test::write_png(*ours, dir / "ours.png", true);
  ASSERT_TRUE(raster_test::render_svg(svg_document(mixed.svg_body), kWidth, kHeight, dir / "reference.png"));
  const auto value = raster_test::psnr(dir / "ours.png", dir / "reference.png");
  ASSERT_TRUE(value);
  // Ten decibels under the normal threshold, an error of about 25 levels, so the two operators
  // differ by a clear margin and not by a borderline miss.
  EXPECT_LT(*value, 20.0);
}

// The last argument turns each case's name into the name of its test, so a failure names the
// drawing instead of an index.
INSTANTIATE_TEST_SUITE_P(Drawings, RasterMatchesSvg, ::testing::ValuesIn(all_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
