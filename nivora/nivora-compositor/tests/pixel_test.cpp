// Painted trees rasterised and compared with outside reference rasters of
// the same drawings (SVG rendered by rsvg-convert), and mask coverage read
// pixel by pixel.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "nivora_compositor/render/rango.hpp"
#include "nivora_text/typesetter.hpp"
#include "plat/testing/testing.hpp"
#include "support.hpp"

namespace {

using nivora_compositor::render::montaje::MountedNode;
using nivora_compositor::view::Color;
using plat::geom::Affine;
using R = nivora_layout::Rect;

// Canvas size in pixels, shared by our raster and the reference raster so that the two can be
// compared pixel for pixel.
constexpr std::uint32_t kW = 160, kH = 120;
constexpr Color kRed{0.9f, 0.1f, 0.1f, 1};  // rgb(230,26,26)

// One drawing described twice: build fills a node tree and svg holds the same picture in canvas
// coordinates. min_psnr is the lowest accepted similarity in dB, where higher means closer; the
// shadow case replaces the default with 28.
struct PixelCase {
  const char* name;
  std::function<void(compositor_test::TreeBuilder&)> build;
  std::string svg;
  double min_psnr = 30;
};

plat::raster::RgbaImage paint(const compositor_test::TreeBuilder& tree) {
  // Built on the first call and shared by all later ones, so the typesetter is not set up again
  // for each painted tree.
  static nivora_text::Typesetter typesetter{std::make_shared<plat::fonts::InstalledFonts>()};
  plat::scene::Scene scene;
  Affine xf;
  nivora_compositor::render::rango::paint_range(scene, tree.mounted, tree.layout, typesetter, {}, {}, 0,
                                                tree.mounted.nodes.size(), xf);
  // Whatever the scene leaves unpainted turns white here. That is why a hidden pixel reads as
  // white in the mask tests.
  return compositor_test::render_over_white(scene, kW, kH);
}

// A clipping node with a full-size red child.
void clipped_red(compositor_test::TreeBuilder& t, const std::function<void(MountedNode&)>& clip) {
  // n is used only before the child is added, so the reference does not have to survive the growth
  // of the node list.
  MountedNode& n = t.open(R{20, 10, 120, 100});
  n.clip = true;
  clip(n);
  // The child is larger than the 120 by 100 clipping node, so the visible shape is decided by the
  // clip alone.
  t.leaf(R{0, 0, kW, kH}).background = kRed;
  t.close();
}

std::vector<PixelCase> cases() {
  using nivora_compositor::view::ClipEllipse;
  using nivora_compositor::view::EllipseRadius;
  return {
      {"clip_circle_closest_side",
       [](auto& t) {
         clipped_red(t, [](MountedNode& n) {
           ClipEllipse e;
           // The numbers pair an offset with a percentage for each axis. 50 % of the node at (20,
           // 10) with size 120 by 100 gives the centre (80, 60); the closest sides are 50 away,
           // above and below, hence r = 50.
           e.centre = {0, 50, 0, 50};
           e.rx = e.ry = EllipseRadius{0, 0, 0, 0, 1};
           n.rare.make().clip_ellipse = e;
         });
       },
       "<circle cx='80' cy='60' r='50' fill='rgb(230,26,26)'/>"},
      {"clip_polygon_percent",
       [](auto& t) {
         clipped_red(t, [](MountedNode& n) {
           // Each point is an x offset, x percentage, y offset and y percentage of the node's box.
           // The first is 20 + 50 % of 120 = 80 and 10 + 0 = 10, the tip of the triangle.
           n.rare.make().clip_polygon = nivora_compositor::view::ClipPolygon{0, {{0, 50, 0, 0}, {0, 100, 0, 100}, {0, 0, 0, 100}}};
         });
       },
       "<path d='M80 10 L140 110 L20 110 Z' fill='rgb(230,26,26)'/>"},
      {"clip_inset_in_box",
       [](auto& t) {
         clipped_red(t, [](MountedNode& n) {
           // The insets run top, right, bottom, left and apply one after the other. The box inset
           // turns the node into x 30, y 20, 100 by 80; the second one then takes 5 off the top,
           // 20 off the right and 15 off the bottom, leaving x 30, y 25, 80 by 60.
           n.rare.make().clip_box_inset = nivora_compositor::view::Insets{10, 10, 10, 10};
           n.rare.make().clip_inset = nivora_compositor::view::Insets{5, 20, 15, 0};
         });
       },
       "<rect x='30' y='25' width='80' height='60' fill='rgb(230,26,26)'/>"},
      {"shadow_blur_offset_spread",
       [](auto& t) {
         MountedNode& n = t.leaf(R{40, 30, 80, 50});
         // After the colour come blur 5, offsets 6 and 4, and spread 2. The spread grows the 80 by
         // 50 box to 84 by 54 at (38, 28), and the offsets move it to (44, 32).
         n.rare.make().shadow = nivora_compositor::view::BoxShadow{{0, 0, 0, 0.8f}, 5, 6, 4, 2};
       },
       "<filter id='b' x='-50%' y='-50%' width='200%' height='200%'><feGaussianBlur stdDeviation='5'/></filter>"
       "<rect x='44' y='32' width='84' height='54' fill='black' fill-opacity='0.8' filter='url(#b)'/>",
       28},
      {"image_contain_rounded",
       [](auto& t) {
         MountedNode& n = t.leaf(R{30, 10, 100, 100});
         n.radius = 10;
         // With the default fit the 200 by 100 image shrinks to 100 by 50 and is centred, so it
         // starts at y = 10 + 25 = 35. It stays clear of the rounded corners, which is why the
         // reference has square ones.
         n.rare.make().image = compositor_test::split_image(200, 100, 0xe61a1aff, 0x1a33e6ff);
       },
       "<rect x='30' y='35' width='50' height='50' fill='rgb(230,26,26)'/>"
       "<rect x='80' y='35' width='50' height='50' fill='rgb(26,51,230)'/>"},
      {"image_cover_clipped_by_radius",
       [](auto& t) {
         MountedNode& n = t.leaf(R{30, 10, 100, 100});
         n.radius = 20;
         n.rare.make().image = compositor_test::split_image(200, 100, 0xe61a1aff, 0x1a33e6ff);
         // Cover needs no scaling here, as the image is already 100 high. The middle 100 of its
         // 200 columns remain, 50 of each colour, and now the picture reaches the corners and the
         // radius cuts it.
         n.rare.make().image_fit = nivora_compositor::view::ImageFit::Cover;
       },
       "<clipPath id='c'><rect x='30' y='10' width='100' height='100' rx='20'/></clipPath>"
       "<g clip-path='url(#c)'><rect x='30' y='10' width='50' height='100' fill='rgb(230,26,26)'/>"
       "<rect x='80' y='10' width='50' height='100' fill='rgb(26,51,230)'/></g>"},
  };
}

TEST(PixelReference, PaintedTreesMatchTheirSvgDrawings) {
  REQUIRE_OR_SKIP(compositor_test::reference_tools_present(), "rsvg-convert or ImageMagick is not installed (scripts/setup)");
  for (const PixelCase& c : cases()) {
    compositor_test::TreeBuilder tree;
    c.build(tree);
    const auto ours = paint(tree);
    const auto reference = compositor_test::reference_raster(c.svg, kW, kH);
    ASSERT_TRUE(reference) << c.name;
    const double value = compositor_test::psnr(ours, *reference);
    std::printf("  %-30s PSNR %.2f dB\n", c.name, value);
    EXPECT_GE(value, c.min_psnr) << c.name;
  }
}

// A masked node over a red child; the first mask covers the left half (alpha
// mode), the extra mask covers everything.
std::uint32_t masked_pixel(std::optional<nivora_compositor::view::MaskCompose> extra, bool alpha_mode,
                           std::uint32_t x) {
  using nivora_compositor::view::ExtraMask;
  compositor_test::TreeBuilder tree;
  MountedNode& n = tree.open(R{0, 0, kW, kH});
  auto& rare = n.rare.make();
  // In alpha mode the right half is transparent. In luminance mode it is opaque black, so the two
  // halves differ in brightness alone and the alpha channel cannot produce the expected result.
  rare.mask = alpha_mode ? compositor_test::split_image(2, 2, 0xffffffff, 0x00000000)
                         : compositor_test::split_image(2, 2, 0xffffffff, 0x000000ff);
  if (alpha_mode) {
    nivora_compositor::view::MaskPlacement p;
    p.alpha_mode = true;
    p.size = nivora_compositor::view::MaskSize{4, 0, 0, 0};  // cover: one image over the whole box
    rare.mask_placement = p;
  }
  // The extra mask is solid white, so it covers both halves in either mode, and the compose
  // operator alone decides how the first mask still counts.
  if (extra) rare.extra_masks = {ExtraMask{compositor_test::solid_image(2, 2, 255, 255, 255), *extra}};
  tree.leaf(R{0, 0, kW, kH}).background = kRed;
  tree.close();
  return compositor_test::pixel(paint(tree), x, kH / 2);
}

TEST(PixelMasks, ComposeModes) {
  using nivora_compositor::view::MaskCompose;
  // The green and blue of kRed are 0.1 × 255 = 25.5, which reads back as 25 (0x19) here, while the
  // SVG drawings use 26. The PSNR comparison tolerates that step; this exact comparison does not.
  constexpr std::uint32_t kRedPixel = 0xe61919ff, kWhite = 0xffffffff;
  // Columns 40 and 120 are the middles of the two halves, well away from the seam at 80, where the
  // enlarged 2-pixel mask could blend.
  constexpr std::uint32_t left = kW / 4, right = 3 * kW / 4;
  struct Case {
    const char* name;
    std::optional<MaskCompose> extra;
    bool alpha_mode;
    std::uint32_t want_left, want_right;
  };
  // The first mask counts as 1 on the left and 0 on the right, the extra as 1 on both. Subtract
  // gives 1 - 1 = 0 on the left and 1 - 0 = 1 on the right. Exclude gives the same pixels, because
  // the extra covers everything.
  const Case cases[] = {
      {"luminance: white shows, black hides", std::nullopt, false, kRedPixel, kWhite},
      {"alpha: the opaque half shows", std::nullopt, true, kRedPixel, kWhite},
      {"add: the union", MaskCompose::Add, true, kRedPixel, kRedPixel},
      {"intersect: where both cover", MaskCompose::Intersect, true, kRedPixel, kWhite},
      {"subtract: the extra minus the earlier", MaskCompose::Subtract, true, kWhite, kRedPixel},
      {"exclude: where exactly one covers", MaskCompose::Exclude, true, kWhite, kRedPixel},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(masked_pixel(c.extra, c.alpha_mode, left), c.want_left) << c.name;
    EXPECT_EQ(masked_pixel(c.extra, c.alpha_mode, right), c.want_right) << c.name;
  }
}

TEST(PixelMasks, HugePositionsAndTinyTilesFinish) {
  using nivora_compositor::view::MaskLength;
  for (const float position : {1e30f, -1e30f, std::numeric_limits<float>::quiet_NaN()}) {
    compositor_test::TreeBuilder tree;
    MountedNode& n = tree.open(R{0, 0, kW, kH});
    nivora_compositor::view::MaskPlacement p;
    p.alpha_mode = true;
    // Tiles are 40 by 40 pixels. Repeated along x they leave no gap, so the sampled column is
    // covered wherever a huge position makes the row start.
    p.size = nivora_compositor::view::MaskSize{1, 40, 1, 40};
    p.position_x = MaskLength{1, position};
    p.repeat_x = true;
    n.rare.make().mask = compositor_test::solid_image(2, 2, 255, 255, 255);
    n.rare.make().mask_placement = p;
    tree.leaf(R{0, 0, kW, kH}).background = kRed;
    tree.close();
    const auto image = paint(tree);
    // A huge position still tiles the whole row; NaN draws no tile, so the
    // mask covers nothing.
    const std::uint32_t want = std::isnan(position) ? 0xffffffff : 0xe61919ff;
    // Row 20 is the middle of the first 40-pixel row of tiles. A row further down could miss the
    // mask and read white for a valid position too.
    EXPECT_EQ(compositor_test::pixel(image, kW / 2, 20), want) << position;
  }
}

}  // namespace
