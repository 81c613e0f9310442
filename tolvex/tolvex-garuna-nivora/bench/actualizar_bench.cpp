// Undo (a replay that regenerates every floor and re-signs every kept move),
// the update that wins a floor, and one animation tick.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tolvex_garuna_core/azar.hpp"
#include "tolvex_garuna_core/juego/generador.hpp"
#include "tolvex_garuna_nivora/actualizar.hpp"
#include "tolvex_garuna_nivora/modelo.hpp"

namespace {

using namespace tolvex_garuna_nivora;
namespace core = tolvex_garuna_core;

constexpr std::uint32_t FECHA = 20250101;
constexpr std::array<std::uint8_t, 32> IDENTIDAD{0x9d, 0x61, 0xb1, 0x9d, 0xef, 0xfd, 0x5a, 0x60};

// Match files and the history go to a scratch folder, not the build tree.
struct Carpeta {
  Carpeta() {
    std::string patron = (std::filesystem::temp_directory_path() / "nivora-bench-XXXXXX").string();
    if (::mkdtemp(patron.data()) == nullptr) std::abort();
    ruta = patron;
    std::filesystem::current_path(ruta);
    ::setenv("XDG_DATA_HOME", (ruta / "datos").c_str(), 1);
  }
  ~Carpeta() {
    std::error_code ec;
    std::filesystem::remove_all(ruta, ec);
  }
  std::filesystem::path ruta;
};

// One message, and the files it had written: nothing is left to write while
// the next one is timed.
Modelo enviar(Modelo m, const Msg& msg) {
  bool salir = false;
  m = update(std::move(m), msg, salir);
  m.esperar_escrituras();
  return m;
}

// A match of `n` accepted moves that wins floor after floor with each floor's
// herding moves, so an undo regenerates every floor reached.
Modelo partida_de(std::size_t n) {
  Modelo m = Modelo::nuevo(FECHA, Semilla(std::span<const std::uint8_t, 32>(IDENTIDAD)), "partida.obj");
  while (m.jugadas.size() < n) {
    const std::uint64_t g = m.sesion.garuna;
    const std::uint32_t k = m.motor().piso;
    const auto generado = core::juego::generador::generar_piso(
        core::azar::semilla_de_piso(g, k), core::juego::motor::PRESUPUESTO_GENERADOR,
        core::juego::generador::nivel_de(core::juego::motor::nivel_base(g) + k));
    for (const auto j : generado.jugadas) {
      if (m.jugadas.size() == n) break;
      m = enviar(std::move(m), Msg::Jugar{j});
    }
  }
  return m;
}

void BM_Deshacer(benchmark::State& state) {
  const Carpeta carpeta;
  const auto n = static_cast<std::size_t>(state.range(0));
  std::optional<Modelo> m(partida_de(n));
  state.counters["pisos"] = m->motor().piso;
  for (auto _ : state) {
    const Jugada ultima = m->jugadas.back();
    m = enviar(std::move(*m), Msg::Deshacer{});
    state.PauseTiming();
    m = enviar(std::move(*m), Msg::Jugar{ultima});  // back to n moves
    state.ResumeTiming();
  }
  // Time per replayed move, to set beside one signature.
  state.counters["por_jugada"] =
      benchmark::Counter(static_cast<double>(n - 1), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}
// The floors are generated on worker threads: the time is the player's wait
// (wall clock), the CPU column that of every thread of the process.
BENCHMARK(BM_Deshacer)
    ->Arg(100)
    ->Arg(500)
    ->Arg(2000)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

// The floors an undo of that match regenerates (its floors 0..pisos), alone
// and one after the other: with one signature per move, the whole CPU cost of
// a replay, and its wall time on a single core.
void BM_PisosDeLaPartida(benchmark::State& state) {
  const Carpeta carpeta;
  const Modelo m = partida_de(static_cast<std::size_t>(state.range(0)));
  const std::uint64_t g = m.sesion.garuna;
  const std::uint32_t pisos = m.motor().piso;
  for (auto _ : state) {
    for (std::uint32_t k = 0; k <= pisos; ++k) {
      benchmark::DoNotOptimize(core::juego::generador::generar_piso(
          core::azar::semilla_de_piso(g, k), core::juego::motor::PRESUPUESTO_GENERADOR,
          core::juego::generador::nivel_de(core::juego::motor::nivel_base(g) + k)));
    }
  }
  state.counters["pisos"] = pisos + 1;
}
BENCHMARK(BM_PisosDeLaPartida)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

// CPU time of the calling thread, in milliseconds.
double ms_de_cpu_del_hilo() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double percentil(std::vector<double> v, std::size_t por_ciento) {
  std::ranges::sort(v);
  return v[std::min(v.size() - 1, v.size() * por_ciento / 100)];
}

// The update that wins a floor, on the UI thread (goal: its CPU time under
// 2 ms). Each iteration plays a floor of the day's world up to its last move
// and lets a player's pause pass (untimed: the next floor is generated and the
// files of those moves are written meanwhile, on workers), then times the
// winning move as the UI thread spends it: the engine, the signature, and
// whatever it does itself of the saved match file and the history. The
// counters give the UI thread's CPU time (cpu_*) and the wall time (*_ms) of
// that update. range(0) = 0 drops the floor generated ahead first, for the
// cost of generating it in line beside it.
void BM_GanarPiso(benchmark::State& state) {
  const Carpeta carpeta;
  Modelo m = Modelo::nuevo(FECHA, Semilla(std::span<const std::uint8_t, 32>(IDENTIDAD)), "partida.obj");
  std::vector<double> pared;
  std::vector<double> cpu;
  for (auto _ : state) {
    state.PauseTiming();
    const std::uint64_t g = m.sesion.garuna;
    const std::uint32_t k = m.motor().piso;
    const auto generado = core::juego::generador::generar_piso(
        core::azar::semilla_de_piso(g, k), core::juego::motor::PRESUPUESTO_GENERADOR,
        core::juego::generador::nivel_de(core::juego::motor::nivel_base(g) + k));
    for (std::size_t i = 0; i + 1 < generado.jugadas.size(); ++i)
      m = enviar(std::move(m), Msg::Jugar{generado.jugadas[i]});
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    if (state.range(0) == 0) m.piso_siguiente.reset();
    state.ResumeTiming();
    const double cpu0 = ms_de_cpu_del_hilo();
    const auto inicio = std::chrono::steady_clock::now();
    bool salir = false;
    m = update(std::move(m), Msg::Jugar{generado.jugadas.back()}, salir);
    pared.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inicio).count());
    cpu.push_back(ms_de_cpu_del_hilo() - cpu0);
    if (m.motor().piso != k + 1) return state.SkipWithError("the floor's last herding move did not win it");
  }
  state.counters["cpu_mediana_ms"] = percentil(cpu, 50);
  state.counters["cpu_p99_ms"] = percentil(cpu, 99);
  state.counters["cpu_max_ms"] = percentil(cpu, 100);
  state.counters["mediana_ms"] = percentil(pared, 50);
  state.counters["p99_ms"] = percentil(pared, 99);
  state.counters["max_ms"] = percentil(pared, 100);
}
BENCHMARK(BM_GanarPiso)
    ->ArgName("adelantado")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(60)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// One signed log entry, the floor under which a replayed move cannot go.
void BM_FirmarUnaEntrada(benchmark::State& state) {
  auto sesion = core::partida::SesionGaruna::nueva(FECHA, IDENTIDAD);
  std::uint64_t i = 0;
  for (auto _ : state) {
    sesion.escritor.anexar({static_cast<std::uint8_t>(i++ & 3)});
    if (sesion.escritor.log().entradas.size() > 4096) {
      state.PauseTiming();
      sesion = core::partida::SesionGaruna::nueva(FECHA, IDENTIDAD);
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_FirmarUnaEntrada)->Unit(benchmark::kMicrosecond);

// A tick in the middle of a match, with a move animation running.
void BM_Tick(benchmark::State& state) {
  const Carpeta carpeta;
  std::optional<Modelo> m(partida_de(30));
  for (auto _ : state) {
    m = enviar(std::move(*m), Msg::Tick{});
    if (!m->turno) m->turno = Turno{m->motor().actual, m->motor().actual, m->motor().actual, 0.0f};
  }
}
BENCHMARK(BM_Tick)->Unit(benchmark::kMicrosecond);

}  // namespace
