// Pointer input on a 2,000-node tree (1080 × 760), without a window:
//   PointerMove      what the runtime asks of the last frame's hit data on a
//                    pointer move: hover target, cursor and pointer-move
//                    handler in one walk, culled by the hit data's index
//                    (every move after the first on the same hit data; goal:
//                    under 20 µs)
//   PointerMoveFirst the first move on new hit data: the same walk, plain
//   PointerMove3     the same three questions one walk each, unculled (how
//                    a move asked them before)
//   HitCacheRebuild  the hit data rebuilt from the view as a press after an
//                    update does: incremental mount against the previous
//                    tree, fresh layout (goal: at most 1.2 × FreshMount)
//   FreshMount       a plain mount and layout of the same view
#include <benchmark/benchmark.h>

#include <variant>

#include "nivora_compositor/render/hit.hpp"
#include "nivora_compositor/render/retenido.hpp"
#include "nivora_ui/nivora_ui.hpp"

namespace {

using Msg = std::variant<int>;
using V = nivora_ui::View<Msg>;
using plat::flexgrid::px;

// 40 rows of 49 cells with text, hover backgrounds and click messages.
V arbol() {
  std::vector<V> filas;
  for (int r = 0; r < 40; ++r) {
    std::vector<V> celdas;
    for (int c = 0; c < 49; ++c)
      celdas.push_back(V{}.size(px(20), px(16)).hover_background({1, 1, 1, 0.2f}).on_click(Msg(r * 100 + c)).cursor(
          nivora_compositor::view::CursorKind::Pointer));
    celdas[0] = V{}.size(px(20), px(16)).text_aligned("f" + std::to_string(r), 10, {1, 1, 1, 1},
                                                       nivora_text::TextAlign::Start);
    filas.push_back(V{}.row().children(std::move(celdas)));
  }
  return V{}.column().size(px(1080), px(760)).children(std::move(filas));
}

struct Montado {
  nivora_compositor::render::montaje::Mounted mounted;
  nivora_layout::ComputedLayout layout;
};

Montado montar(nivora_text::Typesetter& ts, std::optional<nivora_compositor::render::montaje::Mounted> previo) {
  namespace render = nivora_compositor::render;
  nivora_layout::LayoutTree tree;
  auto remount = render::retenido::mount_incremental_reciclando(tree, arbol().into_node(), std::nullopt, std::move(previo));
  const render::montaje::LeafMeasure measure(ts, remount.mounted);
  auto layout = tree.compute_with_measure_reciclando(remount.mounted.root, 1080, 760, measure, std::nullopt);
  return {std::move(remount.mounted), *std::move(layout)};
}

nivora_ui::RenderCache cache_de(Montado m) {
  return nivora_ui::RenderCache{.drop_hover = std::nullopt,
                                .overlay = std::nullopt,
                                .mounted = std::move(m.mounted),
                                .layout = std::move(m.layout)};
}

void PointerMove(benchmark::State& state) {
  namespace input = nivora_ui::eventloop::input;
  nivora_text::Typesetter ts;
  const nivora_ui::RenderCache cache = cache_de(montar(ts, std::nullopt));
  float x = 0;
  for (auto _ : state) {
    x = x > 1000 ? 0 : x + 7;
    benchmark::DoNotOptimize(input::arbol_de(cache).preguntar(x, 300, input::kPreguntasMovimiento));
  }
}
BENCHMARK(PointerMove)->Unit(benchmark::kMicrosecond);

void PointerMoveFirst(benchmark::State& state) {
  namespace input = nivora_ui::eventloop::input;
  nivora_text::Typesetter ts;
  const nivora_ui::RenderCache cache = cache_de(montar(ts, std::nullopt));
  float x = 0;
  for (auto _ : state) {
    x = x > 1000 ? 0 : x + 7;
    const nivora_ui::LazyHitIndex fresh;
    const input::Arbol arbol{cache.mounted, cache.layout, fresh};
    benchmark::DoNotOptimize(arbol.preguntar(x, 300, input::kPreguntasMovimiento));
  }
}
BENCHMARK(PointerMoveFirst)->Unit(benchmark::kMicrosecond);

void PointerMove3(benchmark::State& state) {
  namespace hit = nivora_compositor::render::hit;
  nivora_text::Typesetter ts;
  const Montado m = montar(ts, std::nullopt);
  float x = 0;
  for (auto _ : state) {
    x = x > 1000 ? 0 : x + 7;
    benchmark::DoNotOptimize(hit::hit_test_pred(m.mounted, m.layout, x, 300, hit::IsHoverTarget{}));
    benchmark::DoNotOptimize(hit::hit_test_cursor(m.mounted, m.layout, x, 300));
    benchmark::DoNotOptimize(hit::hit_test_pred(m.mounted, m.layout, x, 300, hit::IsPointerMoveTarget{}));
  }
}
BENCHMARK(PointerMove3)->Unit(benchmark::kMicrosecond);

void HitCacheRebuild(benchmark::State& state) {
  nivora_text::Typesetter ts;
  Montado previo = montar(ts, std::nullopt);
  for (auto _ : state) previo = montar(ts, std::move(previo.mounted));
  state.counters["nodos"] = static_cast<double>(previo.mounted.nodes.size());
}
BENCHMARK(HitCacheRebuild)->Unit(benchmark::kMicrosecond);

void FreshMount(benchmark::State& state) {
  nivora_text::Typesetter ts;
  for (auto _ : state) benchmark::DoNotOptimize(montar(ts, std::nullopt));
}
BENCHMARK(FreshMount)->Unit(benchmark::kMicrosecond);

}  // namespace
