// The steady frame at scale: a view tree of 1,000 to 100,000 nodes in which
// one cell's colour changes every frame, mounted onto the last frame's layout
// nodes, laid out and painted through the repaint cache, with every row a
// repaint boundary (`boundaries` = 1) or none (0). Building the application's
// view tree is not timed; `us_per_knode` is the frame's cost per 1,000 nodes,
// which should stay flat as the tree grows.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "nivora_compositor/nivora_compositor.hpp"
#include "nivora_text/typesetter.hpp"

namespace {

using namespace nivora_compositor;
using namespace nivora_compositor::view;
using namespace nivora_compositor::render;
using plat::flexgrid::px;

using V = View<int>;

constexpr int kCellsPerRow = 25;  // a row is 1 + 25 × 2 nodes

// Rows of cells, each cell a rounded tile with a label (one in four) or a dot;
// `changed` is the cell drawn in the highlight colour.
V grid(int nodes, int changed, bool boundaries) {
  const int rows = std::max(1, nodes / (1 + 2 * kCellsPerRow));
  std::vector<V> row_views;
  row_views.reserve(static_cast<std::size_t>(rows));
  for (int r = 0; r < rows; ++r) {
    std::vector<V> cells;
    cells.reserve(kCellsPerRow);
    for (int c = 0; c < kCellsPerRow; ++c) {
      const int i = r * kCellsPerRow + c;
      V cell = V{}.size(px(40), px(22)).radius(4).on_click(i).background(
          i == changed ? Color{0.9f, 0.3f, 0.2f, 1} : Color{0.2f, 0.25f, 0.3f, 1});
      if (c % 4 == 0)
        cell = std::move(cell).child(V{}.text_aligned(std::to_string(i % 1000), 11, Color::kWhite, TextAlign::Start));
      else
        cell = std::move(cell).child(V{}.size(px(6), px(6)).background(Color{1, 1, 1, 0.4f}));
      cells.push_back(std::move(cell));
    }
    V row = V{}.row().gap(2, 2).children(std::move(cells));
    if (boundaries) row = std::move(row).repaint_boundary(static_cast<std::uint64_t>(r + 1));
    row_views.push_back(std::move(row));
  }
  return V{}.column().background(Color{0.1f, 0.1f, 0.12f, 1}).children(std::move(row_views));
}

struct Window {
  nivora_text::Typesetter ts{std::make_shared<plat::fonts::InstalledFonts>()};
  montaje::LayoutTree tree;
  std::optional<retenido::RetainedLayout> state;
  std::optional<montaje::Mounted> last;
  std::optional<nivora_layout::ComputedLayout> layout;
  cache::RepaintCache repaint;
  plat::scene::Scene scene;

  // Time spent per phase, summed over frames (ms).
  double mount_ms = 0, layout_ms = 0, paint_ms = 0;

  void frame(NodePtr view, bool paint = true) {
    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
    const auto t0 = Clock::now();
    retenido::Remount r =
        retenido::mount_incremental_reciclando(tree, std::move(view), std::move(state), std::move(last));
    const auto t1 = Clock::now();
    auto computed = tree.compute_with_measure_reciclando(r.mounted.root, 1080, 760,
                                                         montaje::LeafMeasure(ts, r.mounted), std::move(layout));
    if (!computed) std::abort();
    layout = std::move(*computed);
    state = std::move(r.retained);
    last = std::move(r.mounted);
    const auto t2 = Clock::now();
    if (paint) {
      scene.reset();
      cache::paint_cached(scene, *last, *layout, ts, {}, {}, repaint);
    }
    const auto t3 = Clock::now();
    mount_ms += ms(t0, t1);
    layout_ms += ms(t1, t2);
    paint_ms += ms(t2, t3);
  }
};

void BM_FrameOneColour(benchmark::State& state) {
  const int nodes = static_cast<int>(state.range(0));
  const bool boundaries = state.range(1) != 0;
  Window window;
  window.frame(grid(nodes, -1, boundaries).into_node());
  window.frame(grid(nodes, -1, boundaries).into_node());
  window.mount_ms = window.layout_ms = window.paint_ms = 0;
  int frame = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // A cell in the middle rows changes colour; the one before goes back.
    NodePtr view = grid(nodes, nodes / 4 + (frame++ % 7) * kCellsPerRow, boundaries).into_node();
    state.ResumeTiming();
    window.frame(std::move(view));
  }
  const double n = static_cast<double>(window.last->nodes.size());
  state.counters["nodes"] = n;
  state.counters["us_per_knode"] =
      benchmark::Counter(n / 1000.0 * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  const auto avg = benchmark::Counter::kAvgIterations;
  state.counters["mount_ms"] = benchmark::Counter(window.mount_ms, avg);
  state.counters["layout_ms"] = benchmark::Counter(window.layout_ms, avg);
  state.counters["paint_ms"] = benchmark::Counter(window.paint_ms, avg);
  state.counters["cache_hits"] = static_cast<double>(window.repaint.hits());
}
// The frame after the tree's shape changed: every node mounted afresh into the
// cleared layout tree and laid out with empty caches (the typesetter warm).
void BM_FreshMountAndLayout(benchmark::State& state) {
  const int nodes = static_cast<int>(state.range(0));
  Window window;
  window.frame(grid(nodes, -1, false).into_node());
  window.mount_ms = window.layout_ms = window.paint_ms = 0;
  for (auto _ : state) {
    state.PauseTiming();
    NodePtr view = grid(nodes, -1, false).into_node();
    window.state.reset();  // no retained state: a fresh mount
    state.ResumeTiming();
    window.frame(std::move(view), false);
  }
  const double n = static_cast<double>(window.last->nodes.size());
  state.counters["nodes"] = n;
  const auto per_node = [&](double ms) {
    return benchmark::Counter(ms * 1e6 / n, benchmark::Counter::kAvgIterations);
  };
  state.counters["mount_ns_per_node"] = per_node(window.mount_ms);
  state.counters["layout_ns_per_node"] = per_node(window.layout_ms);
}
BENCHMARK(BM_FreshMountAndLayout)->ArgName("nodes")->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_FrameOneColour)
    ->ArgNames({"nodes", "boundaries"})
    ->ArgsProduct({{1000, 2000, 10000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
