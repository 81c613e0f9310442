// Pointer input on a 2,000-node tree (1080 × 760):
//   PointerMoveFirst the first pointer move after an update that changed the
//                    model, as the event loop meets it: the update drops the
//                    hit data and the next frame draws the new model and
//                    keeps its hit data (both untimed), then the move is
//                    handed to the runtime as the window delivers it (timed):
//                    hover target, cursor and pointer-move handler; the
//                    hover changes (to the cell the update changed), so the
//                    move also drops the hit data and asks for a frame
//                    (goal: under 20 µs; real window and GPU stack: run
//                    under xvfb-run)
//   PointerMove      a later move on the same hit data: the same three
//                    questions in one walk, culled by the tree's hit index
//                    (goal: under 20 µs)
//   PointerMove3     the same three questions one walk each, unculled (how
//                    a move asked them before)
//   FrameHover/0     what a frame spent on hit data before: its hover asked
//                    in a plain walk of the tree it drew
//   FrameHover/1     what it spends now: the tree's hit index built, and the
//                    hover asked with it
//   HitCacheRebuild  the hit data rebuilt from the view as a press after an
//                    update does: incremental mount against the previous
//                    tree, fresh layout (goal: at most 1.2 × FreshMount)
//   FreshMount       a plain mount and layout of the same view
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <variant>

#include "nivora_compositor/render/hit.hpp"
#include "nivora_compositor/render/retenido.hpp"
#include "nivora_ui/eventloop/gpu_stack.hpp"
#include "nivora_ui/eventloop/partes.hpp"

namespace {

using Msg = std::variant<int>;
using V = nivora_ui::View<Msg>;
using plat::flexgrid::px;

// 40 rows of 49 cells with text, hover backgrounds and click messages; the
// cell numbered `marcado` (r × 100 + c) has a background.
V arbol(int marcado = -1) {
  std::vector<V> filas;
  for (int r = 0; r < 40; ++r) {
    std::vector<V> celdas;
    for (int c = 0; c < 49; ++c) {
      V celda = V{}.size(px(20), px(16))
                    .hover_background({1, 1, 1, 0.2f})
                    .on_click(Msg(r * 100 + c))
                    .cursor(nivora_compositor::view::CursorKind::Pointer);
      if (r * 100 + c == marcado) celda = std::move(celda).background({0.9f, 0.3f, 0.2f, 1});
      celdas.push_back(std::move(celda));
    }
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

// Mounts and lays out the view in `tree` (cleared first), against the
// previous mount when given, into the storage of `reciclado` when given.
Montado montar_en(nivora_layout::LayoutTree& tree, nivora_text::Typesetter& ts,
                  std::optional<nivora_compositor::render::montaje::Mounted> previo,
                  std::optional<nivora_layout::ComputedLayout> reciclado) {
  namespace render = nivora_compositor::render;
  tree.clear();
  auto remount = render::retenido::mount_incremental_reciclando(tree, arbol().into_node(), std::nullopt, std::move(previo));
  const render::montaje::LeafMeasure measure(ts, remount.mounted);
  auto layout = tree.compute_with_measure_reciclando(remount.mounted.root, 1080, 760, measure, std::move(reciclado));
  return {std::move(remount.mounted), *std::move(layout)};
}

Montado montar(nivora_text::Typesetter& ts, std::optional<nivora_compositor::render::montaje::Mounted> previo) {
  nivora_layout::LayoutTree tree;
  return montar_en(tree, ts, std::move(previo), std::nullopt);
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

// The application of PointerMoveFirst: its model is the marked cell.
struct AppArbol {
  using Msg = ::Msg;
  struct Model {
    int marcado = -1;
  };
  static std::string_view title() { return "nivora · bench input"; }
  static Model init(const nivora_ui::Handle<Msg>&) { return {}; }
  static Model update(Model, Msg msg, const nivora_ui::Handle<Msg>&) { return {std::get<int>(msg)}; }
  static V view(const Model& m) { return arbol(m.marcado); }
  static std::optional<V> view_overlay(const Model&) { return std::nullopt; }
  static std::optional<Msg> on_key(const Model&, const nivora_ui::KeyEvent&) { return std::nullopt; }
  static std::optional<Msg> on_ime(const Model&, const nivora_ui::ImeEvent&) { return std::nullopt; }
};

// The loop as a window event's handler sees it; a pointer move only reads
// the clock.
class LoopQuieto final : public plat::window::ActiveEventLoop {
 public:
  std::expected<std::shared_ptr<plat::window::Window>, plat::window::Error> create_window(
      const plat::window::WindowOptions&) override {
    return std::unexpected(plat::window::Error{plat::window::Error::Kind::CreateWindow, "no windows here"});
  }
  void exit() override {}
  bool exiting() const override { return false; }
  void set_control_flow(plat::window::ControlFlow) override {}
  plat::window::ControlFlow control_flow() const override { return {}; }
  plat::window::Instant now() const override { return std::chrono::steady_clock::now(); }
};

void PointerMoveFirst(benchmark::State& state) {
  using A = AppArbol;
  auto window = plat::window::Window::create({.title = "bench", .width = 1080, .height = 760, .visible = true});
  if (!window) return state.SkipWithError("no window");
  nivora_ui::Runtime<A> runtime(nivora_ui::Handle<Msg>::inert());
  runtime.state.emplace(*window, nivora_ui::eventloop::levantar_gpu(*window),
                        nivora_ui::A11yAdapter::create(**window, {}, {}, {}), A::Model{}, false);
  auto& st = *runtime.state;
  LoopQuieto loop;
  int celda = 0;
  int cambios = 0;
  for (auto _ : state) {
    // Row 18 (y 288 to 304), a cell further on each time.
    celda = celda % 48 + 1;
    nivora_ui::aplicar_mensaje<A>(st, Msg(1800 + celda), runtime.handle);
    nivora_ui::eventloop::redraw::handle_redraw<A>(st, runtime.handle);
    st.gpu.device.wait_idle();
    const auto antes = st.hover;
    const auto start = std::chrono::steady_clock::now();
    runtime.handle_primary_window_event(loop, plat::window::ev::CursorMoved{0, 20.0 * celda + 10, 300});
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    cambios += st.hover != antes;
  }
  state.counters["hover_cambiado"] = static_cast<double>(cambios) / static_cast<double>(state.iterations());
}
BENCHMARK(PointerMoveFirst)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(100);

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

void FrameHover(benchmark::State& state) {
  namespace hit = nivora_compositor::render::hit;
  namespace input = nivora_ui::eventloop::input;
  nivora_text::Typesetter ts;
  const Montado m = montar(ts, std::nullopt);
  const hit::HitQuestions hover{hit::HitQuestion::Hover};
  float x = 0;
  for (auto _ : state) {
    x = x > 1000 ? 0 : x + 7;
    if (state.range(0) == 0)
      benchmark::DoNotOptimize(hit::hit_test_questions(m.mounted, m.layout, x, 300, hover));
    else
      benchmark::DoNotOptimize(input::preguntar_al_cuadro(m.mounted, m.layout, x, 300, hover));
  }
}
BENCHMARK(FrameHover)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Both keep one layout tree (cleared each time) and recycle the computed
// layout's storage, and draw once before timing: with a new tree and new
// storage in every iteration, what is timed is the kernel faulting the
// storage in, which swings by tens of milliseconds from one process to the
// next.
void HitCacheRebuild(benchmark::State& state) {
  nivora_text::Typesetter ts;
  nivora_layout::LayoutTree tree;
  Montado previo = montar_en(tree, ts, std::nullopt, std::nullopt);
  previo = montar_en(tree, ts, std::move(previo.mounted), std::move(previo.layout));
  for (auto _ : state) previo = montar_en(tree, ts, std::move(previo.mounted), std::move(previo.layout));
  state.counters["nodos"] = static_cast<double>(previo.mounted.nodes.size());
}
BENCHMARK(HitCacheRebuild)->Unit(benchmark::kMicrosecond);

void FreshMount(benchmark::State& state) {
  nivora_text::Typesetter ts;
  nivora_layout::LayoutTree tree;
  Montado m = montar_en(tree, ts, std::nullopt, std::nullopt);
  m = montar_en(tree, ts, std::nullopt, std::move(m.layout));
  for (auto _ : state) {
    m = montar_en(tree, ts, std::nullopt, std::move(m.layout));
    benchmark::DoNotOptimize(m.mounted.nodes.data());
  }
}
BENCHMARK(FreshMount)->Unit(benchmark::kMicrosecond);

}  // namespace
