// Over layers: their bounds (shadows, children outside the root, nested
// roots, over painters), the origin translation of the over scene, the
// painter loops and the debug switch.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "nivora_compositor/render/capas.hpp"
#include "nivora_text/typesetter.hpp"
#include "support.hpp"

namespace {

using nivora_compositor::render::capas::Bounds;
using nivora_compositor::render::montaje::MountedNode;
using nivora_compositor::view::BoxShadow;
using nivora_compositor::view::Color;
using nivora_compositor::view::PainterFn;
namespace capas = nivora_compositor::render::capas;
using R = nivora_layout::Rect;

constexpr Color kRed{1, 0, 0, 1};
constexpr Color kBlue{0, 0, 1, 1};

nivora_text::Typesetter& typesetter() {
  static nivora_text::Typesetter t{std::make_shared<plat::fonts::InstalledFonts>()};
  return t;
}

// A window-sized root with one over-layer child at (100, 50) 200 × 80.
compositor_test::TreeBuilder one_layer(std::optional<BoxShadow> shadow = std::nullopt) {
  // The layer lies well inside the root, so bounds that grow past its rectangle come from the
  // margin or the shadow.
  compositor_test::TreeBuilder t;
  t.open(R{0, 0, 400, 300});
  MountedNode& over = t.open(R{100, 50, 200, 80});
  over.over_layer = true;
  over.background = kRed;
  if (shadow) over.rare.make().shadow = shadow;
  t.close();
  t.close();
  return t;
}

TEST(OverBbox, WorkedExamples) {
  // The layer's rectangle is (100, 50) to (300, 130). A margin of 8 on every side gives (92, 42)
  // to (308, 138).
  EXPECT_EQ(capas::over_bbox(one_layer().mounted, one_layer().layout), (Bounds{92, 42, 308, 138}));
  // e = 3 · 6 + 2 = 20: bottom-right (300, 130) → (320, 154), top-left (100, 50) → (80, 34).
  const auto shadowed = one_layer(BoxShadow{{0, 0, 0, 0.5f}, 6, 0, 4, 2});
  // The margin is added outside the shadow: 320 + 8 = 328 and 80 − 8 = 72. The shadow's offset of
  // 4 points down, so the top grows by 16 and the bottom by 24 before the margin.
  EXPECT_EQ(capas::over_bbox(shadowed.mounted, shadowed.layout), (Bounds{72, 26, 328, 162}));
}

// Absent bounds are not the same as an empty rectangle. The paint call returns false and leaves
// the scene untouched, so a caller can tell that there is no over scene to show.
TEST(OverBbox, NothingOverMeansAbsent) {
  compositor_test::TreeBuilder t;
  t.open(R{0, 0, 400, 300});
  t.leaf(R{10, 10, 20, 20}).background = kRed;
  t.close();
  EXPECT_EQ(capas::over_bbox(t.mounted, t.layout), std::nullopt);
  EXPECT_FALSE(capas::has_over_painter(t.mounted));
  plat::scene::Scene scene;
  EXPECT_FALSE(capas::paint_over_layers_at(scene, t.mounted, t.layout, typesetter(), {}, {}, 0, 0));
  EXPECT_TRUE(scene.is_empty());
}

TEST(OverBbox, ChildrenNestedRootsAndOverPaintersWiden) {
  compositor_test::TreeBuilder t;
  t.open(R{0, 0, 400, 300});
  MountedNode& over = t.open(R{100, 50, 200, 80});
  over.over_layer = true;
  t.leaf(R{280, 120, 60, 40});           // outside the root's rectangle
  t.open(R{90, 60, 10, 10}).over_layer = true;  // nested root
  t.close();
  t.leaf(std::nullopt);                  // no rectangle: ignored
  t.close();
  t.leaf(R{5, 5, 10, 10});               // plain node: ignored
  // This node is not an over layer, but its over painter makes its rectangle count.
  t.leaf(R{0, 200, 10, 10}).rare.make().paint_over = PainterFn([](auto&, auto&, float, float, float, float) {});
  t.close();
  // Each edge has its own source: left 0 − 8 and bottom 210 + 8 from the over painter, top 50 − 8
  // from the layer, right 340 + 8 from the child that sticks out. The negative left edge is kept,
  // not cut at the window.
  EXPECT_EQ(capas::over_bbox(t.mounted, t.layout), (Bounds{-8, 42, 348, 218}));
  EXPECT_TRUE(capas::has_over_painter(t.mounted));
}

TEST(OverLayers, OriginTranslationPutsTheRootAtTheMargin) {
  const auto t = one_layer();
  // The bounds can be dereferenced unchecked because one_layer has an over layer in it.
  const Bounds b = *capas::over_bbox(t.mounted, t.layout);
  plat::scene::Scene scene;
  ASSERT_TRUE(capas::paint_over_layers_at(scene, t.mounted, t.layout, typesetter(), {}, {}, b.x0, b.y0));
  // The image has the size of the bounds: 308 − 92 = 216 by 138 − 42 = 96.
  const auto image = compositor_test::render_over_white(scene, 216, 96);
  EXPECT_EQ(compositor_test::pixel(image, 7, 7), 0xffffffffU);
  // The layer's corner lands at 100 − 92 = 8 and 50 − 42 = 8. At 200 × 80 its last pixel is (207,
  // 87), so the four checks sit on both sides of two opposite corners.
  EXPECT_EQ(compositor_test::pixel(image, 8, 8), 0xff0000ffU);
  EXPECT_EQ(compositor_test::pixel(image, 207, 87), 0xff0000ffU);
  EXPECT_EQ(compositor_test::pixel(image, 208, 88), 0xffffffffU);
}

// A nested root widens the bounds, as tested above, but is left out when its outer layer is
// painted. The inner one is blue so that drawing it would show at once.
TEST(OverLayers, NestedRootIsPaintedByNeitherCall) {
  compositor_test::TreeBuilder t;
  t.open(R{0, 0, 100, 100});
  MountedNode& outer = t.open(R{10, 10, 50, 50});
  outer.over_layer = true;
  outer.background = kRed;
  MountedNode& inner = t.leaf(R{20, 20, 20, 20});
  inner.over_layer = true;
  inner.background = kBlue;
  t.close();
  t.close();
  plat::scene::Scene scene;
  ASSERT_TRUE(capas::paint_over_layers_at(scene, t.mounted, t.layout, typesetter(), {}, {}, 0, 0));
  const auto image = compositor_test::render_over_white(scene, 100, 100);
  EXPECT_EQ(compositor_test::pixel(image, 30, 30), 0xff0000ffU);  // red: the inner layer is not drawn
  EXPECT_EQ(compositor_test::pixel(image, 5, 5), 0xffffffffU);    // the root of the tree is not drawn
}

TEST(OverLayers, PainterLoopsGetTheirRectangles) {
  // Declared before the tree, because the painter stored in the tree writes to it by reference.
  std::vector<std::vector<float>> calls;
  compositor_test::TreeBuilder t;
  t.open(R{0, 0, 100, 100});
  t.leaf(R{30, 40, 20, 10}).rare.make().paint_over =
      PainterFn([&](auto&, auto&, float x, float y, float w, float h) { calls.push_back({x, y, w, h}); });
  t.leaf(std::nullopt).rare.make().paint_over = PainterFn([&](auto&, auto&, float, float, float, float) {
    ADD_FAILURE() << "a node without a rectangle is not painted";
  });
  t.close();
  plat::scene::Scene scene;
  EXPECT_TRUE(capas::paint_over_at(scene, t.mounted, t.layout, typesetter(), 20, 30));
  ASSERT_EQ(calls.size(), 1u);
  // The origin (20, 30) is subtracted from the position, 30 − 20 and 40 − 30, and the size is
  // passed on as it is.
  EXPECT_EQ(calls[0], (std::vector<float>{10, 10, 20, 10}));
  EXPECT_FALSE(capas::has_gpu_painter(t.mounted));
}

TEST(OverSwitch, EveryValidValueSwitchesItOn) {
  struct Case {
    const char* value;
    bool on;
  };
  // What counts is whether the variable is set to valid UTF-8, not what it says: even "0" and the
  // empty string switch it on. The last two values are not valid, a stray byte pair and a two-byte
  // sequence cut short, and count as off.
  for (const Case c : {Case{nullptr, false}, Case{"", true}, Case{"0", true}, Case{"1", true}, Case{"sí", true},
                       Case{"\xff\xfe", false}, Case{"a\xc3", false}})
    EXPECT_EQ(capas::debug_over_value(c.value), c.on) << (c.value ? c.value : "(unset)");
}

TEST(OverSwitch, DebugRectForm) {
  EXPECT_EQ(capas::debug_rect(std::nullopt), "None");
  // Whole numbers keep a ".0", and 0.1f prints as the shortest text that reads back to the same
  // float, not with its extra digits.
  EXPECT_EQ(capas::debug_rect(R{100, 50.5f, 200, 0.1f}), "Some(Rect { x: 100.0, y: 50.5, w: 200.0, h: 0.1 })");
}

}  // namespace
