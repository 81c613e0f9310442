// The steady frame at scale: the shared grid (rejilla.hpp) at 1,000 to
// 100,000 nodes in which one cell's colour changes every frame, mounted onto
// the last frame's layout nodes, laid out and painted through the repaint
// cache, with every row a repaint boundary (`boundaries` = 1) or none (0).
// Building the application's view tree is not timed; `us_per_knode` is the
// frame's cost per 1,000 nodes, which should stay flat as the tree grows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "nivora_compositor/nivora_compositor.hpp"
#include "nivora_text/typesetter.hpp"
#include "rejilla.hpp"
#include "ventana.hpp"

namespace {

using namespace nivora_compositor;
using namespace nivora_compositor::view;
using namespace nivora_compositor::render;

// The shared grid (rejilla.hpp), each row a section of its own that is a
// repaint boundary (`boundaries` = 1) or not (0); `changed` is the row whose
// second cell is drawn in the highlight colour (-1: none).
NodePtr grid(int nodes, int changed, bool boundaries) {
  bench_rejilla::Rejilla r;
  r.filas = std::max(1, nodes / (bench_rejilla::kCeldasPorFila + 2));
  r.filas_por_seccion = 1;
  r.boundaries = boundaries;
  if (changed >= 0) r.celda_cambiada = changed * 100 + 1;
  return bench_rejilla::rejilla(r).into_node();
}

// The shared window state (ventana.hpp), painted through the repaint cache,
// with the time spent per phase summed over frames (ms).
struct Window {
  bench_ventana::Ventana v;
  double mount_ms = 0, layout_ms = 0, paint_ms = 0;

  void frame(NodePtr view, bool paint = true) {
    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
    const auto t0 = Clock::now();
    v.montar(std::move(view));
    const auto t1 = Clock::now();
    v.medir();
    const auto t2 = Clock::now();
    if (paint) v.pintar(true);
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
  window.frame(grid(nodes, -1, boundaries));
  window.frame(grid(nodes, -1, boundaries));
  window.mount_ms = window.layout_ms = window.paint_ms = 0;
  int frame = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // A cell in the middle rows changes colour; the one before goes back.
    const int rows = nodes / (bench_rejilla::kCeldasPorFila + 2);
    NodePtr view = grid(nodes, rows / 4 + frame++ % 7, boundaries);
    state.ResumeTiming();
    window.frame(std::move(view));
  }
  const double n = static_cast<double>(window.v.mounted->nodes.size());
  state.counters["nodes"] = n;
  state.counters["us_per_knode"] =
      benchmark::Counter(n / 1000.0 * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  const auto avg = benchmark::Counter::kAvgIterations;
  state.counters["mount_ms"] = benchmark::Counter(window.mount_ms, avg);
  state.counters["layout_ms"] = benchmark::Counter(window.layout_ms, avg);
  state.counters["paint_ms"] = benchmark::Counter(window.paint_ms, avg);
  state.counters["cache_hits"] = static_cast<double>(window.v.repaint.hits());
}
// The frame after the tree's shape changed: every node mounted afresh into the
// cleared layout tree and laid out with empty layout caches. The labels did
// not change, so they keep the texts laid out for the last tree (and the
// typesetter is warm).
void BM_FreshMountAndLayout(benchmark::State& state) {
  const int nodes = static_cast<int>(state.range(0));
  Window window;
  window.frame(grid(nodes, -1, false));
  window.mount_ms = window.layout_ms = window.paint_ms = 0;
  for (auto _ : state) {
    state.PauseTiming();
    NodePtr view = grid(nodes, -1, false);
    window.v.retained.reset();  // no retained state: a fresh mount
    state.ResumeTiming();
    window.frame(std::move(view), false);
  }
  const double n = static_cast<double>(window.v.mounted->nodes.size());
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
