// Animation registries per frame: reconciling 500 animated nodes (steady, and
// with every target changing every frame), exit snapshots of 50 nodes that
// can exit, hero reconciliation and ripple painting.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "nivora_compositor/nivora_compositor.hpp"

namespace {

using namespace nivora_compositor;
using namespace nivora_compositor::view;
using namespace std::chrono_literals;
using plat::flexgrid::px;

struct Msg {};
using V = View<Msg>;

anim::Instant at(std::chrono::nanoseconds t) { return anim::Instant{} + t; }

// A wrapping grid of `count` 30 × 30 tiles, each with a label, each tile
// carrying the specs `decorate` gives it.
template <class Decorate>
V grid(int count, Decorate&& decorate) {
  std::vector<V> tiles;
  tiles.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    V tile = V{}.size(px(30), px(30)).background(Color{0.2f, 0.3f, 0.5f, 1}).radius(4)
                 .child(V{}.text_aligned(std::to_string(i), 10, Color::kWhite, TextAlign::Center).size(px(30), px(12)));
    tiles.push_back(decorate(std::move(tile), i));
  }
  return V{}.row().wrap().size(px(1080), px(760)).children(std::move(tiles));
}

struct Laid {
  nivora_layout::LayoutTree tree;
  render::montaje::Mounted mounted;
  nivora_layout::ComputedLayout layout;
  nivora_text::Typesetter typesetter;

  explicit Laid(V root) {
    mounted = render::montaje::mount(tree, std::move(root));
    auto computed = tree.compute_with_measure_reciclando(mounted.root, 1080, 760,
                                                         render::montaje::LeafMeasure(typesetter, mounted), {});
    if (!computed) std::abort();
    layout = std::move(*computed);
  }
};

AnimSpec anim_spec(std::uint64_t key) {
  AnimSpec s;
  s.key = key;
  s.duration = 200ms;
  s.easing = anim::ease_out_cubic;
  return s;
}

// 500 animated nodes whose values do not change: one lookup and one write each.
void BM_Reconcile500Steady(benchmark::State& state) {
  Laid laid(grid(500, [](V v, int i) { return std::move(v).anim(anim_spec(static_cast<std::uint64_t>(i))); }));
  anim::AnimRegistry registry;
  std::int64_t frame = 0;
  for (auto _ : state) {
    const bool running = registry.reconcile(laid.mounted, at(++frame * 16ms));
    benchmark::DoNotOptimize(running);
  }
  state.counters["nodes"] = 500;
}
BENCHMARK(BM_Reconcile500Steady)->Unit(benchmark::kMicrosecond);

// 500 animated nodes whose background changes every frame: every entry
// restarts from the value on screen.
void BM_Reconcile500Changing(benchmark::State& state) {
  Laid laid(grid(500, [](V v, int i) { return std::move(v).anim(anim_spec(static_cast<std::uint64_t>(i))); }));
  anim::AnimRegistry registry;
  std::int64_t frame = 0;
  for (auto _ : state) {
    const float shade = (frame % 2) ? 0.9f : 0.1f;
    for (auto& node : laid.mounted.nodes)
      if (node.rare && node.rare->anim) node.background = Color{shade, 0.3f, 0.5f, 1};
    const bool running = registry.reconcile(laid.mounted, at(++frame * 16ms));
    benchmark::DoNotOptimize(running);
  }
  state.counters["nodes"] = 500;
}
BENCHMARK(BM_Reconcile500Changing)->Unit(benchmark::kMicrosecond);

// The frame's exit snapshots: each of 50 nodes that can exit painted into a
// scene of its own and stored as the key's live exit.
void BM_ExitSnapshots50(benchmark::State& state) {
  Laid laid(grid(200, [](V v, int i) {
    if (i % 4 != 0) return v;
    AnimSpec s = anim_spec(static_cast<std::uint64_t>(i));
    s.exit_on_removal = true;
    return std::move(v).anim(s);
  }));
  anim::AnimRegistry registry;
  (void)registry.reconcile(laid.mounted, at(0ms));
  for (auto _ : state) {
    const auto exits = anim::AnimRegistry::live_exit_nodes(laid.mounted);
    for (const auto& e : exits) {
      const auto& node = laid.mounted.nodes[e.index];
      const auto rect = laid.layout.get(node.layout_id).value_or(nivora_layout::Rect{});
      plat::scene::Scene scene;
      plat::geom::Affine xf;
      render::rango::paint_range(scene, laid.mounted, laid.layout, laid.typesetter, {}, {}, e.index, e.subtree_end,
                                 xf);
      registry.store_live_exit(e.key, std::move(scene), rect.x + rect.w / 2, rect.y + rect.h / 2, *node.rare->anim);
    }
    benchmark::DoNotOptimize(exits.data());
  }
  state.counters["exit_nodes"] = 50;
}
BENCHMARK(BM_ExitSnapshots50)->Unit(benchmark::kMicrosecond);

// 100 hero nodes, all in flight.
void BM_Hero100InFlight(benchmark::State& state) {
  Laid laid(grid(100, [](V v, int i) {
    return std::move(v).hero(HeroSpec{static_cast<std::uint64_t>(i), anim::ease_out_cubic, 10s});
  }));
  hero::HeroRegistry registry;
  (void)registry.reconcile(laid.mounted, laid.layout, at(0ms));
  // Every tile moves once; the flights then run for the whole benchmark.
  nivora_layout::ComputedLayout moved;
  laid.layout.for_each([&](auto id, nivora_layout::Rect r) { moved.insert(id, {r.x + 40, r.y, r.w, r.h}); });
  (void)registry.reconcile(laid.mounted, moved, at(1ms));
  for (auto _ : state) {
    // One instant mid-flight, however many iterations run.
    const bool flying = registry.reconcile(laid.mounted, moved, at(5s));
    benchmark::DoNotOptimize(flying);
  }
}
BENCHMARK(BM_Hero100InFlight)->Unit(benchmark::kMicrosecond);

// Four running ripples over a 500-node tree (each found by a linear scan).
void BM_RipplePaint4(benchmark::State& state) {
  Laid laid(grid(500, [](V v, int i) {
    return std::move(v).ripple(RippleSpec{Color{1, 1, 1, 0.3f}, static_cast<std::uint64_t>(i), Duration{10s}});
  }));
  ripple::RippleRegistry registry;
  for (std::uint64_t k : {10u, 200u, 350u, 499u}) registry.trigger(k, 15, 15, Color{1, 1, 1, 0.3f}, 10s, at(0ms));
  plat::scene::Scene scene;
  for (auto _ : state) {
    scene.reset();
    // One instant mid-ripple, however many iterations run.
    const bool running = registry.paint(scene, laid.mounted, laid.layout, at(5s));
    benchmark::DoNotOptimize(running);
  }
}
BENCHMARK(BM_RipplePaint4)->Unit(benchmark::kMicrosecond);

}  // namespace
