// Hit against paint: random trees (rotated, scaled and moved nodes, clips,
// nodes without a rectangle, over layers) are painted with one flat colour per
// node, and the hit test at random points must name the node whose colour is
// under that point. Points near any node's edge are left out (antialiasing
// blends colours there), and the generator keeps to what painting and hit
// testing agree on: no sticky offsets, no clip shapes, at most three nested
// clipping nodes, and over layers only right under an untransformed root.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "nivora_compositor/render/hit.hpp"
#include "nivora_compositor/render/pintado.hpp"
#include "nivora_compositor/render/rango.hpp"
#include "nivora_text/typesetter.hpp"
#include "support.hpp"

namespace {

using compositor_test::TreeBuilder;
using nivora_compositor::render::montaje::MountedNode;
using nivora_compositor::view::Color;
using plat::geom::Affine;
using R = nivora_layout::Rect;
namespace hit = nivora_compositor::render::hit;

constexpr std::uint32_t kW = 200, kH = 160;
constexpr double kEdgeMargin = 2.0;  // pixels kept clear of every drawn edge

// Node k's colour: a grid of well-separated RGB values, none near white.
std::array<int, 3> colour_bytes(std::size_t k) {
  return {static_cast<int>(10 + 20 * (k % 11)), static_cast<int>(10 + 20 * ((k / 11) % 11)), 60};
}

class TreeGenerator {
 public:
  explicit TreeGenerator(std::uint32_t seed) : rng_(seed) {}

  TreeBuilder build() {
    TreeBuilder t;
    t.open(R{0, 0, kW, kH});  // the root: untransformed, unclipped, unpainted
    const int children = between(1, 4);
    for (int c = 0; c < children && t.size() < kMaxNodes; ++c) node(t, 1, 0, true);
    t.close();
    return t;
  }

 private:
  static constexpr std::size_t kMaxNodes = 40;

  void node(TreeBuilder& t, int depth, int clip_depth, bool under_root) {
    const std::size_t index = t.size();
    const bool has_rect = chance(0.93);
    MountedNode& n = t.open(has_rect ? std::optional<R>(random_rect()) : std::nullopt);
    if (chance(0.85)) {
      const auto c = colour_bytes(index);
      n.background = Color{c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1};
    }
    if (chance(0.35)) {
      const double angle = chance(0.7) ? uniform(-std::numbers::pi, std::numbers::pi) : 0.0;
      n.rare.make().transform = Affine::translate(uniform(-20, 20), uniform(-20, 20)) * Affine::rotate(angle) *
                                Affine::scale(uniform(0.5, 1.5), uniform(0.5, 1.5));
      if (chance(0.3)) n.rare.make().transform_origin = nivora_compositor::view::TransformOrigin{{uniform(-10, 10), 0}, {0, 1}};
    }
    if (chance(0.1)) n.rare.make().translate_fraction = std::pair{uniform(-0.5, 0.5), uniform(-0.5, 0.5)};
    const bool clips = clip_depth < nivora_compositor::render::rango::kMaxClipDepth && chance(0.3);
    n.clip = clips;
    if (under_root && chance(0.2)) {
      n.over_layer = true;
      // The over layer is painted apart, from its root, with no transform of
      // its own ancestors; its root keeps none either so both agree.
      n.rare.make().transform.reset();
      n.rare.make().translate_fraction.reset();
    }
    if (depth < 4) {
      const int children = between(0, 3);
      for (int c = 0; c < children && t.size() < kMaxNodes; ++c) node(t, depth + 1, clip_depth + (clips ? 1 : 0), false);
    }
    t.close();
  }

  R random_rect() {
    const float x = static_cast<float>(uniform(-20, kW - 20)), y = static_cast<float>(uniform(-20, kH - 20));
    return R{x, y, static_cast<float>(uniform(12, 110)), static_cast<float>(uniform(12, 90))};
  }
  double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng_); }
  int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }

  std::mt19937 rng_;
};

// Each node's rectangle as drawn: its four corners in window pixels, through
// the transforms of the node and its ancestors.
std::vector<std::array<plat::geom::Point, 4>> drawn_quads(const TreeBuilder& t) {
  std::vector<std::array<plat::geom::Point, 4>> quads;
  std::vector<std::pair<std::size_t, Affine>> stack;
  Affine current;
  for (std::size_t i = 0; i < t.size(); ++i) {
    while (!stack.empty() && stack.back().first <= i) {
      current = stack.back().second;
      stack.pop_back();
    }
    const MountedNode& n = t.mounted.nodes[i];
    const auto r = t.layout.get(n.layout_id);
    if (!r) continue;
    const auto& rare = *n.rare;
    if (const auto m = nivora_compositor::render::pintado::resolve_node_transform(rare.transform, rare.translate_fraction,
                                                                                  rare.transform_origin, *r)) {
      stack.emplace_back(n.subtree_end, current);
      current = current * *m;
    }
    const double x0 = r->x, y0 = r->y, x1 = r->x + r->w, y1 = r->y + r->h;
    quads.push_back({current * plat::geom::Point{x0, y0}, current * plat::geom::Point{x1, y0},
                     current * plat::geom::Point{x1, y1}, current * plat::geom::Point{x0, y1}});
  }
  return quads;
}

double distance_to_segment(plat::geom::Point p, plat::geom::Point a, plat::geom::Point b) {
  const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
  const double s = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
  return std::hypot(p.x - (a.x + s * dx), p.y - (a.y + s * dy));
}

bool near_an_edge(plat::geom::Point p, const std::vector<std::array<plat::geom::Point, 4>>& quads) {
  for (const auto& q : quads)
    for (int e = 0; e < 4; ++e)
      if (distance_to_segment(p, q[e], q[(e + 1) % 4]) < kEdgeMargin) return true;
  return false;
}

// The main tree, then each over layer above it, as the frame composites them.
plat::raster::RgbaImage paint(const TreeBuilder& t) {
  static nivora_text::Typesetter typesetter{std::make_shared<plat::fonts::InstalledFonts>()};
  plat::scene::Scene scene;
  Affine xf;
  nivora_compositor::render::rango::paint_range(scene, t.mounted, t.layout, typesetter, {}, {}, 0, t.size(), xf);
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (!t.mounted.nodes[i].over_layer) continue;
    Affine over_xf;
    nivora_compositor::render::rango::paint_range(scene, t.mounted, t.layout, typesetter, {}, {}, i,
                                                  t.mounted.nodes[i].subtree_end, over_xf);
    i = t.mounted.nodes[i].subtree_end - 1;
  }
  return compositor_test::render_over_white(scene, kW, kH);
}

// The node whose colour a pixel shows, or none for the white background.
std::optional<std::size_t> painted_node(const TreeBuilder& t, std::uint32_t rgba) {
  const int r = static_cast<int>(rgba >> 24), g = static_cast<int>((rgba >> 16) & 0xff), b = static_cast<int>((rgba >> 8) & 0xff);
  if (r == 255 && g == 255 && b == 255) return std::nullopt;
  for (std::size_t k = 0; k < t.size(); ++k) {
    const auto c = colour_bytes(k);
    if (t.mounted.nodes[k].background && std::abs(c[0] - r) <= 3 && std::abs(c[1] - g) <= 3 && std::abs(c[2] - b) <= 3)
      return k;
  }
  ADD_FAILURE() << "pixel colour " << std::hex << rgba << " belongs to no node";
  return std::nullopt;
}

TEST(HitAgainstPaint, RandomTreesHitWhatIsDrawn) {
  const auto painted = [](const MountedNode& n) { return n.background.has_value(); };
  std::size_t compared = 0, sampled = 0, hits = 0, turned_hits = 0, over_hits = 0;
  for (std::uint32_t seed = 1; seed <= 60; ++seed) {
    const TreeBuilder t = TreeGenerator(seed).build();
    const auto image = paint(t);
    const auto quads = drawn_quads(t);
    const hit::HitIndex index = hit::HitIndex::build(t.mounted, t.layout);
    std::mt19937 points(seed * 7919);
    for (int s = 0; s < 250; ++s) {
      ++sampled;
      const std::uint32_t px = points() % kW, py = points() % kH;
      const float x = static_cast<float>(px) + 0.5f, y = static_cast<float>(py) + 0.5f;
      if (near_an_edge({x, y}, quads)) continue;
      ++compared;
      const std::optional<std::size_t> want = painted_node(t, compositor_test::pixel(image, px, py));
      const std::optional<std::size_t> got = hit::hit_test_pred(t.mounted, t.layout, x, y, painted);
      if (got) {
        ++hits;
        const MountedNode& n = t.mounted.nodes[*got];
        turned_hits += n.rare->transform && n.rare->transform->b != 0;
        over_hits += n.over_layer;
      }
      ASSERT_EQ(got, want) << "seed " << seed << " at (" << x << ", " << y << ")";
      ASSERT_EQ(hit::hit_test_pred(t.mounted, t.layout, x, y, painted, &index), want) << "culled, seed " << seed;
    }
  }
  // The comparison must not have been emptied by the edge margin, and must
  // have reached rotated nodes and over-layer roots.
  EXPECT_GT(compared, sampled / 3);
  EXPECT_GT(hits, compared / 5);
  EXPECT_GT(turned_hits, 100u);
  EXPECT_GT(over_hits, 50u);
  std::printf("  %zu points compared of %zu, %zu hits (%zu on rotated nodes, %zu on over-layer roots)\n", compared,
              sampled, hits, turned_hits, over_hits);
}

}  // namespace
