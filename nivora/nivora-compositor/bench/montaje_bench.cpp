// Mounting a 2,000-node tree: fresh, and incrementally onto the previous
// frame's layout nodes with every list and map recycled. A counting
// allocator reports the allocations a mount makes, apart from building and
// dropping the application's view tree.
#include <benchmark/benchmark.h>

// GCC pairs an inlined replacement operator new with free() and warns; the
// pair below is consistent.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "nivora_compositor/nivora_compositor.hpp"

namespace {
std::atomic<std::uint64_t> g_allocations{0};
}

void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace nivora_compositor;
using namespace nivora_compositor::view;
using namespace nivora_compositor::render::montaje;
using plat::flexgrid::px;

struct Msg {
  int row = 0;
  int column = 0;
};
using V = View<Msg>;

// 1 root + 40 rows × (1 row + 49 cells) = 2,001 nodes: labels with texts
// longer than the small-string buffer, cells with handlers and rare attributes.
V build_tree() {
  std::vector<V> rows;
  rows.reserve(40);
  for (int r = 0; r < 40; ++r) {
    std::vector<V> cells;
    cells.reserve(49);
    for (int c = 0; c < 49; ++c) {
      if (c % 3 == 0) {
        cells.push_back(V{}.text_aligned("etiqueta de la celda " + std::to_string(r * 100 + c), 13, Color::kBlack,
                                         TextAlign::Start));
      } else if (c % 3 == 1) {
        cells.push_back(V{}.size(px(24), px(24)).background(Color::kWhite).radius(4).on_click(Msg{r, c}));
      } else {
        cells.push_back(V{}.size(px(24), px(24)).cursor(CursorKind::Pointer).on_click_at(
            [r, c](float, float, float, float) { return std::optional<Msg>(Msg{r, c}); }));
      }
    }
    rows.push_back(V{}.row().gap(4, 4).padding(2).children(std::move(cells)));
  }
  return V{}.column().size(plat::flexgrid::percent(100), plat::flexgrid::percent(100)).children(std::move(rows));
}

void BM_MountFresh(benchmark::State& state) {
  LayoutTree tree;
  std::uint64_t allocations = 0;
  for (auto _ : state) {
    state.PauseTiming();
    tree.clear();
    NodePtr view = build_tree().into_node();
    state.ResumeTiming();
    const std::uint64_t before = g_allocations.load();
    Mounted m = mount(tree, std::move(view));
    allocations += g_allocations.load() - before;
    benchmark::DoNotOptimize(m.nodes.data());
    state.PauseTiming();
    m = Mounted{};
    state.ResumeTiming();
  }
  state.counters["nodes"] = 2001;
  state.counters["allocs_per_frame"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_MountFresh)->Unit(benchmark::kMicrosecond);

// The steady frame: the same tree mounted onto the layout keys of the last
// one, into the recycled node list, maps and scratch stacks.
void BM_MountIncremental(benchmark::State& state) {
  LayoutTree tree;
  Mounted mounted = mount(tree, build_tree());
  std::vector<LayoutKey> ids;
  for (const MountedNode& n : mounted.nodes) ids.push_back(n.layout_id);
  MountStack stack;
  auto remount = [&](NodePtr view) {
    mounted.nodes.clear();
    mounted.text_measures.clear();
    mounted.intrinsic_sizes.clear();
    mounted.root = mount_recursive(tree, std::move(view), mounted, std::span<const LayoutKey>(ids), stack);
  };
  remount(build_tree().into_node());  // the first incremental frame sizes the scratch stacks
  std::uint64_t allocations = 0;
  for (auto _ : state) {
    state.PauseTiming();
    NodePtr view = build_tree().into_node();
    state.ResumeTiming();
    const std::uint64_t before = g_allocations.load();
    remount(std::move(view));
    allocations += g_allocations.load() - before;
    benchmark::DoNotOptimize(mounted.nodes.data());
  }
  state.counters["nodes"] = 2001;
  state.counters["allocs_per_frame"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_MountIncremental)->Unit(benchmark::kMicrosecond);

// Building the tree itself, for scale: what the application pays per frame.
void BM_BuildTree(benchmark::State& state) {
  std::uint64_t allocations = 0;
  for (auto _ : state) {
    const std::uint64_t before = g_allocations.load();
    V v = build_tree();
    allocations += g_allocations.load() - before;
    benchmark::DoNotOptimize(&v);
  }
  state.counters["allocs_per_frame"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BuildTree)->Unit(benchmark::kMicrosecond);

}  // namespace
