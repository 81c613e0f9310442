// What the frame statistics add to every full frame: the redraw's measurer
// through all its phase marks and the sample's hand-over, with statistics off
// (goal: nothing measurable; run with NIVORA_PERF unset) and on with the default interval of 60, the
// report of every 60th frame included (goal: under 5 µs per frame). The
// report lines go to standard error: run with 2>/dev/null.
#include <benchmark/benchmark.h>

#include <optional>

#include "nivora_ui/eventloop/medidor.hpp"
#include "nivora_ui/eventloop/partes.hpp"

namespace {

void un_cuadro(nivora_ui::eventloop::perf::Medidor& medidor, const nivora_compositor::view::Node& vista) {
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

using V = nivora_ui::View<int>;

// As the redraw makes it, reading the switch (unset here).
void PerFrameOff(benchmark::State& state) {
  const V vista = V{}.child(V{}).child(V{});
  for (auto _ : state) {
    nivora_ui::eventloop::perf::Medidor medidor;
    un_cuadro(medidor, vista.node());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(PerFrameOff);

void PerFrameOn(benchmark::State& state) {
  const V vista = V{}.child(V{}).child(V{});
  for (auto _ : state) {
    nivora_ui::eventloop::perf::Medidor medidor(std::optional<std::size_t>(60));
    un_cuadro(medidor, vista.node());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(PerFrameOn);

// The baseline of "nothing measurable": an empty frame loop.
void EmptyFrame(benchmark::State& state) {
  for (auto _ : state) benchmark::ClobberMemory();
}
BENCHMARK(EmptyFrame);

}  // namespace
