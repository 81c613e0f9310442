// A 300-node side panel marked as a repaint boundary: appending its recording
// from the repaint cache against painting it again with the range painter.
#include <benchmark/benchmark.h>

#include <string>

#include "nivora_compositor/render/cache.hpp"
#include "nivora_compositor/render/rango.hpp"
#include "nivora_compositor/sugerencia.hpp"

namespace {

using namespace nivora_compositor;
using render::montaje::Mounted;
using render::montaje::MountedNode;

// A hand-built tree: `mounted.nodes` lists the nodes parent first, and `layout` holds each one's
// rectangle under the node's `layout_id`.
struct Panel {
  Mounted mounted;
  nivora_layout::ComputedLayout layout;
};

// Appends a node as a leaf. Ids are index + 1, so the first node gets id 1 and `subtree_end` 1,
// one past itself; a parent's end must be widened once its children are in. The next call may move
// the list, so use the returned reference only before it.
MountedNode& add(Panel& p, nivora_layout::Rect rect) {
  MountedNode& node = p.mounted.nodes.emplace_back();
  node.layout_id = plat::flexgrid::NodeId{p.mounted.nodes.size()};
  node.subtree_end = p.mounted.nodes.size();
  p.layout.insert(node.layout_id, rect);
  return node;
}

// Window root · panel (boundary) of 23 rows × 13 nodes (a row, four labels and
// eight chips) · the board area beside it. The panel is 300 nodes.
Panel side_panel() {
  Panel p;
  add(p, {0, 0, 1080, 760}).background = view::Color{0.95f, 0.95f, 0.93f, 1};
  // Kept as an index because the adds below can invalidate `root`.
  const std::size_t panel = p.mounted.nodes.size();
  MountedNode& root = add(p, {0, 0, 320, 760});
  root.rare.make().repaint_boundary = 1;
  root.background = view::Color{0.15f, 0.15f, 0.18f, 1};
  for (int r = 0; r < 23; ++r) {
    const float y = 8.0f + 32 * r;
    const std::size_t row = p.mounted.nodes.size();
    MountedNode& row_node = add(p, {8, y, 304, 28});
    row_node.radius = 6;
    row_node.background = view::Color{0.2f, 0.2f, 0.24f, 1};
    for (int k = 0; k < 4; ++k)
      add(p, {16.0f + 60 * k, y + 4, 56, 20}).text =
          view::TextSpec::aligned("mundo " + std::to_string(r * 4 + k), 12, view::Color::kWhite, view::TextAlign::Start);
    for (int k = 0; k < 8; ++k) {
      MountedNode& chip = add(p, {256.0f + 6 * k, y + 10, 5, 8});
      chip.radius = 2;
      chip.background = view::Color{0.3f + 0.08f * k, 0.6f, 0.4f, 1};
    }
    // Closes the row over its 12 children: the first row is index 2, its children are 3 to 14, and
    // its end is 15.
    p.mounted.nodes[row].subtree_end = p.mounted.nodes.size();
  }
  // Must run before the board is added, so that the board stays outside the boundary: the panel
  // covers indices 1 to 300 and ends at 301.
  p.mounted.nodes[panel].subtree_end = p.mounted.nodes.size();
  add(p, {330, 10, 740, 740}).background = view::Color{0.8f, 0.8f, 0.85f, 1};
  p.mounted.nodes[0].subtree_end = p.mounted.nodes.size();
  return p;
}

void BM_PanelCacheHit(benchmark::State& state) {
  const Panel p = side_panel();
  nivora_text::Typesetter typesetter;
  render::cache::RepaintCache cache;
  plat::scene::Scene scene;
  // Fills the cache before timing starts; this is the one miss the check after the loop allows.
  render::cache::paint_cached(scene, p.mounted, p.layout, typesetter, {}, {}, cache);
  for (auto _ : state) {
    scene.reset();
    render::cache::paint_cached(scene, p.mounted, p.layout, typesetter, {}, {}, cache);
    benchmark::DoNotOptimize(scene);
  }
  // A second miss would mean that a timed frame repainted the panel, and the figure would no
  // longer be that of a hit.
  if (cache.misses() != 1) state.SkipWithError("the panel was not served from the cache");
  state.counters["panel_nodes"] = static_cast<double>(p.mounted.nodes[1].subtree_end - 1);
}
BENCHMARK(BM_PanelCacheHit)->Unit(benchmark::kMicrosecond);

void BM_PanelRepaint(benchmark::State& state) {
  const Panel p = side_panel();
  nivora_text::Typesetter typesetter;
  plat::scene::Scene scene;
  for (auto _ : state) {
    scene.reset();
    plat::geom::Affine transform;
    // Covers the window root and the board as well as the panel, the same tree the cached
    // benchmark paints.
    render::rango::paint_range(scene, p.mounted, p.layout, typesetter, {}, {}, 0, p.mounted.nodes.size(), transform);
    benchmark::DoNotOptimize(scene);
  }
}
BENCHMARK(BM_PanelRepaint)->Unit(benchmark::kMicrosecond);

// The part of a hit spent hashing the panel's 300 nodes.
void BM_PanelHash(benchmark::State& state) {
  const Panel p = side_panel();
  // The panel is index 1, right after the window root, so the hashed range is 1 to 301, end
  // excluded.
  const std::size_t end = p.mounted.nodes[1].subtree_end;
  for (auto _ : state)
    benchmark::DoNotOptimize(render::cache::boundary_hash(p.mounted.nodes, p.mounted.nodes.size(), p.layout, 1, end, 0, 0));
}
BENCHMARK(BM_PanelHash)->Unit(benchmark::kMicrosecond);

// What the boundary hint costs per frame on the same tree.
void BM_PanelDetector(benchmark::State& state) {
  const Panel p = side_panel();
  // One detector sees every iteration, and the tree never changes between them.
  sugerencia::DetectorBoundaries detector;
  for (auto _ : state) benchmark::DoNotOptimize(detector.observar(p.mounted, p.layout, {}, {}));
}
BENCHMARK(BM_PanelDetector)->Unit(benchmark::kMicrosecond);

}  // namespace
