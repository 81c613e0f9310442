// What the frame statistics add to every full frame: the redraw's measurer
// through all its phase marks and the sample's hand-over, with statistics off
// (goal: nothing measurable) and on with the default interval of 60, the
// report of every 60th frame included (goal: under 5 µs per frame). The
// report lines go to standard error: run with 2>/dev/null.
#include <benchmark/benchmark.h>

#include <optional>

#include "nivora_ui/eventloop/medidor.hpp"
#include "nivora_ui/nivora_ui.hpp"

namespace {

void un_cuadro(std::optional<std::size_t> n, const nivora_compositor::view::Node& vista) {
  nivora_ui::eventloop::perf::Medidor medidor(n);
  medidor.adquirido();
  medidor.vistas(vista);
  medidor.montado(true, true, true);
  medidor.medido();
  medidor.pintado();
  medidor.rasterizado();
  medidor.compuesto(0, 0, 0, false);
  medidor.enviado();
  medidor.presentado(500, 10, 2);
}

void PerFrame(benchmark::State& state) {
  const std::optional<std::size_t> n =
      state.range(0) == 0 ? std::nullopt : std::optional<std::size_t>(static_cast<std::size_t>(state.range(0)));
  using V = nivora_ui::View<int>;
  const V vista = V{}.child(V{}).child(V{});
  for (auto _ : state) {
    un_cuadro(n, vista.node());
    benchmark::ClobberMemory();
  }
  state.SetLabel(n ? "statistics on, N=60" : "statistics off");
}
BENCHMARK(PerFrame)->Arg(0)->Arg(60);

// The baseline of "nothing measurable": an empty frame loop.
void EmptyFrame(benchmark::State& state) {
  for (auto _ : state) benchmark::ClobberMemory();
}
BENCHMARK(EmptyFrame);

}  // namespace
