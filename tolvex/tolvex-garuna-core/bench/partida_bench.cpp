#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "tolvex_garuna_core/juego/generador.hpp"
#include "tolvex_garuna_core/partida/partida_firmada.hpp"
#include "tolvex_garuna_core/partida/sesion.hpp"

namespace {

using namespace tolvex_garuna_core;
using juego::piso::Jugada;

constexpr std::uint32_t DIA = 20250101;
constexpr std::array<std::uint8_t, 32> IDENTIDAD{1, 2, 3, 4, 5, 6, 7, 8};

// A 1,000-move match that wins floor after floor with each floor's herding
// moves, as a strong player would.
partida::SesionGaruna partida_de_mil() {
  auto s = partida::SesionGaruna::nueva(DIA, IDENTIDAD);
  while (s.escritor.log().entradas.size() < 1000) {
    const std::uint32_t k = s.motor.piso;
    const auto generado = juego::generador::generar_piso(azar::semilla_de_piso(s.garuna, k), 80,
                                                         juego::generador::nivel_de(juego::motor::nivel_base(s.garuna) + k));
    for (auto j : generado.jugadas) {
      if (s.escritor.log().entradas.size() == 1000) break;
      (void)s.jugar(j);
    }
  }
  return s;
}

void BM_JugarUnaJugada(benchmark::State& state) {
  auto s = partida::SesionGaruna::nueva(DIA, IDENTIDAD);
  for (auto _ : state) {
    benchmark::DoNotOptimize(s.jugar(Jugada::Esperar));
    if (s.motor.turnos < 20) {
      state.PauseTiming();
      s = partida::SesionGaruna::nueva(DIA, IDENTIDAD);
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_JugarUnaJugada);

// What the verification tool does with a file: decode, rebuild the log,
// verify every signature from the genesis root, replay.
void BM_ComprobarPartidaDeMil(benchmark::State& state) {
  const auto bytes =
      partida::PartidaFirmada::desde_log(DIA, azar::garuna_del_dia(DIA), partida_de_mil().escritor.log()).bytes();
  for (auto _ : state) {
    auto p = partida::PartidaFirmada::leer(bytes);
    benchmark::DoNotOptimize(partida::comprobar(*p));
  }
  state.counters["entradas"] = 1000;
}
BENCHMARK(BM_ComprobarPartidaDeMil)->Unit(benchmark::kMillisecond);

// The record decoded and its moves replayed without any signature check. The
// engine generates each next floor as one is won, so this is mostly floor
// regeneration (see BM_generar_piso); decoding and applying the moves are a
// small part.
void BM_RegenerarPisosAlReproducirSinFirmas(benchmark::State& state) {
  const auto s = partida_de_mil();
  const auto registro = partida::PartidaFirmada::desde_log(DIA, s.garuna, s.escritor.log());
  std::uint32_t pisos = 0;
  for (auto _ : state) {
    auto p = partida::PartidaFirmada::leer(registro.bytes());
    auto motor = juego::motor::Garuna::nuevo(p->garuna);
    for (const auto& e : p->entradas) {
      if (auto v = partida::PartidaFirmada::esquema_de(e.payload); v && *v < 6) (void)motor.aplicar(static_cast<Jugada>(*v));
    }
    pisos = motor.piso + 1;
    benchmark::DoNotOptimize(motor);
  }
  state.counters["pisos_generados"] = pisos;
}
BENCHMARK(BM_RegenerarPisosAlReproducirSinFirmas)->Unit(benchmark::kMillisecond);

}  // namespace
