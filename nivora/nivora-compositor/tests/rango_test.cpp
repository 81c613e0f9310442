// The range painter: golden dumps of the recorded commands per fixture, and
// direct checks of the parameters the painter chooses.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "nivora_compositor/render/rango.hpp"
#include "nivora_text/typesetter.hpp"
#include "plat/scene/replay.hpp"
#include "support.hpp"

namespace {

using nivora_compositor::render::montaje::MountedNode;
using nivora_compositor::render::rango::LayerFigures;
using nivora_compositor::render::rango::paint_range;
using nivora_compositor::view::Color;
using nivora_compositor::view::ImageFit;
using plat::geom::Affine;
using plat::scene::Scene;
using R = nivora_layout::Rect;

// The components are values a float holds exactly, since fill_colours() results are compared with
// == and not within a tolerance.
constexpr Color kRed{1, 0, 0, 1};
constexpr Color kGreen{0, 1, 0, 1};
constexpr Color kBlue{0, 0, 1, 1};
constexpr Color kGrey{0.5f, 0.5f, 0.5f, 1};

// A test builds the tree, calls paint() and reads the recorded commands back through dump(),
// balance() or fill_colours(). paint() does not reset the scene, so a second call adds to the
// first unless the test calls scene.reset() in between.
class Paint : public ::testing::Test {
 protected:
  // The three faces held in the program only: the same glyphs on every machine.
  nivora_text::Typesetter typesetter{std::make_shared<plat::fonts::InstalledFonts>()};
  compositor_test::TreeBuilder tree;
  Scene scene;

  // The range is half-open: start is painted, end is not. hover and drop are node indices, and an
  // empty optional means no such node, since index 0 is a real one.
  void paint(std::size_t start, std::size_t end, std::optional<std::size_t> hover = {},
             std::optional<std::size_t> drop = {}, Affine transform = {}, LayerFigures* figures = nullptr) {
    paint_range(scene, tree.mounted, tree.layout, typesetter, hover, drop, start, end, transform, figures);
  }
  void paint_all() { paint(0, tree.size()); }
  std::string dump() const { return compositor_test::dump(scene); }

  // Layer opens minus closes, and the deepest nesting seen.
  std::pair<int, int> balance() const {
    // depth ends at 0 when as many layers close as open; a positive rest means one was left open.
    // For two nested layers depth runs 1, 2, 1, 0 and the result is {0, 2}.
    int depth = 0, deepest = 0;
    (void)plat::scene::replay(scene.encoding(), [&](const plat::scene::Command& c) {
      if (std::holds_alternative<plat::scene::BeginLayerCommand>(c)) deepest = std::max(deepest, ++depth);
      if (std::holds_alternative<plat::scene::EndLayerCommand>(c)) --depth;
    });
    return {depth, deepest};
  }
  // Colours of the solid fills, in order.
  std::vector<Color> fill_colours() const {
    std::vector<Color> out;
    (void)plat::scene::replay(scene.encoding(), [&](const plat::scene::Command& c) {
      // The filter looks at the paint and not at the geometry: gradients and images drop out,
      // while a glyph run in a solid colour would be listed with the shapes.
      if (const auto* d = std::get_if<plat::scene::DrawCommand>(&c))
        if (const auto* colour = std::get_if<Color>(&d->paint)) out.push_back(*colour);
    });
    return out;
  }
};

// Blend, alpha, mask and clip sit on one node and each opens a layer, which gives the expected
// depth of 4.
TEST_F(Paint, LayersOpenInOrderAndCloseInReverseAtTheSubtreeEnd) {
  tree.open(R{0, 0, 200, 100}).background = kGrey;
  MountedNode& n = tree.open(R{10, 10, 100, 50});
  auto& rare = n.rare.make();
  rare.blend = plat::scene::BlendMode{plat::scene::Mix::Multiply, plat::scene::Compose::SrcOver};
  n.alpha = 1.0f;  // a present alpha of 1 still opens its layer
  rare.mask = compositor_test::solid_image(2, 2, 255, 255, 255);
  n.clip = true;
  n.background = kRed;
  tree.leaf(R{20, 20, 10, 10}).background = kGreen;
  tree.close();
  // This sibling follows the subtree, so its fill has to come after the closes. Without it the
  // golden could not tell closing at the subtree end from closing at the end of the range.
  tree.leaf(R{150, 10, 20, 20}).background = kBlue;
  tree.close();
  paint_all();
  EXPECT_EQ(balance(), (std::pair{0, 4}));
  compositor_test::expect_golden("layer_order", dump());
}

TEST_F(Paint, RangeEndingInsideOpenLayersClosesThem) {
  tree.open(R{0, 0, 100, 100}).alpha = 0.5f;
  tree.node(0).clip = true;
  tree.open(R{0, 0, 50, 50}).rare.make().mask = compositor_test::solid_image(1, 1, 255, 255, 255);
  tree.leaf(R{0, 0, 10, 10}).background = kRed;
  tree.leaf(R{10, 0, 10, 10}).background = kGreen;
  tree.close();
  tree.close();
  // Both subtrees end at 4, so a range stopping at 3 never reaches the index where their layers
  // would normally close. Node 3, the green leaf, stays unpainted.
  paint(0, 3);  // stops inside both subtrees
  // Alpha, clip and mask are three settings yet reach depth 4, so the mask takes up two levels
  // here.
  EXPECT_EQ(balance(), (std::pair{0, 4}));
  compositor_test::expect_golden("range_ends_inside_layers", dump());
}

TEST_F(Paint, TransformsNestAndRestore) {
  tree.open(R{0, 0, 300, 200});
  MountedNode& rotated = tree.open(R{10, 10, 100, 50});
  rotated.rare.make().transform = Affine::rotate(std::numbers::pi / 2);
  rotated.background = kRed;
  MountedNode& shifted = tree.leaf(R{20, 20, 40, 20});
  // The shift is given as fractions rather than pixels and applies under the parent's rotation, so
  // the order in which the two are combined matters.
  shifted.rare.make().translate_fraction = std::pair{0.5, 0.0};
  shifted.background = kGreen;
  tree.close();
  tree.leaf(R{200, 0, 10, 10}).background = kBlue;  // back to the identity
  tree.close();
  paint_all();
  compositor_test::expect_golden("transforms", dump());
}

TEST_F(Paint, ClipDepthIsCappedAtThree) {
  for (int k = 0; k < 4; ++k) {
    // Each box lies 10 inside the one before: k = 0 spans 0 to 200 and k = 3 spans 30 to 170. All
    // four clip, one more than the cap allows.
    MountedNode& n = tree.open(R{float(k * 10), float(k * 10), float(200 - k * 20), float(200 - k * 20)});
    n.clip = true;
    n.radius = 4;
  }
  MountedNode& image = tree.leaf(R{50, 50, 40, 40});
  image.rare.make().image = compositor_test::solid_image(4, 4, 0, 0, 255);
  image.radius = 6;
  for (int k = 0; k < 4; ++k) tree.close();
  // The image inside the third clip is clipped by its rounded rectangle.
  tree.open(R{0, 0, 10, 10}).clip = true;
  // Two open clips leave one level below the cap of three, which is room for a layer around the
  // image.
  tree.open(R{0, 0, 10, 10}).clip = true;
  tree.leaf(R{0, 0, 8, 8}).rare.make().image = compositor_test::solid_image(4, 4, 0, 0, 255);
  tree.close();
  tree.close();
  LayerFigures figures;
  paint(0, tree.size(), {}, {}, {}, &figures);
  EXPECT_EQ(balance(), (std::pair{0, 3}));
  EXPECT_EQ(figures.deepest, 3u);
  EXPECT_EQ(figures.images_drawn, 2u);
  EXPECT_EQ(figures.nodes_with_image, 2u);
  EXPECT_EQ(figures.nodes, tree.size());
  compositor_test::expect_golden("clip_depth_cap", dump());
}

TEST_F(Paint, StickyAgainstTheNearestClip) {
  // A scrolled viewport: the clip lies at y = 100, the node at y = 60.
  tree.open(R{0, 100, 200, 100}).clip = true;
  // This node does not clip, so the header's nearest clip is its grandparent.
  tree.open(R{0, 40, 200, 400});
  MountedNode& header = tree.leaf(R{0, 60, 200, 20});
  // Against the clip's top edge an offset of 10 asks for y = 110, so a node at 60 has to move down
  // by 50.
  header.rare.make().sticky = nivora_compositor::view::Sticky{10.0f, {}, 5.0f, {}};
  header.background = kRed;
  tree.close();
  tree.close();
  // No clipping ancestor: the viewport is unbounded, a top offset of 10 moves
  // a node at y = 0 down by 10.
  MountedNode& free = tree.leaf(R{300, 0, 50, 20});
  free.rare.make().sticky = nivora_compositor::view::Sticky{10.0f, {}, {}, 7.0f};
  free.background = kBlue;
  paint_all();
  compositor_test::expect_golden("sticky", dump());
}

TEST_F(Paint, BackgroundPrecedence) {
  const Color drop{0.1f, 0.2f, 0.3f, 1}, hover{0.4f, 0.5f, 0.6f, 1}, base{0.7f, 0.8f, 0.9f, 1};
  struct Case {
    const char* name;
    bool has_drop, has_hover, has_base, is_drop, is_hover;
    std::optional<Color> want;
  };
  // The flags read has_drop, has_hover, has_base, is_drop, is_hover. A drop target tries the drop
  // colour, then the hover colour, then the base, so the second row gets the hover colour although
  // the node is not hovered. A hovered node tries hover, then base; an idle one takes the base
  // alone.
  const Case cases[] = {
      {"drop target, all colours", true, true, true, true, false, drop},
      {"drop target without drop fill", false, true, true, true, false, hover},
      {"drop target with base only", false, false, true, true, false, base},
      {"hovered", true, true, true, false, true, hover},
      {"hovered without hover colour", true, false, true, false, true, base},
      {"idle ignores hover and drop", true, true, true, false, false, base},
      {"idle without base", true, true, false, false, false, std::nullopt},
  };
  for (const Case& c : cases) {
    compositor_test::TreeBuilder t;
    MountedNode& n = t.leaf(R{0, 0, 10, 10});
    if (c.has_drop) n.rare.make().drop_hover_fill = drop;
    if (c.has_hover) n.hover_background = hover;
    if (c.has_base) n.background = base;
    Scene s;
    Affine xf;
    paint_range(s, t.mounted, t.layout, typesetter, c.is_hover ? std::optional<std::size_t>(0) : std::nullopt,
                c.is_drop ? std::optional<std::size_t>(0) : std::nullopt, 0, 1, xf);
    // fill_colours() replays the fixture's scene, so the local one is moved there, which also
    // replaces the commands of the previous row.
    scene = std::move(s);
    const auto fills = fill_colours();
    if (c.want) {
      ASSERT_EQ(fills.size(), 1u) << c.name;
      EXPECT_EQ(fills[0], *c.want) << c.name;
    } else {
      EXPECT_TRUE(fills.empty()) << c.name;
    }
  }
}

TEST_F(Paint, GradientWhenIdleBackgroundWhileHovered) {
  plat::scene::Gradient g{plat::scene::LinearGradient{{0, 0}, {1, 0}}, plat::scene::Extend::Pad,
                          {{0, kRed, {}}, {1, kBlue, {}}}};
  MountedNode& both = tree.leaf(R{10, 20, 100, 50});
  both.rare.make().background_gradient = g;
  both.background = kGreen;
  MountedNode& gradient_only = tree.leaf(R{10, 80, 100, 50});
  gradient_only.rare.make().background_gradient = g;
  // The three calls add to one scene, so a single golden holds their output in this order.
  paint(0, 2);                      // idle: two gradients
  paint(0, 2, std::size_t{0});      // node 0 hovered: its background
  paint(0, 2, std::size_t{1});      // node 1 hovered without colours: the gradient stays
  compositor_test::expect_golden("background_gradient", dump());
}

TEST_F(Paint, BorderIsStrokedInsideTheBox) {
  MountedNode& n = tree.leaf(R{0, 0, 100, 40});
  n.radius = 8;
  // A stroke runs half its width to either side of its path, so width 2 stays inside the box when
  // the path is inset by 1, and width 4 when it is inset by 2.
  n.rare.make().border = nivora_compositor::view::Border{kRed, 2};
  MountedNode& corners = tree.leaf(R{0, 50, 100, 40});
  corners.rare.make().border = nivora_compositor::view::Border{kBlue, 4};
  // Four different radii make a mix-up of corners visible. The second make() has to hand back the
  // record that already holds the border.
  corners.rare.make().corner_radii = std::array<double, 4>{0, 10, 20, 30};
  // Transparent, zero-width or zero-sized borders draw nothing.
  tree.leaf(R{0, 100, 10, 10}).rare.make().border = nivora_compositor::view::Border{kRed.with_alpha(0), 2};
  tree.leaf(R{0, 100, 10, 10}).rare.make().border = nivora_compositor::view::Border{kRed, 0};
  tree.leaf(R{0, 100, 0, 10}).rare.make().border = nivora_compositor::view::Border{kRed, 2};
  paint_all();
  compositor_test::expect_golden("border_inset", dump());
}

TEST_F(Paint, ImageFits) {
  // A 2:1 image in a square box sets the fits apart: containing it scales by 0.5 to 100 × 50,
  // covering keeps 200 × 100 and overflows sideways, filling halves x and leaves y alone.
  const auto image = compositor_test::solid_image(200, 100, 10, 20, 30);
  const std::optional<ImageFit> fits[] = {std::nullopt, ImageFit::Contain, ImageFit::Cover, ImageFit::Fill,
                                          ImageFit::None};
  for (const auto& fit : fits) {
    MountedNode& n = tree.leaf(R{0, 0, 100, 100});
    n.rare.make().image = image;
    n.rare.make().image_fit = fit;
  }
  // A 0 × 0 image and a node without area draw nothing but count for the probe.
  tree.leaf(R{0, 0, 100, 100}).rare.make().image = plat::scene::ImageBrush{};
  tree.leaf(R{0, 0, 0, 100}).rare.make().image = image;
  LayerFigures figures;
  paint(0, tree.size(), {}, {}, {}, &figures);
  EXPECT_EQ(figures.images_drawn, 5u);
  // Two more than were drawn: an image counts here by being present on the node, even when its
  // size or the node's is 0.
  EXPECT_EQ(figures.nodes_with_image, 7u);
  compositor_test::expect_golden("image_fits", dump());
}

TEST_F(Paint, ShadowsAndEffectShadowsInReverseOrder) {
  using nivora_compositor::view::BoxShadow;
  MountedNode& n = tree.leaf(R{20, 30, 100, 50});
  n.radius = 6;
  auto& rare = n.rare.make();
  rare.shadow = BoxShadow{kGrey, 4, 2, 3, 1};
  // The two shadows differ in colour, which lets the golden show that the blue one, last in the
  // list, is recorded before the red one.
  rare.effects = {BoxShadow{kRed, 1, 0, 0, 0}, nivora_compositor::view::BlurEffect{3}, BoxShadow{kBlue, 2, 1, 1, -10}};
  rare.corner_radii = std::array<double, 4>{30, 30, 30, 30};  // plays no part in shadows
  tree.leaf(R{0, 0, 10, 10}).rare.make().shadow = BoxShadow{kRed.with_alpha(0), 4, 0, 0, 0};
  tree.leaf(R{0, 0, 10, 10}).rare.make().shadow = BoxShadow{kRed, std::numeric_limits<double>::quiet_NaN(), 0, 0, 0};
  paint_all();
  compositor_test::expect_golden("shadows", dump());
}

TEST_F(Paint, OverLayerRootsAreSkippedUnlessFirst) {
  tree.open(R{0, 0, 100, 100}).background = kGrey;
  MountedNode& over = tree.open(R{10, 10, 50, 50});
  over.over_layer = true;
  over.background = kRed;
  tree.leaf(R{10, 10, 5, 5}).background = kGreen;
  tree.close();
  tree.leaf(R{70, 70, 5, 5}).background = kBlue;
  tree.close();
  paint_all();
  EXPECT_EQ(fill_colours(), (std::vector<Color>{kGrey, kBlue}));
  scene.reset();
  // Nodes 1 and 2 form the over-layer subtree, so this is the range [1, 3). Starting at its root
  // paints it, while the full range above jumps past the root together with its green child.
  paint(1, tree.node(1).subtree_end);
  EXPECT_EQ(fill_colours(), (std::vector<Color>{kRed, kGreen}));
}

TEST_F(Paint, PainterInsideAnOverLayerMovesWithTheLayer) {
  MountedNode& over = tree.open(R{100, 50, 200, 80});
  over.over_layer = true;
  over.background = kGrey;
  MountedNode& painted = tree.leaf(R{110, 60, 20, 20});
  // The callback receives the node's rectangle and no transform, so the painter has to apply any
  // shift of the layer around it.
  painted.painter = nivora_compositor::view::PainterFn([](Scene& s, nivora_text::Typesetter&, float x, float y, float w, float h) {
    s.fill(plat::scene::FillRule::NonZero, Affine::identity(), kRed, std::nullopt, plat::geom::Rect{x, y, x + w, y + h});
  });
  tree.close();
  // The over-layer painter paints the layer with its origin at (92, 42).
  paint(0, tree.size(), {}, {}, Affine::translate(-92, -42));
  compositor_test::expect_golden("painter_in_over_layer", dump());
  // Under the identity the painter draws straight into the scene.
  scene.reset();
  paint(1, 2);
  EXPECT_EQ(dump(), "fill xf=id rgba(1,0,0,1) path=M110,60 L130,60 L130,80 L110,80 Z\n");
}

TEST_F(Paint, MissingOrNonFiniteRectanglesOpenNothing) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  MountedNode& no_rect = tree.open(std::nullopt);
  no_rect.clip = true;
  no_rect.alpha = 0.5f;
  no_rect.background = kRed;
  tree.leaf(R{0, 0, 10, 10}).background = kGreen;
  tree.close();
  MountedNode& nan = tree.open(R{kNaN, 0, 10, 10});
  nan.clip = true;
  nan.rare.make().transform = Affine::scale(2);
  nan.background = kRed;
  tree.leaf(R{0, 20, 10, 10}).background = kBlue;
  tree.close();
  paint_all();
  EXPECT_EQ(balance(), (std::pair{0, 0}));
  // The children are still painted: a bad rectangle costs the node its own fill and layers but not
  // its subtree.
  EXPECT_EQ(fill_colours(), (std::vector<Color>{kGreen, kBlue}));
}

TEST_F(Paint, UnusableTransformsSkipTheSubtree) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  // Scale 0 cannot be inverted, the second matrix holds a NaN, and the third has finite
  // coefficients whose product, 1e10 times 1e308, exceeds the range of a double.
  const Affine bad[] = {Affine::scale(0), Affine{kNaN, 0, 0, 1, 0, 0}, Affine::translate(1e308, 0) * Affine::scale(1e10)};
  for (const Affine& m : bad) {
    compositor_test::TreeBuilder t;
    MountedNode& n = t.open(R{0, 0, 10, 10});
    n.rare.make().transform = m;
    n.alpha = 0.5f;
    n.background = kRed;
    t.leaf(R{0, 0, 5, 5}).background = kRed;
    t.close();
    // A sibling after the skipped subtree is still painted, so the painter has to go on at the
    // subtree end and not give up the range.
    t.leaf(R{20, 0, 5, 5}).background = kGreen;
    Scene s;
    Affine xf;
    paint_range(s, t.mounted, t.layout, typesetter, {}, {}, 0, t.size(), xf);
    // The dump holds no layer either, so alpha 0.5 must not open one for a node whose transform is
    // refused.
    EXPECT_EQ(compositor_test::dump(s), "fill xf=id rgba(0,1,0,1) path=M20,0 L25,0 L25,5 L20,5 L20,0 Z\n");
  }
  // An infinite sticky offset would move the node to infinity.
  compositor_test::TreeBuilder t;
  t.leaf(R{0, 0, 10, 10}).rare.make().sticky = nivora_compositor::view::Sticky{std::numeric_limits<float>::infinity(), {}, {}, {}};
  t.node(0).background = kRed;
  Scene s;
  Affine xf;
  paint_range(s, t.mounted, t.layout, typesetter, {}, {}, 0, 1, xf);
  EXPECT_TRUE(s.is_empty());
}

TEST_F(Paint, SvgClipThatDoesNotParseLeavesTheSubtreeUnclipped) {
  MountedNode& n = tree.open(R{0, 0, 50, 50});
  n.clip = true;
  // The last L has an x but no y, so the path breaks off in the middle of a point.
  n.rare.make().clip_svg_path = nivora_compositor::view::ClipSvgPath{0, "M 0 0 L 10"};
  tree.leaf(R{0, 0, 100, 100}).background = kRed;
  tree.close();
  MountedNode& empty = tree.open(R{0, 0, 50, 50});
  empty.clip = true;
  empty.rare.make().clip_polygon = nivora_compositor::view::ClipPolygon{1, {}};
  tree.leaf(R{0, 0, 100, 100}).background = kBlue;
  tree.close();
  paint_all();
  compositor_test::expect_golden("clip_shapes_bad", dump());
}

TEST_F(Paint, TextPlacement) {
  using nivora_compositor::view::TextAlign;
  using nivora_compositor::view::TextSpec;
  tree.leaf(R{0, 0, 200, 40}).text = TextSpec::aligned("Hola", 16, kRed, TextAlign::Center);
  tree.leaf(R{0, 50, 200, 40}).text = TextSpec::aligned("Hola", 16, kRed, TextAlign::Start);
  TextSpec runs = TextSpec::aligned("Hola", 16, kRed, TextAlign::Center);
  runs.runs = std::vector<nivora_compositor::view::TextRun>{{{0, 2}, {0, 0, 1, 1}}};
  tree.leaf(R{0, 100, 200, 40}).text = runs;
  // Only the height is used. The arguments have to match the layout the painter makes for this
  // text, or the expected offset below drifts.
  const float line = typesetter.layout_clamped("Hola", 16, 201.0f, TextAlign::Center, 1.2f, false, std::nullopt, 400,
                                               std::nullopt, false, false, false, 0, 0, false, "", "", 100)
                         .height;
  paint_all();
  const std::string text = dump();
  compositor_test::expect_golden("text", text);
  // Centred in a 40 px node: (40 − height) / 2 lower; start: at the top.
  std::vector<double> ys;
  (void)plat::scene::replay(scene.encoding(), [&](const plat::scene::Command& c) {
    if (const auto* d = std::get_if<plat::scene::DrawCommand>(&c))
      if (std::holds_alternative<const plat::scene::GlyphRunResource*>(d->geometry)) ys.push_back(d->transform.f);
  });
  ASSERT_GE(ys.size(), 3u);
  // The first node starts at y = 0 and the second at y = 50. Both baselines sit equally deep in
  // their line, so that part cancels and the centring offset minus 50 remains: a 20 px line would
  // give 10 − 50 = −40.
  EXPECT_NEAR(ys[0] - ys[1], (40 - line) / 2 - 50, 1e-3);
}

TEST_F(Paint, EmptyRangeDrawsNothing) {
  tree.leaf(R{0, 0, 10, 10}).background = kRed;
  // Starting from 9 makes the final 0 proof that the painter writes the figures even when it has
  // nothing to paint.
  LayerFigures figures{9, 9, 9, 9};
  paint(1, 1, {}, {}, {}, &figures);
  // A start past the end is taken as an empty range and not as a fault.
  paint(1, 0, {}, {}, {}, &figures);
  EXPECT_TRUE(scene.is_empty());
  EXPECT_EQ(figures.nodes, 0u);
}

TEST_F(Paint, IndexPastTheNodeListIsAProgramFault) {
  tree.leaf(R{0, 0, 10, 10}).background = kRed;
  EXPECT_DEATH(paint(0, 2), "range index within the mounted nodes");
  // An empty range does not excuse a bad start: with one node, 1 is accepted, as
  // EmptyRangeDrawsNothing shows, and 2 aborts. The text is matched against the death message, so
  // rewording that message fails the test.
  EXPECT_DEATH(paint(2, 2), "range start within the mounted nodes");
}

TEST_F(Paint, MaskedSubtreeClosesWithItsMask) {
  using nivora_compositor::view::MaskPlacement;
  MountedNode& n = tree.open(R{10, 10, 60, 60});
  n.rare.make().mask = compositor_test::solid_image(4, 4, 255, 255, 255);
  MaskPlacement p;
  p.alpha_mode = true;
  p.size = nivora_compositor::view::MaskSize{1, 30, 1, 30};
  p.repeat_x = true;
  // Neighbouring floats near 1e30 lie much further apart than 30, so adding 30 to this value
  // changes nothing. Code that steps from tile to tile could not advance from such an offset.
  p.position_x = nivora_compositor::view::MaskLength{1, 1e30f};
  n.rare.make().mask_placement = p;
  n.rare.make().transform = Affine::translate(5, 0);
  tree.leaf(R{10, 10, 60, 60}).background = kRed;
  tree.close();
  paint_all();
  compositor_test::expect_golden("mask_subtree", dump());
}

}  // namespace
