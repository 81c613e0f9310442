// One frame of the isometric board at the main view's size (618 × 706) with
// the most enemies a level has (10, half of them frozen) during a move
// animation: the faces built and sorted, then (the second) painted into a
// scene with the labels and rasterised. Goal: the whole frame under 4 ms.
// The rasteriser takes most of it: filling the target alone costs ~0.7 ms.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "nivora_widget_testing/montaje.hpp"
#include "plat/raster/rasterizer.hpp"
#include "tolvex_garuna_core/juego/motor.hpp"
#include "tolvex_garuna_nivora/tablero_iso.hpp"

namespace {

using namespace tolvex_garuna_nivora;
using tolvex_garuna_core::juego::piso::Enemigo;
using tolvex_garuna_core::juego::piso::Piso;

constexpr std::uint32_t ANCHO = 618;
constexpr std::uint32_t ALTO = 706;

iso::Tablero lleno() {
  iso::Tablero t = iso::Tablero::del_motor(Garuna::nuevo(0x5eed));
  t.enemigos.clear();
  for (std::uint8_t i = 0; i < 10; ++i) {
    t.enemigos.push_back(Enemigo{{static_cast<std::uint8_t>(i % 6), static_cast<std::uint8_t>(i < 6 ? 0 : 5)}, i % 2 == 0});
  }
  t.descanso = {2, 3};
  Piso antes = Piso::sembrado(2, 2, t.enemigos);
  Piso despues = Piso::sembrado(2, 3, t.enemigos);
  t.turno = Turno{antes, despues, despues, 0.2f};
  return t;
}

void BM_CarasDelTablero(benchmark::State& state) {
  const iso::Tablero t = lleno();
  iso::Caras caras;
  caras.reserve(512);
  for (auto _ : state) {
    iso::caras_del_tablero(caras, t, 0, 0, ANCHO, ALTO);
    benchmark::DoNotOptimize(caras.data());
  }
  state.counters["caras"] = static_cast<double>(caras.size());
}
BENCHMARK(BM_CarasDelTablero)->Unit(benchmark::kMicrosecond);

void BM_CuadroCompleto(benchmark::State& state) {
  const iso::Tablero t = lleno();
  auto& typesetter = nivora_widget_testing::typesetter();
  plat::scene::Scene scene;
  plat::raster::Rasterizer raster;
  plat::raster::RgbaImage imagen{ANCHO, ALTO, std::vector<std::uint8_t>(std::size_t{ANCHO} * ALTO * 4)};
  for (auto _ : state) {
    scene.reset();
    iso::Caras caras;
    caras.reserve(512);
    iso::pintar_tablero(scene, typesetter, t, 0, 0, ANCHO, ALTO, caras);
    auto hecho = raster.render(scene, imagen.view(), t.tema.tonos[3]);
    benchmark::DoNotOptimize(hecho);
  }
}
BENCHMARK(BM_CuadroCompleto)->Unit(benchmark::kMicrosecond);

// The rasteriser's share: the frame's recorded scene replayed (1), beside an
// empty scene (0), which costs the fill of the target alone.
void BM_RasterDelCuadro(benchmark::State& state) {
  const iso::Tablero t = lleno();
  plat::scene::Scene scene;
  if (state.range(0) == 1) {
    iso::Caras caras;
    iso::pintar_tablero(scene, nivora_widget_testing::typesetter(), t, 0, 0, ANCHO, ALTO, caras);
  }
  plat::raster::Rasterizer raster;
  plat::raster::RgbaImage imagen{ANCHO, ALTO, std::vector<std::uint8_t>(std::size_t{ANCHO} * ALTO * 4)};
  for (auto _ : state) {
    auto hecho = raster.render(scene, imagen.view(), t.tema.tonos[3]);
    benchmark::DoNotOptimize(hecho);
  }
}
BENCHMARK(BM_RasterDelCuadro)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
