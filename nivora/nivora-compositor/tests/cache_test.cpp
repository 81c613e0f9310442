// The repaint cache: hit and miss counters over scripted frames, what keeps
// and what drops a recording, the boundary hash (every painted attribute
// counts, hover colours do not), and cached painting rasterised against
// direct painting for random trees over several frames.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "nivora_compositor/render/cache.hpp"
#include "nivora_compositor/render/rango.hpp"
#include "nivora_compositor/render/retenido.hpp"
#include "nivora_text/typesetter.hpp"
#include "support.hpp"

namespace {

using nivora_compositor::render::cache::boundary_hash;
using nivora_compositor::render::cache::paint_cached;
using nivora_compositor::render::cache::RepaintCache;
using nivora_compositor::render::cache::same_painted_attributes;
using nivora_compositor::render::montaje::MountedNode;
using nivora_compositor::view::Color;
using plat::geom::Affine;
using R = nivora_layout::Rect;
namespace view = nivora_compositor::view;

// The static is built on first use and then shared by every test here. Cached and direct painting
// get the same instance, so a difference between them cannot come from two font setups.
nivora_text::Typesetter& typesetter() {
  static nivora_text::Typesetter t{std::make_shared<plat::fonts::InstalledFonts>()};
  return t;
}

constexpr Color kGrey{0.5f, 0.5f, 0.5f, 1};
constexpr Color kGreen{0.1f, 0.7f, 0.2f, 1};

// root 0 · panel 1 (boundary key 7, at (x, 20)) with rows 2..5 · footer 6.
struct PanelTree {
  compositor_test::TreeBuilder t;
  // Rows are placed at x + 10, so a new x shifts the panel and its rows together and leaves their
  // offsets to each other alone. The tweak runs after the last close, when nodes 0 to 6 all exist
  // and can be addressed by index.
  explicit PanelTree(float x = 20, std::function<void(compositor_test::TreeBuilder&)> tweak = {}) {
    t.open(R{0, 0, 300, 200});
    MountedNode& panel = t.open(R{x, 20, 120, 160});
    panel.rare.make().repaint_boundary = 7;
    panel.background = kGrey;
    // Row tops fall at 30, 65, 100 and 135. The last row ends at 165, inside the panel, which ends
    // at 180.
    for (int row = 0; row < 4; ++row) {
      MountedNode& n = t.leaf(R{x + 10, 30.0f + 35 * row, 100, 30});
      n.background = kGreen;
      n.radius = 4;
    }
    t.close();
    // Opened after the panel is closed, so node 6 is a child of the root and lies outside the
    // boundary's range 1..6.
    t.leaf(R{0, 185, 300, 15}).background = kGrey;
    t.close();
    if (tweak) tweak(t);
  }
};

// Both totals run over the whole life of a cache, so an expected pair states everything that
// happened up to that point, not what the last frame did.
struct Counters {
  std::uint64_t hits, misses;
  friend bool operator==(const Counters&, const Counters&) = default;
};

// Paints one frame into a fresh scene; what carries over between frames is the cache alone.
// Callers often pass a temporary tree that is gone after the statement, so a later hit has to come
// from equal content, not from the same node objects.
plat::scene::Scene frame(RepaintCache& cache, const compositor_test::TreeBuilder& t,
                         std::optional<std::size_t> hover = std::nullopt) {
  plat::scene::Scene scene;
  paint_cached(scene, t.mounted, t.layout, typesetter(), hover, {}, cache);
  return scene;
}

Counters counters(const RepaintCache& c) { return {c.hits(), c.misses()}; }

// With no boundary there is nothing to look up: the cached path must emit the same scene as one
// paint_range over nodes 0..2, and neither counter may move.
TEST(RepaintCache, WithoutBoundariesItIsOneRangeOverAllNodes) {
  compositor_test::TreeBuilder t;
  t.open(R{0, 0, 100, 100}).background = kGrey;
  t.leaf(R{10, 10, 20, 20}).background = kGreen;
  t.close();
  RepaintCache cache;
  plat::scene::Scene direct;
  Affine xf;
  nivora_compositor::render::rango::paint_range(direct, t.mounted, t.layout, typesetter(), {}, {}, 0, 2, xf);
  EXPECT_EQ(compositor_test::dump(frame(cache, t)), compositor_test::dump(direct));
  EXPECT_EQ(counters(cache), (Counters{0, 0}));
}

// One cache lives through the whole script, so every step depends on the recordings and totals
// left by the steps before it. Inserting or reordering a frame shifts all later expectations.
TEST(RepaintCache, ScriptedFrames) {
  RepaintCache cache;
  frame(cache, PanelTree().t);
  // Key 7 is unknown in the first frame: one miss, which also stores the recording that the next
  // frame hits.
  EXPECT_EQ(counters(cache), (Counters{0, 1}));
  frame(cache, PanelTree().t);
  EXPECT_EQ(counters(cache), (Counters{1, 1}));
  // Moved as a whole (its parent's padding changed): still a hit.
  frame(cache, PanelTree(60).t);
  // The panel went from x = 20 to x = 60, but the hash takes positions relative to the panel's
  // corner: a row is at 30 − 20 = 10 before and 70 − 60 = 10 after.
  EXPECT_EQ(counters(cache), (Counters{2, 1}));
  // Only a hover colour changed: hit.
  frame(cache, PanelTree(60, [](auto& t) { t.node(3).hover_background = Color{1, 0, 0, 1}; }).t);
  EXPECT_EQ(counters(cache), (Counters{3, 1}));
  // A child's background changed: miss and re-record.
  frame(cache, PanelTree(60, [](auto& t) { t.node(3).background = Color{1, 0, 0, 1}; }).t);
  EXPECT_EQ(counters(cache), (Counters{3, 2}));
  // Pointer over a row: painted directly, the recording is dropped.
  frame(cache, PanelTree(60).t, 3);
  // Hovered node 3 is a row inside the panel. Neither total moves, so the panel was painted
  // without a lookup rather than counted as a miss.
  EXPECT_EQ(counters(cache), (Counters{3, 2}));
  // This is the check that proves the drop. The miss after it would happen anyway, because the
  // last recording held the red row and the next tree has a green one.
  EXPECT_FALSE(cache.contains(7));
  frame(cache, PanelTree(60).t);
  EXPECT_EQ(counters(cache), (Counters{3, 3}));
  // Not reached in a frame (the key is gone): dropped.
  frame(cache, PanelTree(60, [](auto& t) { t.node(1).rare.make().repaint_boundary.reset(); }).t);
  EXPECT_EQ(cache.size(), 0u);
  cache.clear();
  // Clearing removes recordings but leaves the totals as they were. The pair also shows that the
  // frame without the key counted nothing.
  EXPECT_EQ(counters(cache), (Counters{3, 3}));
}

// The first three cases change the root, an ancestor of the panel, and the other three change the
// panel or one of its rows. Either way the panel must be painted without touching the cache.
TEST(RepaintCache, BoundariesThatAreNeverCached) {
  struct Case {
    const char* name;
    std::function<void(compositor_test::TreeBuilder&)> tweak;
  };
  const Case cases[] = {
      {"under alpha", [](auto& t) { t.node(0).alpha = 0.5f; }},
      {"under a clip", [](auto& t) { t.node(0).clip = true; }},
      {"under a transform", [](auto& t) { t.node(0).rare.make().transform = Affine::translate(1, 0); }},
      {"custom painter inside",
       [](auto& t) { t.node(4).painter = view::PainterFn([](auto&, auto&, float, float, float, float) {}); }},
      {"animated child", [](auto& t) { t.node(2).rare.make().anim = view::AnimSpec{}; }},
      {"ripple", [](auto& t) { t.node(1).rare.make().ripple = view::RippleSpec{}; }},
  };
  for (const Case& c : cases) {
    RepaintCache cache;
    // Three equal frames would give (2, 1) for a panel that can be cached, so (0, 0) shows that no
    // lookup was made in any of them.
    for (int f = 0; f < 3; ++f) frame(cache, PanelTree(20, c.tweak).t);
    EXPECT_EQ(counters(cache), (Counters{0, 0})) << c.name;
    EXPECT_EQ(cache.size(), 0u) << c.name;
  }
}

// Here alpha and transform sit on the boundary node itself, not on an ancestor as in the previous
// test. They belong to the recording, so the second equal frame is a hit.
TEST(RepaintCache, OwnLayeringAttributesAreRecorded) {
  RepaintCache cache;
  const auto tweak = [](auto& t) {
    t.node(1).alpha = 0.5f;
    t.node(1).rare.make().transform = Affine::translate(3, 4);
  };
  frame(cache, PanelTree(20, tweak).t);
  frame(cache, PanelTree(20, tweak).t);
  EXPECT_EQ(counters(cache), (Counters{1, 1}));
}

TEST(RepaintCache, OverLayersStayOutOfTheMainScene) {
  // The row after the panel is an over layer; so is a second boundary.
  const auto tweak = [](compositor_test::TreeBuilder& t) {
    t.node(6).over_layer = true;
    // Node 6 carries a key of its own, so a lookup for it would show up as an entry under 8 and as
    // a second miss.
    t.node(6).rare.make().repaint_boundary = 8;
  };
  const PanelTree p(20, tweak);
  plat::scene::Scene direct;
  Affine xf;
  // The end index is one past the last node: 7 covers nodes 0 to 6, the over layer included, and
  // the direct painter has to leave that one out by itself.
  nivora_compositor::render::rango::paint_range(direct, p.t.mounted, p.t.layout, typesetter(), {}, {}, 0, 7, xf);
  RepaintCache cache;
  const auto got = compositor_test::render_over_white(frame(cache, p.t), 300, 200);
  // Pixels are compared here rather than dumps, so the two scenes may be put together differently
  // as long as they draw the same.
  EXPECT_EQ(got.pixels, compositor_test::render_over_white(direct, 300, 200).pixels);
  EXPECT_FALSE(cache.contains(8));
  EXPECT_EQ(counters(cache), (Counters{0, 1}));
}

// Panel and footer have different content, so under one key neither finds a recording it can use:
// 2 boundaries × 3 frames = 6 misses. Keys have to be unique within a tree for the cache to help.
TEST(RepaintCache, TwoBoundariesWithOneKeyMissEveryFrame) {
  const auto tweak = [](compositor_test::TreeBuilder& t) {
    // The footer becomes a second boundary under the same key.
    t.node(6).rare.make().repaint_boundary = 7;
  };
  RepaintCache cache;
  for (int f = 0; f < 3; ++f) frame(cache, PanelTree(20, tweak).t);
  EXPECT_EQ(counters(cache), (Counters{0, 6}));
}

// Node 3 lies inside the panel. The outer boundary decides for the whole range, so key 9 causes no
// lookup and gets no entry: one miss and one hit in all, both for key 7.
TEST(RepaintCache, NestedBoundaryIsPartOfTheOuterRecording) {
  const auto tweak = [](compositor_test::TreeBuilder& t) { t.node(3).rare.make().repaint_boundary = 9; };
  RepaintCache cache;
  frame(cache, PanelTree(20, tweak).t);
  frame(cache, PanelTree(20, tweak).t);
  EXPECT_EQ(counters(cache), (Counters{1, 1}));
  EXPECT_TRUE(cache.contains(7));
  EXPECT_FALSE(cache.contains(9));
}

// Every attribute the painter reads changes the hash; hover colours do not.
// The re-mount's comparison of two nodes agrees: a changed attribute is
// never taken for an unchanged one (the subtree shape is not its business).
TEST(BoundaryHash, EveryPaintedAttributeCounts) {
  // Node 2 gets its text before the change is applied, because many changes write through n.text
  // and need a text to be there. The base panel goes through the same steps, so the change is the
  // one difference.
  const auto panel_with = [](const std::function<void(MountedNode&)>& change) {
    PanelTree p;
    p.t.node(2).text = view::TextSpec::aligned("fila", 12, Color::kBlack, view::TextAlign::Start);
    change(p.t.node(2));
    return p;
  };
  const PanelTree base_panel = panel_with([](MountedNode&) {});
  // Returns the hash of the changed panel and, on the way, checks it against the node comparison.
  // Every case in the tables below therefore tests both functions.
  const auto hash_of = [&](const std::function<void(MountedNode&)>& change) {
    const PanelTree p = panel_with(change);
    const bool same = same_painted_attributes(base_panel.t.mounted.nodes[2], p.t.mounted.nodes[2]);
    // The range 1..6 is half-open and covers the panel and its four rows. The origin (20, 20) is
    // the panel's own corner.
    const std::uint64_t hash = boundary_hash(p.t.mounted.nodes, p.t.mounted.nodes.size(), p.t.layout, 1, 6, 20, 20);
    const std::uint64_t base_hash =
        boundary_hash(base_panel.t.mounted.nodes, base_panel.t.mounted.nodes.size(), base_panel.t.layout, 1, 6, 20, 20);
    // same_painted_attributes does not look at where a subtree ends, so a node that differs in
    // that alone may count as the same while the hash differs. That one case is exempted below.
    const bool shape_changed = p.t.mounted.nodes[2].subtree_end != base_panel.t.mounted.nodes[2].subtree_end;
    // An implication in one direction: nodes taken for the same must hash the same. Nodes taken
    // for different may still hash alike, which costs a repaint but shows no stale picture.
    EXPECT_TRUE(!same || hash == base_hash || shape_changed) << "taken for unchanged, hash differs";
    return hash;
  };
  // Two separately built panels must agree, which fails if addresses or other per-object values
  // get into the hash.
  const std::uint64_t base = hash_of([](MountedNode&) {});
  EXPECT_EQ(base, hash_of([](MountedNode&) {}));  // deterministic, fixed seed
  EXPECT_TRUE(same_painted_attributes(base_panel.t.mounted.nodes[2], panel_with([](MountedNode&) {}).t.mounted.nodes[2]));

  struct Case {
    const char* name;
    std::function<void(MountedNode&)> change;
  };
  // Each change is made to node 2, a row, so the hash has to reach down into the subtree. Several
  // cases set a default-constructed value, such as a transform origin or a gradient: having the
  // attribute at all must count, not just its numbers. A new painted attribute needs a row here.
  const Case changed[] = {
      {"background", [](auto& n) { n.background = Color{0, 0, 0, 1}; }},
      {"radius -0", [](auto& n) { n.radius = -0.0; }},  // 0.0 and −0.0 differ by bits
      {"radius", [](auto& n) { n.radius = 5; }},
      {"alpha", [](auto& n) { n.alpha = 1.0f; }},
      {"over layer", [](auto& n) { n.over_layer = true; }},
      {"blend", [](auto& n) { n.rare.make().blend = view::BlendMode{plat::scene::Mix::Multiply, plat::scene::Compose::SrcOver}; }},
      {"sticky", [](auto& n) {
         view::Sticky sticky;
         // One side is enough; the others keep their defaults.
         sticky.top = 1.0f;
         n.rare.make().sticky = sticky;
       }},
      {"clip inset", [](auto& n) { n.rare.make().clip_inset = view::Insets{1, 0, 0, 0}; }},
      {"clip box inset", [](auto& n) { n.rare.make().clip_box_inset = view::Insets{1, 0, 0, 0}; }},
      {"clip ellipse", [](auto& n) { n.rare.make().clip_ellipse = view::ClipEllipse{}; }},
      {"clip polygon", [](auto& n) { n.rare.make().clip_polygon = view::ClipPolygon{0, {{1, 0, 0, 0}}}; }},
      {"clip svg path", [](auto& n) { n.rare.make().clip_svg_path = view::ClipSvgPath{0, "M0 0 L1 1 Z"}; }},
      {"transform origin", [](auto& n) { n.rare.make().transform_origin = view::TransformOrigin{}; }},
      {"effect", [](auto& n) { n.rare.make().effects.push_back(view::BlurEffect{2}); }},
      {"effect shadow", [](auto& n) { n.rare.make().effects.push_back(view::BoxShadow{}); }},
      {"mask", [](auto& n) { n.rare.make().mask = compositor_test::solid_image(2, 2, 0, 0, 0); }},
      {"mask placement", [](auto& n) { n.rare.make().mask_placement = view::MaskPlacement{}; }},
      {"text family", [](auto& n) { n.text->family = "Liberation Mono"; }},
      {"text spans", [](auto& n) {
         view::TextSpan span;
         span.range = {0, 2};
         n.text->spans = std::vector{span};
       }},
      {"text runs", [](auto& n) { n.text->runs = std::vector<view::TextRun>{{{0, 2}, {}}}; }},
      {"line limit", [](auto& n) { n.text->max_lines = 1; }},
      {"ellipsis", [](auto& n) { n.text->ellipsis = true; }},
      {"underline", [](auto& n) { n.text->underline = true; }},
      {"nowrap", [](auto& n) { n.text->nowrap = true; }},
      {"letter spacing", [](auto& n) { n.text->letter_spacing = 1; }},
      {"font features", [](auto& n) { n.text->font_features = "tnum"; }},
      {"bidi levels", [](auto& n) { n.text->bidi_levels = {1, std::string(4, '\1')}; }},
      {"text", [](auto& n) { n.text->text = "filo"; }},
      {"size", [](auto& n) { n.text->size = 13; }},
      {"image", [](auto& n) { n.rare.make().image = compositor_test::solid_image(2, 2, 0, 0, 0); }},
      {"image fit", [](auto& n) { n.rare.make().image_fit = view::ImageFit::Cover; }},
      {"border", [](auto& n) { n.rare.make().border = view::Border{Color::kBlack, 1}; }},
      {"shadow", [](auto& n) { n.rare.make().shadow = view::BoxShadow{}; }},
      {"gradient", [](auto& n) { n.rare.make().background_gradient = view::Gradient{}; }},
      {"subtree shape", [](auto& n) { n.subtree_end = 4; }},
  };
  // Every change is compared with the same base and not with the other changes, so a failure
  // points at one attribute by name.
  for (const Case& c : changed) EXPECT_NE(base, hash_of(c.change)) << c.name;

  // These may stay out of the hash. For hover colours that works because a panel under the pointer
  // is painted directly, so a recording never has to show them.
  const Case unchanged[] = {
      {"hover colour", [](auto& n) { n.hover_background = Color{1, 0, 0, 1}; }},
      {"drop-hover colour", [](auto& n) { n.rare.make().drop_hover_fill = Color{1, 0, 0, 1}; }},
      {"focus id", [](auto& n) { n.rare.make().focus_id = 3; }},
  };
  for (const Case& c : unchanged) EXPECT_EQ(base, hash_of(c.change)) << c.name;
  // The node comparison must ignore the same attributes; otherwise a new hover colour would mark a
  // node as changed although its recording is still good.
  for (const Case& c : unchanged)
    EXPECT_TRUE(same_painted_attributes(base_panel.t.mounted.nodes[2], panel_with(c.change).t.mounted.nodes[2]))
        << c.name;
}

TEST(BoundaryHash, RelativeToTheOrigin) {
  // The same panel at two places. Each is hashed from its own corner, so a row is 10 to the right
  // of the origin in both.
  const PanelTree a(20), b(60);
  EXPECT_EQ(boundary_hash(a.t.mounted.nodes, 7, a.t.layout, 1, 6, 20, 20),
            boundary_hash(b.t.mounted.nodes, 7, b.t.layout, 1, 6, 60, 20));
  // Ending the range at 5 leaves out the last row, and that must show in the hash.
  EXPECT_NE(boundary_hash(a.t.mounted.nodes, 7, a.t.layout, 1, 6, 20, 20),
            boundary_hash(a.t.mounted.nodes, 7, a.t.layout, 1, 5, 20, 20));
}

// Nodes 5 and 6 exist but the range runs to 8, so index 7 is the first at or past the count of 7.
// The process must stop with a message containing "boundary node" instead of reading beyond the
// nodes.
TEST(BoundaryHashDeathTest, IndexPastTheCountIsAFault) {
  const PanelTree p;
  EXPECT_DEATH((void)boundary_hash(p.t.mounted.nodes, 7, p.t.layout, 5, 8, 0, 0), "boundary node");
}

// Random trees, several frames, random attribute changes: the raster of
// cached painting equals the raster of direct painting pixel for pixel.
class Rng {
 public:
  // The seed fixes the whole sequence, so the seed and frame printed on a failure are enough to
  // get the same run again.
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    // The state moves by a fixed odd step and wraps at 64 bits, so it passes through every value
    // before repeating. The mixing below works on a copy and never feeds back into the state.
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // Gives 0 to n − 1, so n must be positive. The slight bias of the remainder does not matter for
  // picking test cases.
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
  // Alpha is fixed at 255, so translucent shapes come from the alpha flag and not from a random
  // colour.
  Color colour() { return Color::from_rgba8(below(256), below(256), below(256), 255); }

 private:
  std::uint64_t state_;
};

// Depth 0 is the root. Coordinates are absolute, not relative to the parent, and the key has an
// effect only when the boundary flag is set.
struct Shape {
  int depth;
  float x, y, w, h;
  Color colour;
  bool boundary, alpha, text, border, hover_colour, over;
  std::uint64_t key;
};

// A pre-order list of shapes becomes a tree: each shape is a child of the
// last shape of the depth above it.
compositor_test::TreeBuilder build(const std::vector<Shape>& shapes) {
  compositor_test::TreeBuilder t;
  int open = 0;
  for (const Shape& s : shapes) {
    // Closes nodes until the last shape one level up is the open one. For depths 0, 1, 2, 1 three
    // nodes are open before the fourth shape; two are closed and it becomes a child of the root. A
    // depth may exceed the previous one by at most 1.
    while (open > s.depth) {
      t.close();
      --open;
    }
    MountedNode& n = t.open(R{s.x, s.y, s.w, s.h});
    ++open;
    n.background = s.colour;
    // The depth doubles as the corner radius, so the root stays square and nested shapes are
    // rounded by 1 to 3.
    n.radius = s.depth;
    if (s.boundary) n.rare.make().repaint_boundary = s.key;
    if (s.alpha) n.alpha = 0.6f;
    n.over_layer = s.over;
    if (s.border) n.rare.make().border = view::Border{Color::kBlack, 2};
    if (s.hover_colour) n.hover_background = Color{1, 1, 0, 1};
    if (s.text) n.text = view::TextSpec::aligned("garuna", 11, Color::kBlack, view::TextAlign::Start);
  }
  while (open-- > 0) t.close();
  return t;
}

TEST(RepaintCache, CachedRasterEqualsDirectRaster) {
  constexpr std::uint32_t kW = 160, kH = 120;
  std::uint64_t hits = 0;
  for (std::uint64_t seed = 1; seed <= 6; ++seed) {
    Rng rng(seed);
    std::vector<Shape> shapes;
    // A plain white root that covers the canvas. The random changes below skip index 0, so it
    // stays as it is.
    shapes.push_back({0, 0, 0, kW, kH, Color::kWhite, false, false, false, false, false, false, 0});
    for (int k = 0; k < 24; ++k) {
      // The depth is at most one more than the previous shape's and never above 3, as build needs.
      // After the root it can only be 1; after depth 2 it is 1, 2 or 3.
      const int depth = 1 + rng.below(std::min(3, shapes.back().depth + 1));
      // Keys repeat after ten shapes, so two boundaries may share one, and the pixels must still
      // match. A shape can reach x = 139 + 57 = 196, past the canvas and past its parent. The
      // order of the draws decides what a seed produces.
      shapes.push_back({depth, float(rng.below(140)), float(rng.below(100)), float(8 + rng.below(50)),
                        float(8 + rng.below(40)), rng.colour(), rng.below(3) == 0, rng.below(8) == 0,
                        rng.below(5) == 0, rng.below(4) == 0, rng.below(3) == 0, rng.below(10) == 0, std::uint64_t(k % 10)});
    }
    // One cache per seed, kept for all eight frames, so that recordings from earlier frames get
    // reused or have to be rejected.
    RepaintCache cache;
    for (int f = 0; f < 8; ++f) {
      // Random changes: a colour, a move of one subtree, a hover.
      for (int c = 0; c < 2; ++c) {
        // Picks one of shapes 1 to 24. A move shifts that shape's x by −4 to 4 and leaves its
        // descendants where they are, so moving a boundary with children also changes their
        // offsets to it.
        Shape& s = shapes[1 + rng.below(24)];
        switch (rng.below(5)) {
          case 0: s.colour = rng.colour(); break;
          case 1: s.x += float(rng.below(9) - 4); break;
          case 2: s.text = !s.text; break;
          case 3: s.over = !s.over; break;
          default: break;  // unchanged
        }
      }
      const auto t = build(shapes);
      // About one frame in four has a pointer, over any of the 25 nodes. Shape and node indices
      // agree because build opens one node per shape in list order.
      const std::optional<std::size_t> hover =
          rng.below(4) == 0 ? std::optional<std::size_t>(rng.below(25)) : std::nullopt;
      plat::scene::Scene direct;
      Affine xf;
      nivora_compositor::render::rango::paint_range(direct, t.mounted, t.layout, typesetter(), hover, {}, 0,
                                                    t.mounted.nodes.size(), xf);
      const auto want = compositor_test::render_over_white(direct, kW, kH);
      const auto got = compositor_test::render_over_white(frame(cache, t, hover), kW, kH);
      // Stops at the first difference, since later frames build on the same cache and would only
      // repeat the failure.
      ASSERT_EQ(got.pixels, want.pixels) << "seed " << seed << " frame " << f;
    }
    // Each seed must have recorded something. Hits are required only over all seeds together, as
    // the random changes might spoil every recording of a single seed.
    EXPECT_GT(cache.misses(), 0u) << "seed " << seed;
    hits += cache.hits();
  }
  EXPECT_GT(hits, 0u);
}

// Frames mounted by the retained re-mount, as the window runs them: the
// cache that may trust the re-mount's change marks paints the same scenes
// and counts the same hits and misses as one that hashes every boundary.
struct Panels {
  // The default −1 matches no cell. If cell 0 were chosen, red would win over its own colour.
  int coloured = -1;          // the cell drawn red
  // The two zeros compare equal with ==, but the hash goes by bits. Change marks made with ==
  // would call the cell unchanged where the hashing cache sees a change, and the counters would
  // part.
  float zero_sign = 0.0f;     // the blue component of cell 0 (0.0 or −0.0)
  std::string label = "uno";  // the text in the second panel
  bool extra_cell = false;    // one more cell in the first panel: a new shape
};

nivora_compositor::view::View<int> panels(const Panels& p) {
  using V = nivora_compositor::view::View<int>;
  using plat::flexgrid::px;
  std::vector<V> first;
  // A fourth cell also moves every node of the second panel up by one index while its content
  // stays the same, so the marks must not rest on node positions alone.
  for (int c = 0; c < (p.extra_cell ? 4 : 3); ++c)
    first.push_back(V{}.size(px(20), px(20)).background(c == p.coloured ? Color{1, 0, 0, 1}
                                                        : c == 0        ? Color{0.2f, 0.2f, p.zero_sign, 1}
                                                                        : kGreen));
  std::vector<V> second;
  second.push_back(V{}.text_aligned(p.label, 12, Color::kBlack, view::TextAlign::Start));
  second.push_back(V{}.size(px(20), px(20)).background(kGrey));
  std::vector<V> root;
  root.push_back(V{}.row().background(kGrey).children(std::move(first)).repaint_boundary(1));
  root.push_back(V{}.row().children(std::move(second)).repaint_boundary(2));
  return V{}.column().size(px(200), px(120)).children(std::move(root));
}

TEST(RepaintCache, RetainedFramesTrustTheChangeMarks) {
  namespace render = nivora_compositor::render;
  struct Step {
    const char* name;
    Panels panels;
    std::optional<std::size_t> hover;
  };
  // The hover step also takes back the red cell and the negative zero. In the step after it the
  // tree is the same as before, yet the first panel's recording has been dropped, so "unchanged"
  // alone must not count as a hit.
  const Step steps[] = {
      {"first", {}, {}},
      {"same", {}, {}},
      {"same again", {}, {}},
      {"a colour in the first panel", {.coloured = 1}, {}},
      {"kept", {.coloured = 1}, {}},
      {"a colour component's zero turns negative", {.coloured = 1, .zero_sign = -0.0f}, {}},
      {"a text in the second panel", {.coloured = 1, .zero_sign = -0.0f, .label = "dos"}, {}},
      {"hover in the first panel", {.label = "dos"}, 3},
      {"hover gone", {.label = "dos"}, {}},
      {"a new shape", {.label = "dos", .extra_cell = true}, {}},
      {"kept after the new shape", {.label = "dos", .extra_cell = true}, {}},
  };
  // These four objects pass from step to step: each step moves the old state, mount and layout
  // into the calls and stores the results back. They start empty, so the first step has nothing to
  // reuse.
  render::montaje::LayoutTree tree;
  std::optional<render::retenido::RetainedLayout> state;
  std::optional<render::montaje::Mounted> mounted;
  std::optional<nivora_layout::ComputedLayout> layout;
  RepaintCache trusting, hashing;
  for (const Step& step : steps) {
    render::retenido::Remount r = render::retenido::mount_incremental_reciclando(
        tree, panels(step.panels).into_node(), std::move(state), std::move(mounted));
    state = std::move(r.retained);
    mounted = std::move(r.mounted);
    // Layout has to follow the mount, since it starts at the new root and measures leaves from the
    // new nodes.
    auto computed = tree.compute_with_measure_reciclando(
        mounted->root, 200, 120, render::montaje::LeafMeasure(typesetter(), *mounted), std::move(layout));
    ASSERT_TRUE(computed.has_value());
    layout = std::move(*computed);

    // A copy of the same mount without its change marks, which leaves the second cache nothing to
    // trust, so it hashes every boundary. The original must keep its marks for the first cache.
    render::montaje::Mounted unmarked = *mounted;
    unmarked.changed.clear();
    plat::scene::Scene got, want;
    paint_cached(got, *mounted, *layout, typesetter(), step.hover, {}, trusting);
    paint_cached(want, unmarked, *layout, typesetter(), step.hover, {}, hashing);
    EXPECT_EQ(compositor_test::dump(got), compositor_test::dump(want)) << step.name;
    // Compared after every step, so a hit wrongly taken or missed is reported under the step where
    // it happened.
    EXPECT_EQ(counters(trusting), counters(hashing)) << step.name;
  }
  // Loose lower bounds: they show that the script really led to both hits and misses, without
  // fixing the exact totals.
  EXPECT_GT(trusting.hits(), 5u);
  EXPECT_GT(trusting.misses(), 4u);
}

}  // namespace
