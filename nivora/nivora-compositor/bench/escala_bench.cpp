// The steady frame as trees grow: the shared grid (rejilla.hpp) at about
// 1,000, 2,000, 10,000 and 100,000 nodes, each frame differing from the one
// before by one label's text or one box's colour (the two alternate, so every
// frame has exactly one change). Measured apart and together, as the window
// runs them: the retained mount, the layout, the painting (the range painter
// over the whole tree, or the repaint cache over a tree whose sections of 20
// rows are repaint boundaries), and the whole frame. Building the
// application's view tree is not timed.
//
// Counters: nodes; us_por_nodo (the timed part, wall clock); per frame, timed
// or not: etiquetas_formadas (the typesetter's misses: labels shaped again
// although at most one text changed) and, with boundaries, the repaint
// cache's hits and misses.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "nivora_compositor/nivora_compositor.hpp"
#include "nivora_text/typesetter.hpp"
#include "rejilla.hpp"
#include "ventana.hpp"

namespace {

using namespace nivora_compositor;
using namespace nivora_compositor::render;

enum class Cambio { Color, Etiqueta };
enum class Pintado { Rango, ConBoundaries };

// A label in row 1 and a box beside it: inside the first section.
constexpr int kCeldaDelCambio = 100 + 3;

bench_rejilla::Rejilla opciones(int nodos, Pintado pintado, Cambio cambio, bool cambiada) {
  bench_rejilla::Rejilla r;
  r.filas = nodos / (bench_rejilla::kCeldasPorFila + 1);
  r.filas_por_seccion = 20;
  r.boundaries = pintado == Pintado::ConBoundaries;
  if (cambiada && cambio == Cambio::Color) r.celda_cambiada = kCeldaDelCambio + 1;
  if (cambiada && cambio == Cambio::Etiqueta) r.etiqueta_cambiada = kCeldaDelCambio;
  return r;
}

enum class Medido { Montaje, Layout, Pintado, Frame };

void escala(benchmark::State& state, Medido medido, Pintado pintado, int nodos, Cambio cambio) {
  bench_ventana::Ventana v;
  const bool con_boundaries = pintado == Pintado::ConBoundaries;
  const bench_rejilla::Rejilla base = opciones(nodos, pintado, cambio, false);
  const bench_rejilla::Rejilla cambiada = opciones(nodos, pintado, cambio, true);
  bool siguiente_cambiada = false;
  const auto vista = [&] {
    const bench_rejilla::Rejilla& r = siguiente_cambiada ? cambiada : base;
    siguiente_cambiada = !siguiente_cambiada;
    return bench_rejilla::rejilla(r).into_node();
  };
  // Two frames first: every recycled list sized and both variants seen.
  for (int i = 0; i < 2; ++i) {
    v.montar(vista());
    v.medir();
    v.pintar(con_boundaries);
  }
  const std::uint64_t misses_antes = v.typesetter.cache().misses;
  const std::uint64_t hits_cache_antes = v.repaint.hits(), misses_cache_antes = v.repaint.misses();
  std::chrono::steady_clock::duration medido_total{};
  for (auto _ : state) {
    state.PauseTiming();
    view::NodePtr nodo = vista();
    if (medido != Medido::Frame && medido != Medido::Montaje) {
      v.montar(std::move(nodo));
      if (medido == Medido::Pintado) v.medir();
    }
    state.ResumeTiming();
    const auto inicio = std::chrono::steady_clock::now();
    if (medido == Medido::Frame || medido == Medido::Montaje) v.montar(std::move(nodo));
    if (medido == Medido::Frame || medido == Medido::Layout) v.medir();
    if (medido == Medido::Frame || medido == Medido::Pintado) v.pintar(con_boundaries);
    medido_total += std::chrono::steady_clock::now() - inicio;
    if (medido == Medido::Montaje || medido == Medido::Layout) {
      // Keeps the window's state whole for the next frame, untimed.
      state.PauseTiming();
      if (medido == Medido::Montaje) v.medir();
      v.pintar(con_boundaries);
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(v.scene.encoding().path_data.data());
  }
  const double montados = static_cast<double>(v.mounted->nodes.size());
  state.counters["nodes"] = montados;
  state.counters["us_por_nodo"] = std::chrono::duration<double, std::micro>(medido_total).count() /
                                  static_cast<double>(state.iterations()) / montados;
  state.counters["etiquetas_formadas"] = benchmark::Counter(
      static_cast<double>(v.typesetter.cache().misses - misses_antes), benchmark::Counter::kAvgIterations);
  if (pintado == Pintado::ConBoundaries) {
    state.counters["cache_hits"] = benchmark::Counter(static_cast<double>(v.repaint.hits() - hits_cache_antes),
                                                      benchmark::Counter::kAvgIterations);
    state.counters["cache_misses"] = benchmark::Counter(static_cast<double>(v.repaint.misses() - misses_cache_antes),
                                                        benchmark::Counter::kAvgIterations);
  }
}

// Nodes (about) and the change of every benchmark. The untimed part of an
// iteration (building the view tree, and the frame's other steps) can be many
// times the timed one, so the iterations are fixed, fewer for larger trees,
// rather than grown until the timed part alone fills the minimum time.
const int registrados = [] {
  struct Medida {
    const char* nombre;
    Medido medido;
    Pintado pintado;
  };
  for (const Medida m : {Medida{"BM_EscalaMontaje", Medido::Montaje, Pintado::Rango},
                         Medida{"BM_EscalaLayout", Medido::Layout, Pintado::Rango},
                         Medida{"BM_EscalaPintado", Medido::Pintado, Pintado::Rango},
                         Medida{"BM_EscalaPintadoConBoundaries", Medido::Pintado, Pintado::ConBoundaries},
                         Medida{"BM_EscalaFrame", Medido::Frame, Pintado::Rango},
                         Medida{"BM_EscalaFrameConBoundaries", Medido::Frame, Pintado::ConBoundaries}})
    for (const int nodos : {1'000, 2'000, 10'000, 100'000})
      for (const Cambio cambio : {Cambio::Color, Cambio::Etiqueta}) {
        const std::string nombre = std::string(m.nombre) + "/nodos:" + std::to_string(nodos) +
                                   (cambio == Cambio::Color ? "/un_color" : "/una_etiqueta");
        benchmark::RegisterBenchmark(nombre.c_str(),
                                     [m, nodos, cambio](benchmark::State& state) {
                                       escala(state, m.medido, m.pintado, nodos, cambio);
                                     })
            ->Iterations(std::max(5, 200'000 / nodos))
            ->Unit(benchmark::kMillisecond);
      }
  return 0;
}();

}  // namespace
