// The frame redraw on the real GPU stack (run under xvfb-run; the vector
// raster runs on the CPU):
//   FullFrame/ejemplo     the example-sized view, full path every frame
//   FullFrame/juego       a game-like 1080 × 760 view of ~2,000 nodes with
//                         text and shadows (goal: p95 < 16 ms, stretch 8 ms)
//   RetainedDecision      deciding that the kept frame can be presented
//                         (goal: < 50 µs)
//   SmallChange           one small node changes in the game-like view (goal:
//                         under a third of its full frame)
// Each figure records LP_NUM_THREADS and the core count.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "nivora_ui/eventloop/gpu_stack.hpp"
#include "nivora_ui/eventloop/partes.hpp"

namespace {

using Msg = int;

struct Modelo {
  // -1 matches no cell, as the cells are numbered from 0.
  int marcado = -1;  // the highlighted cell
  bool grande = true;
};

// 1,000 cells with one child each under one container: 1 + 2 × 1,000 = 2,001 nodes. The highlight
// changes only a cell's colour, so the layout stays the same whichever cell is marked.
nivora_ui::View<Msg> vista_juego(const Modelo& model) {
  using V = nivora_ui::View<Msg>;
  using nivora_compositor::view::Color;
  using plat::flexgrid::px;
  std::vector<V> cells;
  for (int i = 0; i < 1000; ++i) {
    V cell = V{}.size(px(40), px(28))
                 .background(i == model.marcado ? Color{0.9f, 0.3f, 0.2f, 1} : Color{0.2f, 0.25f, 0.3f, 1})
                 .radius(4);
    // 100 of the cells get a shadow and 250 a text; the other 750 hold a small box instead, so the
    // node count does not depend on the mix.
    if (i % 10 == 0) cell = std::move(cell).shadow({Color{0, 0, 0, 0.5f}, 3, 0, 2, 0});
    if (i % 4 == 0) cell = std::move(cell).child(V{}.text_aligned(std::to_string(i), 11, {1, 1, 1, 1},
                                                                  nivora_text::TextAlign::Start));
    else cell = std::move(cell).child(V{}.size(px(6), px(6)).background({1, 1, 1, 0.4f}));
    cells.push_back(std::move(cell));
  }
  // At 1080 wide, 25 cells fit in a row (25 × 40 + 24 × 2 = 1,048), so there are 40 rows, which
  // run past the bottom of a 760-high window.
  return V{}.row().wrap().gap(2, 2).padding(8).size(plat::flexgrid::percent(100), plat::flexgrid::percent(100))
      .background({0.1f, 0.1f, 0.12f, 1}).children(std::move(cells));
}

// Ignores the model, so it draws the same whatever message arrives.
nivora_ui::View<Msg> vista_ejemplo(const Modelo&) {
  using V = nivora_ui::View<Msg>;
  using plat::flexgrid::px;
  return V{}.column().padding(32).gap(16, 16).size(plat::flexgrid::percent(100), plat::flexgrid::percent(100))
      .background({0.12f, 0.13f, 0.16f, 1})
      .children(V{}.text_aligned("contador: 0", 32, {1, 1, 1, 1}, nivora_text::TextAlign::Start),
                V{}.size(px(160), px(48)).background({0.2f, 0.5f, 0.8f, 1}).radius(8).padding(12)
                    .child(V{}.text_aligned("Sumar", 20, {1, 1, 1, 1}, nivora_text::TextAlign::Center)));
}

template <bool Juego>
struct App {
  using Msg = ::Msg;
  using Model = Modelo;
  static std::string_view title() { return "nivora · bench redraw"; }
  static Model init(const nivora_ui::Handle<Msg>&) { return {}; }
  static Model update(Model m, Msg msg, const nivora_ui::Handle<Msg>&) {
    // The message is the number of the cell to highlight. Moving the highlight recolours two
    // cells: the old one goes back and the new one lights up.
    m.marcado = msg;
    return m;
  }
  static nivora_ui::View<Msg> view(const Model& m) { return Juego ? vista_juego(m) : vista_ejemplo(m); }
  static std::optional<nivora_ui::View<Msg>> view_overlay(const Model&) { return std::nullopt; }
  static std::optional<Msg> on_key(const Model&, const nivora_ui::KeyEvent&) { return std::nullopt; }
  static std::optional<Msg> on_ime(const Model&, const nivora_ui::ImeEvent&) { return std::nullopt; }
};

// Opens the window first, as the GPU stack and the accessibility adapter are made from it. Returns
// null when there is no window, and the callers must check that before using the state.
template <class A>
std::unique_ptr<nivora_ui::RuntimeState<A>> estado() {
  auto window = plat::window::Window::create({.title = "bench", .width = 1080, .height = 760, .visible = true});
  if (!window) return nullptr;
  auto stack = nivora_ui::eventloop::levantar_gpu(*window);
  auto adapter = nivora_ui::A11yAdapter::create(**window, {}, {}, {});
  return std::make_unique<nivora_ui::RuntimeState<A>>(*window, std::move(stack), adapter, Modelo{}, false);
}

void anotar_entorno(benchmark::State& state) {
  const char* lp = std::getenv("LP_NUM_THREADS");
  // -1 stands for an unset variable, which atof could not tell from other text, since it gives 0
  // for what is not a number.
  state.counters["LP_NUM_THREADS"] = lp != nullptr ? std::atof(lp) : -1;
  state.counters["cores"] = std::thread::hardware_concurrency();
}

// Sorts the caller's samples in place, so their order in time is lost. With 60 samples, p95 is
// index 57, the third slowest, and the median is index 30.
void p95(benchmark::State& state, std::vector<double>& ms) {
  // Without samples the indexes below would read past the end.
  if (ms.empty()) return;
  std::sort(ms.begin(), ms.end());
  state.counters["p95_ms"] = ms[ms.size() * 95 / 100];
  state.counters["median_ms"] = ms[ms.size() / 2];
}

template <bool Juego>
void FullFrame(benchmark::State& state) {
  using A = App<Juego>;
  auto st = estado<A>();
  if (!st) return state.SkipWithError("no window");
  const auto handle = nivora_ui::Handle<Msg>::inert();
  std::vector<double> ms;
  for (auto _ : state) {
    // All three resets come before the clock starts, so they stay out of the p95 and median,
    // though the benchmark's own time includes them.
    st->invalidar_render();
    st->last_frame_gpu_work.reset();  // never the retained path
    st->renderer.olvidar_cambios();   // and a whole raster, not only what changed
    const auto start = std::chrono::steady_clock::now();
    nivora_ui::eventloop::redraw::handle_redraw<A>(*st, handle);
    // Waits for the device, so that the sample covers the GPU's work and not just its submission.
    st->gpu.device.wait_idle();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  p95(state, ms);
  // Reports 0 when no frame left a render cache behind.
  state.counters["nodes"] = st->render_cache ? static_cast<double>(st->render_cache->mounted.nodes.size()) : 0;
  anotar_entorno(state);
}

void RetainedDecision(benchmark::State& state) {
  using A = App<true>;
  auto st = estado<A>();
  if (!st) return state.SkipWithError("no window");
  const auto handle = nivora_ui::Handle<Msg>::inert();
  // A frame has to be drawn first, or there would be none to keep.
  nivora_ui::eventloop::redraw::handle_redraw<A>(*st, handle);
  // Checked once before timing: a refusal could return early and would give a figure for the wrong
  // answer.
  if (!nivora_ui::eventloop::redraw::retenible(*st)) return state.SkipWithError("retained conditions do not hold");
  for (auto _ : state) benchmark::DoNotOptimize(nivora_ui::eventloop::redraw::retenible(*st));
  anotar_entorno(state);
}

void SmallChange(benchmark::State& state) {
  using A = App<true>;
  auto st = estado<A>();
  if (!st) return state.SkipWithError("no window");
  const auto handle = nivora_ui::Handle<Msg>::inert();
  // Drawn untimed, so that the first sample is already a change to an existing frame.
  nivora_ui::eventloop::redraw::handle_redraw<A>(*st, handle);
  std::vector<double> ms;
  int cell = 0;
  for (auto _ : state) {
    // Goes through cells 3 to 9 and starts again, so two messages in a row never mark the same
    // cell and each frame has a real change. These cells are all in the first row and have no
    // shadow.
    nivora_ui::aplicar_mensaje<A>(*st, (cell++ % 7) + 3, handle);
    const auto start = std::chrono::steady_clock::now();
    nivora_ui::eventloop::redraw::handle_redraw<A>(*st, handle);
    st->gpu.device.wait_idle();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  p95(state, ms);
  anotar_entorno(state);
}

// The fixed count gives p95 enough samples. RetainedDecision collects none, so the library chooses
// its iterations.
BENCHMARK(FullFrame<false>)->Name("FullFrame/ejemplo")->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(FullFrame<true>)->Name("FullFrame/juego")->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(RetainedDecision);
BENCHMARK(SmallChange)->Unit(benchmark::kMillisecond)->Iterations(60);

}  // namespace
