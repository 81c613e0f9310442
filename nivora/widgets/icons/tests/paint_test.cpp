// paint_icon's fitting, stroke and refusals as recorded in the scene, and
// icon_view's node as the compositor mounts, lays out and paints it.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "nivora_compositor/nivora_compositor.hpp"
#include "nivora_icons/paint.hpp"
#include "nivora_text/typesetter.hpp"
#include "plat/testing/constants.hpp"
#include "support.hpp"

namespace {

using nivora_icons::Icon;
using nivora_icons::paint_icon;
using nivora_layout::Rect;
using plat::geom::Affine;
using plat::scene::Color;

// Draws icons into a scene and reads back what was recorded. The paint helper uses a fresh scene
// for each call and returns its draws, from which the tests read stroke, transform, colour and
// path; the tests for refusals and clipping look at the scene itself. The last test goes through
// icon_view instead, in the order mount, layout, paint_range, since each step needs the result of
// the one before. The ink's four channels all differ, so a swapped pair would show in the colour
// comparisons.
constexpr Color kInk{0.2f, 0.4f, 0.6f, 0.8f};
using plat::testing::kInf;
using plat::testing::kNaN;

// The defaults let a fitting case give nothing but its rectangle.
std::vector<icons_test::Draw> paint(const Rect& rect, Icon icon = Icon::X, float width = 2) {
  plat::scene::Scene scene;
  paint_icon(scene, rect, icon, kInk, width);
  return icons_test::draws(scene);
}

TEST(PaintIcon, StrokesThePathOnceWithRoundJoinsAndCaps) {
  // A side of 48 over the 24-unit grid gives scale 2, and the rectangle's corner becomes the
  // translation. The stroke keeps the width as passed, so the scale sits in the transform alone.
  const auto d = paint({10, 20, 48, 48}, Icon::Copy, 1.6f);
  ASSERT_EQ(d.size(), 1u);
  ASSERT_TRUE(d[0].stroke.has_value()) << "icons are stroked, never filled";
  const auto& s = *d[0].stroke;
  // 1.6 has no exact float form, so the expected value goes through the same widening from float
  // to double.
  EXPECT_DOUBLE_EQ(s.width, static_cast<double>(1.6f));
  EXPECT_EQ(s.join, plat::scene::Join::Round);
  EXPECT_EQ(s.start_cap, plat::scene::Cap::Round);
  EXPECT_EQ(s.end_cap, plat::scene::Cap::Round);
  EXPECT_EQ(s.miter_limit, 4.0);
  EXPECT_TRUE(s.dash_pattern.empty());
  EXPECT_EQ(s.dash_offset, 0.0);
  EXPECT_EQ(d[0].colour, kInk);
  EXPECT_EQ(d[0].transform, (Affine{2, 0, 0, 2, 10, 20}));
  // The scene stores f32 coordinates.
  EXPECT_TRUE(icons_test::paths_near(d[0].path, Icon(Icon::Copy).path(), 1e-5));
}

struct FitCase {
  const char* what;
  Rect rect;
  Affine want;
};

TEST(PaintIcon, FitsTheLargestCentredSquare) {
  // The side is the smaller dimension and the spare length is split evenly: 10 by 30 at (5, 7)
  // gives side 10 and y 7 + (30 - 10) / 2 = 17. A NaN dimension takes no part, so the other one
  // sets the side and nothing is added along the NaN axis.
  const FitCase cases[] = {
      {"square", {0, 0, 24, 24}, {1, 0, 0, 1, 0, 0}},
      {"wide: side 15, x 7.5 to 22.5", {0, 0, 30, 15}, {15.0 / 24, 0, 0, 15.0 / 24, 7.5, 0}},
      {"tall, moved", {5, 7, 10, 30}, {10.0 / 24, 0, 0, 10.0 / 24, 5, 17}},
      {"width NaN: side from the height, square at the left edge", {5, 7, kNaN, 20}, {20.0 / 24, 0, 0, 20.0 / 24, 5, 7}},
      {"height NaN", {5, 7, 20, kNaN}, {20.0 / 24, 0, 0, 20.0 / 24, 5, 7}},
      {"1e9 wide", {0, 0, 1e9f, 24}, {1, 0, 0, 1, (1e9 - 24) / 2, 0}},
      {"1e9 square", {0, 0, 1e9f, 1e9f}, {1e9 / 24, 0, 0, 1e9 / 24, 0, 0}},
      {"menu icon", {100, 50, 15, 15}, {15.0 / 24, 0, 0, 15.0 / 24, 100, 50}},
  };
  for (const FitCase& c : cases) {
    const auto d = paint(c.rect);
    ASSERT_EQ(d.size(), 1u) << c.what;
    // The slack grows with the coefficient. The offset for the 1e9 wide case is near 5e8, where
    // neighbouring floats lie 32 apart, so a fixed 1e-6 could not be met.
    const auto got = d[0].transform.coeffs(), want = c.want.coeffs();
    // The scene keeps transforms as f32.
    for (std::size_t k = 0; k < 6; ++k) EXPECT_NEAR(got[k], want[k], 1e-6 * std::max(1.0, std::abs(want[k]))) << c.what;
  }
}

TEST(PaintIcon, DrawsNothingForRectanglesWithoutAFiniteArea) {
  // A NaN dimension is refused when the other one cannot stand in for it, being NaN, negative or
  // infinite. An infinite dimension is refused even beside a finite one, as centring along it
  // would need an infinite offset.
  const struct {
    const char* what;
    Rect rect;
  } cases[] = {
      {"zero width", {0, 0, 0, 24}},        {"zero height", {0, 0, 24, 0}},
      {"negative width", {0, 0, -5, 24}},   {"negative height", {0, 0, 24, -1}},
      {"both NaN", {0, 0, kNaN, kNaN}},     {"NaN and negative", {0, 0, kNaN, -3}},
      {"both infinite", {0, 0, kInf, kInf}}, {"infinite width", {0, 0, kInf, 20}},
      {"infinite height", {0, 0, 20, kInf}}, {"minus infinity", {0, 0, -kInf, 20}},
      {"NaN x", {kNaN, 0, 24, 24}},          {"infinite y", {0, kInf, 24, 24}},
      {"NaN width, infinite height", {0, 0, kNaN, kInf}},
  };
  for (const auto& c : cases) {
    plat::scene::Scene scene;
    paint_icon(scene, c.rect, Icon::Heart, kInk, 2);
    EXPECT_TRUE(scene.is_empty()) << c.what;
  }
}

TEST(PaintIcon, StrokesReachBeyondTheSquareUnclipped) {
  // folder_open's flap reaches x 23: at stroke 4 the line passes x 24.
  plat::scene::Scene scene;
  // The rectangle matches the grid, so the scale is 1, and half the stroke carries the line from x
  // 23 to x 25.
  paint_icon(scene, {0, 0, 24, 24}, Icon::FolderOpen, kInk, 4);
  EXPECT_EQ(icons_test::command_count(scene), 1u) << "no clip layer";
  // The image is 6 pixels wider than the icon's square, which leaves column 24, the first one
  // outside it, to be sampled.
  const auto image = icons_test::render_over_white(scene, 30, 24);
  EXPECT_LT(icons_test::grey(image, 24, 11), 128) << "ink past the icon square";
}

TEST(IconView, FillsItsParentAndPaintsTheIconThere) {
  using V = nivora_compositor::View<int>;
  namespace montaje = nivora_compositor::render::montaje;
  // LeafMeasure and paint_range both take a typesetter, even though this tree holds no text.
  static nivora_text::Typesetter typesetter{std::make_shared<plat::fonts::InstalledFonts>()};

  auto icon = nivora_icons::icon_view<int>(Icon::Check, kInk, 1.6f);
  {
    // The block ends the life of this reference before `icon` is moved into the tree below.
    const auto& node = icon.node();
    EXPECT_TRUE(static_cast<bool>(node.painter));
    EXPECT_FALSE(node.on_click.has_value());
    EXPECT_FALSE(node.semantics.has_value());
    EXPECT_FALSE(node.background.has_value());
    EXPECT_FALSE(node.text.has_value());
    EXPECT_FALSE(node.rare.has_value());
    EXPECT_TRUE(node.children.empty());
    // Full percentages in both directions mean that the 30 by 15 parent below decides the icon's
    // rectangle.
    EXPECT_EQ(node.style.size.width, plat::flexgrid::percent(100));
    EXPECT_EQ(node.style.size.height, plat::flexgrid::percent(100));
  }
  V root = V{}.absolute(0, 0).size(plat::flexgrid::px(60), plat::flexgrid::px(40)).child(V{}
      .absolute(20, 10).size(plat::flexgrid::px(30), plat::flexgrid::px(15)).child(std::move(icon)));
  montaje::LayoutTree tree;
  montaje::Mounted mounted = montaje::mount(tree, std::move(root));
  auto layout = tree.compute_with_measure_reciclando(mounted.root, 200, 100, montaje::LeafMeasure(typesetter, mounted));
  ASSERT_TRUE(layout.has_value());
  plat::scene::Scene scene;
  Affine identity;
  nivora_compositor::render::rango::paint_range(scene, mounted, *layout, typesetter, {}, {}, 0, mounted.nodes.size(),
                                                identity);
  const auto d = icons_test::draws(scene);
  // A count of one also shows that the two plain views around the icon paint nothing themselves.
  ASSERT_EQ(d.size(), 1u);
  // The icon's node is 30 × 15 at (20, 10): side 15, centred from x 27.5.
  const auto got = d[0].transform.coeffs();
  const double want[] = {15.0 / 24, 0, 0, 15.0 / 24, 27.5, 10};
  // 0.625, 27.5 and 10 are exact as floats, so a flat tolerance is enough here, unlike in the
  // fitting test.
  for (std::size_t k = 0; k < 6; ++k) EXPECT_NEAR(got[k], want[k], 1e-6);
  EXPECT_EQ(d[0].colour, kInk);
  EXPECT_FLOAT_EQ(static_cast<float>(d[0].stroke->width), 1.6f);
}

}  // namespace
