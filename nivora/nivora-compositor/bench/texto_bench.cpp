// Steady frames of trees of 2,000, 10,000 and 100,000 nodes, a third of them
// labels with distinct texts (from 10,000 nodes on, more than the
// typesetter's two cache generations hold): the view is rebuilt, re-mounted,
// laid out and painted as the redraw does, with nothing changed.
// `shaped_per_frame` is the typesetter's miss counter per frame (goal: 0);
// `typesetter_calls_per_frame` counts its hits and misses together.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "nivora_compositor/nivora_compositor.hpp"
#include "ventana.hpp"

namespace {

using namespace nivora_compositor;
using namespace nivora_compositor::view;
using namespace nivora_compositor::render;
using plat::flexgrid::px;

using V = View<int>;

// Rows of one container, three labels and five boxes: nine nodes, three labels.
V labelled_rows(std::size_t nodes) {
  std::vector<V> rows;
  for (std::size_t r = 0; r < nodes / 9; ++r) {
    std::vector<V> cells;
    for (int c = 0; c < 8; ++c) {
      if (c % 3 == 0)
        cells.push_back(V{}.text_aligned("partida " + std::to_string(r) + "·" + std::to_string(c), 11,
                                         Color{0.9f, 0.9f, 0.95f, 1}, TextAlign::Start)
                            .size(px(70), px(14)));
      else
        cells.push_back(V{}.size(px(6), px(14)).background(Color{0.2f, 0.3f, 0.5f, 1}));
    }
    rows.push_back(V{}.row().gap(2, 2).children(std::move(cells)));
  }
  return V{}.row().wrap().size(px(1080), px(760)).children(std::move(rows));
}

// A whole frame, painted by the range painter.
void frame(bench_ventana::Ventana& window, V view) {
  window.montar(std::move(view).into_node());
  window.medir();
  window.pintar(false);
}

void BM_SteadyFrameShaping(benchmark::State& state) {
  const auto nodes = static_cast<std::size_t>(state.range(0));
  bench_ventana::Ventana window;
  frame(window, labelled_rows(nodes));  // the first frame shapes every label
  const std::uint64_t misses = window.typesetter.cache().misses;
  const std::uint64_t calls = misses + window.typesetter.cache().hits;
  for (auto _ : state) {
    state.PauseTiming();
    V view = labelled_rows(nodes);
    state.ResumeTiming();
    frame(window, std::move(view));
  }
  const double frames = static_cast<double>(state.iterations());
  const auto& cache = window.typesetter.cache();
  state.counters["nodes"] = static_cast<double>(window.mounted->nodes.size());
  state.counters["labels"] = static_cast<double>(nodes / 9 * 3);
  state.counters["shaped_per_frame"] = static_cast<double>(cache.misses - misses) / frames;
  state.counters["typesetter_calls_per_frame"] = static_cast<double>(cache.misses + cache.hits - calls) / frames;
}
BENCHMARK(BM_SteadyFrameShaping)->Arg(2000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
