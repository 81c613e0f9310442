// The steady frame of the retained re-mount: a 2,000-node tree mounted onto
// the previous frame's layout nodes and laid out, with every list and map
// recycled; and a memoised subtree reused against one rebuilt every frame.
// Building the application's view tree is not timed. Allocations are counted
// at malloc (release builds only; a sanitizer build counts nothing).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "nivora_compositor/nivora_compositor.hpp"
#include "nivora_text/typesetter.hpp"
#include "rejilla.hpp"
#include "ventana.hpp"

std::uint64_t bench_malloc_count();

namespace {

using namespace nivora_compositor;
using namespace nivora_compositor::view;
using namespace nivora_compositor::render;
using plat::flexgrid::px;

using V = View<int>;

// 1 root + 40 rows × (1 row + 49 cells) = 2,001 nodes, a third of them text.
V grid(int variant) { return bench_rejilla::rejilla({.filas = 40, .variante = variant}); }

void BM_SteadyFrameMountAndLayout(benchmark::State& state) {
  bench_ventana::Ventana frame;
  frame.montar(grid(0).into_node());
  frame.medir();
  frame.montar(grid(0).into_node());
  frame.medir();  // sizes every recycled list
  std::uint64_t mallocs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    NodePtr view = grid(0).into_node();
    state.ResumeTiming();
    const std::uint64_t before = bench_malloc_count();
    frame.montar(std::move(view));
    frame.medir();
    mallocs += bench_malloc_count() - before;
  }
  state.counters["nodes"] = static_cast<double>(frame.mounted->nodes.size());
  state.counters["mallocs_per_frame"] =
      benchmark::Counter(static_cast<double>(mallocs), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SteadyFrameMountAndLayout)->Unit(benchmark::kMicrosecond);

// A 200-node memoised panel beside a small tree: splicing the registry's
// copy (hit) against building, mounting and laying it out again (rebuild).
void memo_frame(benchmark::State& state, bool rebuild) {
  nivora_text::Typesetter ts{std::make_shared<plat::fonts::InstalledFonts>()};
  montaje::LayoutTree tree;
  memo::MemoRegistry registry;
  std::uint64_t deps = 1;
  auto view = [&] {
    return V{}.row().children(V{}.size(px(100), px(100)), V{}.size(px(600), px(400)).memo(42, deps, [] {
      std::vector<V> cells;
      for (int i = 0; i < 199; ++i)
        cells.push_back(i % 4 == 0 ? V{}.text_aligned("memo " + std::to_string(i), 12, Color::kBlack, TextAlign::Start)
                                   : V{}.size(px(16), px(16)).background(Color::kBlack));
      return V{}.row().wrap().children(std::move(cells));
    }));
  };
  for (auto _ : state) {
    state.PauseTiming();
    if (rebuild) ++deps;
    NodePtr node = view().into_node();
    std::vector<memo::MemoBuilder> builders;
    memo::take_memo_builders(*node, builders);
    tree.clear();
    montaje::Mounted m = montaje::mount(tree, std::move(node));
    auto layout = tree.compute_with_measure_reciclando(m.root, 1080, 760, montaje::LeafMeasure(ts, m));
    state.ResumeTiming();
    memo::splice_memos(m, *layout, builders, registry, ts);
    benchmark::DoNotOptimize(m.nodes.data());
    state.PauseTiming();
    m = {};
    state.ResumeTiming();
  }
}
void BM_MemoHit(benchmark::State& state) { memo_frame(state, false); }
void BM_MemoRebuild(benchmark::State& state) { memo_frame(state, true); }
BENCHMARK(BM_MemoHit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemoRebuild)->Unit(benchmark::kMicrosecond);

}  // namespace
