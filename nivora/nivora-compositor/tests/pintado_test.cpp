// Node transforms and mask tiling: worked numbers, the tiling bounds for bad
// positions and sizes, and the commands of a mask close.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "nivora_compositor/render/pintado.hpp"
#include "support.hpp"

namespace {

using namespace nivora_compositor::render::pintado;
using nivora_compositor::view::ExtraMask;
using nivora_compositor::view::MaskCompose;
using nivora_compositor::view::MaskLength;
using nivora_compositor::view::MaskPlacement;
using nivora_compositor::view::MaskSize;
using nivora_compositor::view::TransformOrigin;
using plat::geom::Affine;
using plat::geom::Point;
using plat::geom::Rect;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Compares points with a small tolerance, because sine and cosine of a rounded pi / 2 do not give
// exact whole numbers.
void expect_near(Point got, Point want) {
  EXPECT_NEAR(got.x, want.x, 1e-9);
  EXPECT_NEAR(got.y, want.y, 1e-9);
}

TEST(ResolveNodeTransform, OriginAloneMovesNothing) {
  // An origin is only the pivot for a transform. With no transform and no translation there is
  // nothing to apply, and the result is empty instead of an identity matrix.
  EXPECT_FALSE(resolve_node_transform({}, {}, TransformOrigin{{5, 5}, {0, 0}}, {0, 0, 10, 10}));
}

TEST(ResolveNodeTransform, FractionalTranslationIgnoresTheOrigin) {
  for (const auto& origin : {std::optional<TransformOrigin>{}, std::optional<TransformOrigin>{{{7, 9}, {1, 0}}}}) {
    // Half of the box width of 80 is 40. Moving to a pivot and back cancels out around a pure
    // translation, so both origins give the same matrix, and it can be compared exactly.
    const auto m = resolve_node_transform({}, std::pair{0.5, 0.0}, origin, {10, 10, 80, 30});
    ASSERT_TRUE(m);
    EXPECT_EQ(*m, Affine::translate(40, 0));
  }
}

TEST(ResolveNodeTransform, RotationTurnsAboutTheCentreByDefault) {
  // The pivot is the centre of the box in the parent's coordinates: 10 + 100 / 2 = 60 and 10 + 50
  // / 2 = 35.
  const auto m = resolve_node_transform(Affine::rotate(std::numbers::pi / 2), {}, {}, {10, 10, 100, 50});
  ASSERT_TRUE(m);
  expect_near(*m * Point{60, 35}, {60, 35});
  // The top-left corner is 50 left and 25 above the pivot; a quarter turn
  // (clockwise on screen) puts it 25 right and 50 above.
  expect_near(*m * Point{10, 10}, {85, -15});
}

TEST(ResolveNodeTransform, OriginOffsetPlusFraction) {
  // The pivot adds the box corner, the offset and the fraction of the size: x = 10 + 4 + 0 × 100 =
  // 14 and y = 20 + 6 + 1 × 50 = 76. A point one unit to its right ends up two units away.
  const auto m = resolve_node_transform(Affine::scale(2), {}, TransformOrigin{{4, 6}, {0, 1}}, {10, 20, 100, 50});
  ASSERT_TRUE(m);
  expect_near(*m * Point{14, 76}, {14, 76});  // the pivot stays
  expect_near(*m * Point{15, 76}, {16, 76});
}

TEST(MaskTiles, WorkedPositions) {
  // From 10, one step of 30 back gives -20, which still shows 10 units; a further step would lie
  // wholly outside. The last start is 70, since 100 is already the far edge. From 60 the first
  // start is 0, because a tile at -30 would end exactly at 0.
  EXPECT_EQ(tile_positions(10, 30, 100, true), (std::vector<double>{-20, 10, 40, 70}));
  EXPECT_EQ(tile_positions(60, 30, 100, true), (std::vector<double>{0, 30, 60, 90}));
  EXPECT_EQ(tile_positions(-5, 30, 60, true), (std::vector<double>{-5, 25, 55}));
  EXPECT_EQ(tile_positions(10, 30, 100, false), (std::vector<double>{10}));
}

TEST(MaskTiles, HugeAndNonFinitePositionsStayBounded) {
  // Near 1e30 a double is too coarse to change when 30 is added or subtracted, so stepping tile by
  // tile would never reach the box. The start must still land in (-30, 0], which leaves at most 5
  // tiles below 100.
  const auto huge = tile_positions(1e30, 30, 100, true);
  ASSERT_FALSE(huge.empty());
  EXPECT_LE(huge.front(), 0);
  EXPECT_GT(huge.front(), -30);
  EXPECT_LE(huge.size(), 5u);
  const auto far_left = tile_positions(-1e30, 30, 100, true);
  ASSERT_FALSE(far_left.empty());
  EXPECT_GT(far_left.front(), -30);
  EXPECT_LT(far_left.back(), 100);
  // Moving -500 forward by 16 tiles of 30 gives -20, the same row as a start at 10.
  EXPECT_EQ(tile_positions(-500, 30, 100, true), (std::vector<double>{-20, 10, 40, 70}));
  for (const double bad : {kNaN, kInf, -kInf}) {
    EXPECT_TRUE(tile_positions(bad, 30, 100, true).empty()) << bad;
    EXPECT_TRUE(tile_positions(bad, 30, 100, false).empty()) << bad;
    EXPECT_TRUE(tile_positions(0, bad, 100, true).empty()) << bad;
  }
  // Tiles of 0.6 over 1e6 units would need more than 1.6 million entries, so the list is cut at
  // the limit per axis.
  EXPECT_EQ(tile_positions(0, 0.6, 1e6, true).size(), kMaxTilesPerAxis);
}

TEST(MaskTiles, SizesByKind) {
  // Sizes a tile for a 40 by 20 image in a 200 by 100 box. Both have the ratio 2:1, so kinds 4 and
  // 5 agree here.
  const auto size = [](std::uint8_t kind, float w, std::uint8_t hk, float h) {
    return mask_tile_size(MaskSize{kind, w, hk, h}, 40, 20, 200, 100);
  };
  EXPECT_EQ(size(3, 0, 0, 0), (std::pair{40.0, 20.0}));
  EXPECT_EQ(size(4, 0, 0, 0), (std::pair{200.0, 100.0}));
  EXPECT_EQ(size(5, 0, 0, 0), (std::pair{200.0, 100.0}));
  // A square image tells the two apart: kind 4 scales by 200 / 40 = 5 and covers the box, kind 5
  // by 100 / 40 = 2.5 and fits inside it.
  EXPECT_EQ(mask_tile_size(MaskSize{4, 0, 0, 0}, 40, 40, 200, 100), (std::pair{200.0, 200.0}));
  EXPECT_EQ(mask_tile_size(MaskSize{5, 0, 0, 0}, 40, 40, 200, 100), (std::pair{100.0, 100.0}));
  EXPECT_EQ(size(1, 30, 0, 0), (std::pair{30.0, 15.0}));   // height auto keeps the ratio
  EXPECT_EQ(size(0, 0, 2, 50), (std::pair{100.0, 50.0}));  // width auto from 50 % of the height
  EXPECT_EQ(size(2, 10, 1, 7), (std::pair{20.0, 7.0}));
  EXPECT_EQ(size(0, 0, 0, 0), (std::pair{40.0, 20.0}));
  // A percentage applies to the free space, not to the box: 50 % of 100 - 30 is 35, and 100 % puts
  // the tile against the far edge at 70. An unknown kind such as 9 gives 0.
  EXPECT_EQ(mask_offset(MaskLength{2, 50}, 100, 30), 35);
  EXPECT_EQ(mask_offset(MaskLength{2, 100}, 100, 30), 70);
  EXPECT_EQ(mask_offset(MaskLength{1, 7}, 100, 30), 7);
  EXPECT_EQ(mask_offset(MaskLength{9, 7}, 100, 30), 0);
}

// A placement with square tiles of a fixed size, shifted by 10 along x and repeated on both axes;
// the tests then alter one property of it.
MaskPlacement tiled(float tile_px) {
  MaskPlacement p;
  p.size = MaskSize{1, tile_px, 1, tile_px};
  p.position_x = MaskLength{1, 10};
  p.repeat_x = p.repeat_y = true;
  return p;
}

TEST(DrawMaskLayer, TinyOrBadTilesDrawNothing) {
  const auto brush = compositor_test::solid_image(4, 4, 255, 255, 255);
  // The size 0.5 is refused as well as those below it, and a refused size must leave no command at
  // all in the scene.
  for (const float tile : {0.4f, 0.5f, std::numeric_limits<float>::quiet_NaN(), -3.0f}) {
    plat::scene::Scene scene;
    draw_mask_layer(scene, brush, {0, 0, 100, 100}, Affine::identity(), tiled(tile));
    EXPECT_TRUE(scene.is_empty()) << tile;
  }
  plat::scene::Scene scene;
  MaskPlacement far = tiled(30);
  // The tile size and the x axis are fine here. Tiles are pairs of an x and a y position, so one
  // axis without positions is enough to draw nothing.
  far.position_y = MaskLength{1, std::numeric_limits<float>::quiet_NaN()};
  draw_mask_layer(scene, brush, {0, 0, 100, 100}, Affine::identity(), far);
  EXPECT_TRUE(scene.is_empty());
}

TEST(DrawMaskLayer, RepeatedTilesCoverTheBox) {
  plat::scene::Scene scene;
  MaskPlacement p = tiled(30);
  p.repeat_y = false;
  draw_mask_layer(scene, compositor_test::solid_image(3, 3, 0, 0, 0), {100, 50, 200, 80}, Affine::identity(), p);
  compositor_test::expect_golden("mask_tiles_row", compositor_test::dump(scene));
}

TEST(PaintMaskClose, ComposeOperatorsPerExtraMask) {
  plat::scene::Scene scene;
  const auto white = compositor_test::solid_image(2, 2, 255, 255, 255);
  const std::vector<ExtraMask> extras{{white, MaskCompose::Add},
                                      {white, MaskCompose::Subtract},
                                      {white, MaskCompose::Intersect},
                                      {white, MaskCompose::Exclude}};
  MaskPlacement p;
  p.alpha_mode = true;
  p.size = MaskSize{5, 0, 0, 0};
  // The third inset, 50, is larger than the height of 40, so the golden dump also fixes what is
  // emitted when the insets leave no area.
  p.clip_insets = nivora_compositor::view::Insets{5, 5, 50, 5};
  paint_mask_close(scene, white, extras, {0, 0, 40, 40}, Affine::translate(3, 4), p);
  // Luminance mode without placement: one stretched image.
  paint_mask_close(scene, white, {}, {0, 0, 40, 20}, Affine::identity(), std::nullopt);
  // Both closes went into the same scene, so the golden dump depends on their order.
  compositor_test::expect_golden("mask_close", compositor_test::dump(scene));
}

}  // namespace
