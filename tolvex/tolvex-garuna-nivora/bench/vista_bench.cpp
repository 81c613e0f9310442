// One tick of the game window at 1080 × 760 as the runtime makes it: the
// whole `view` built from the model, mounted, laid out and painted into a
// scene (the rasteriser's share is measured apart), with an empty history
// and with the 200 worlds a history file can hold, on the history tab, where
// every row is built. Goal: under 8 ms, so the 30 Hz tick has room.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>

#include "nivora_compositor/render/capas.hpp"
#include "nivora_compositor/render/rango.hpp"
#include "nivora_widget_testing/montaje.hpp"
#include "plat/raster/rasterizer.hpp"
#include "tolvex_garuna_nivora/modelo.hpp"
#include "tolvex_garuna_nivora/mundo.hpp"
#include "tolvex_garuna_nivora/trajes.hpp"
#include "tolvex_garuna_nivora/vista.hpp"

namespace {

using namespace tolvex_garuna_nivora;

constexpr float ANCHO = 1080;
constexpr float ALTO = 760;

Modelo modelo(std::size_t mundos, std::uint8_t diente) {
  std::array<std::uint8_t, 32> semilla{};
  semilla[0] = 7;
  Modelo m = Modelo::nuevo(20250101, Semilla(std::span<const std::uint8_t, 32>(semilla)),
                           std::filesystem::temp_directory_path() / "vista_bench.obj");
  m.historial.intentos.clear();
  std::uint64_t g = m.sesion.garuna;
  for (std::size_t i = 0; i < mundos; ++i) {
    m.historial.empezar(g, 20250101, m.motor().actual);
    g = garuna_siguiente(g);
  }
  m.diente = diente;
  return m;
}

void pintar(plat::scene::Scene& scene, const nivora_widget_testing::Montaje& montaje) {
  plat::geom::Affine transform = plat::geom::Affine::identity();
  nivora_compositor::render::rango::paint_range(scene, montaje.mounted(), montaje.layout(),
                                                nivora_widget_testing::typesetter(), std::nullopt, std::nullopt, 0,
                                                montaje.size(), transform);
  (void)nivora_compositor::render::capas::paint_over_at(scene, montaje.mounted(), montaje.layout(),
                                                        nivora_widget_testing::typesetter(), 0, 0);
}

// range(0): worlds in the history; range(1): the side panel's tab.
void BM_TickDeLaVentana(benchmark::State& state) {
  const Modelo m = modelo(static_cast<std::size_t>(state.range(0)), static_cast<std::uint8_t>(state.range(1)));
  plat::scene::Scene scene;
  std::size_t nodos = 0;
  for (auto _ : state) {
    scene.reset();
    nivora_widget_testing::Montaje montaje(view(m), ANCHO, ALTO);
    pintar(scene, montaje);
    nodos = montaje.size();
    benchmark::DoNotOptimize(scene);
  }
  state.counters["nodos"] = static_cast<double>(nodos);
}
BENCHMARK(BM_TickDeLaVentana)->Args({0, 0})->Args({0, 2})->Args({200, 2})->Unit(benchmark::kMillisecond);

// The same tick with the frame rasterised as well.
void BM_TickConRaster(benchmark::State& state) {
  const Modelo m = modelo(static_cast<std::size_t>(state.range(0)), 2);
  plat::scene::Scene scene;
  plat::raster::Rasterizer raster;
  plat::raster::RgbaImage imagen{static_cast<std::uint32_t>(ANCHO), static_cast<std::uint32_t>(ALTO),
                                 std::vector<std::uint8_t>(std::size_t{1080} * 760 * 4)};
  for (auto _ : state) {
    scene.reset();
    nivora_widget_testing::Montaje montaje(view(m), ANCHO, ALTO);
    pintar(scene, montaje);
    auto hecho = raster.render(scene, imagen.view(), traje_de(0).tema.tonos[0]);
    benchmark::DoNotOptimize(hecho);
  }
}
BENCHMARK(BM_TickConRaster)->Arg(0)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace
