// The whole game in its window (run under xvfb-run, llvmpipe with
// LP_NUM_THREADS=2), the day's world of 20250101 with nobody playing:
//   FirstFrame     from the start of the runtime to the end of the first
//                  redraw (goal: under 1 s)
//   SteadyFrame    the redraw of each frame the 30 Hz tick asks for, over 5 s
//                  (goal: p95 under 16 ms)
//   CpuPerSecond   the process's CPU time per second of those 5 s, in percent
//                  of one core (goal: under 50 %)
// One event loop per process: one session, started by the first benchmark.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "nivora_ui/nivora_ui.hpp"
#include "tolvex_garuna_nivora/juego.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using tolvex_garuna_nivora::Juego;
using Event = nivora_ui::UserEvent<Juego::Msg>;

double cpu_segundos() {
  rusage uso{};
  ::getrusage(RUSAGE_SELF, &uso);
  const auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return s(uso.ru_utime) + s(uso.ru_stime);
}

// Times every redraw of the primary window on its way to the runtime.
class Medidor final : public plat::window::ApplicationHandler<Event> {
 public:
  explicit Medidor(nivora_ui::Runtime<Juego>& runtime) : runtime_(runtime) {}
  void resumed(plat::window::ActiveEventLoop& loop) override { runtime_.resumed(loop); }
  void suspended(plat::window::ActiveEventLoop& loop) override { runtime_.suspended(loop); }
  void window_event(plat::window::ActiveEventLoop& loop, plat::window::WindowId id,
                    plat::window::WindowEvent event) override {
    const bool cuadro = std::holds_alternative<plat::window::ev::RedrawRequested>(event);
    const auto t0 = Clock::now();
    runtime_.window_event(loop, id, std::move(event));
    if (!cuadro) return;
    const auto t1 = Clock::now();
    if (!primero) primero = t1;
    if (midiendo) duraciones_ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  void user_event(plat::window::ActiveEventLoop& loop, Event event) override {
    runtime_.user_event(loop, std::move(event));
  }
  void about_to_wait(plat::window::ActiveEventLoop& loop) override { runtime_.about_to_wait(loop); }

  std::optional<Clock::time_point> primero;
  std::atomic<bool> midiendo{false};
  std::vector<double> duraciones_ms;

 private:
  nivora_ui::Runtime<Juego>& runtime_;
};

struct Resultados {
  bool ok = false;
  std::string error;
  double primer_cuadro_ms = 0;
  double media_ms = 0, p95_ms = 0;
  std::size_t cuadros = 0;
  double cpu_por_ciento = 0;
};

Resultados sesion() {
  Resultados r;
  // A private data folder and working folder, and the RFC 8032 test-1 identity.
  const auto carpeta = std::filesystem::temp_directory_path() / ("tolvex-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(carpeta / "datos");
  std::filesystem::current_path(carpeta);
  ::setenv("XDG_DATA_HOME", (carpeta / "datos").c_str(), 1);
  ::setenv("TOLVEX_ID", "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60", 1);
  ::setenv("LP_NUM_THREADS", "2", 0);
  const char* const argv[] = {"tolvex-garuna-nivora", "--date", "20250101"};
  tolvex_garuna_nivora::fijar_argumentos(3, argv);

  const auto inicio = Clock::now();
  auto loop = plat::window::EventLoop<Event>::create();
  if (!loop) {
    r.error = to_string(loop.error());
    return r;
  }
  const auto proxy = loop->create_proxy();
  nivora_ui::Runtime<Juego> runtime(nivora_ui::Handle<Juego::Msg>::proxy(proxy));
  Medidor medidor(runtime);
  double cpu = 0;
  std::thread control([&] {
    std::this_thread::sleep_for(2s);  // start-up, the first frame, the caches warm
    const double cpu0 = cpu_segundos();
    const auto t0 = Clock::now();
    medidor.midiendo = true;
    std::this_thread::sleep_for(5s);
    medidor.midiendo = false;
    cpu = (cpu_segundos() - cpu0) / std::chrono::duration<double>(Clock::now() - t0).count();
    (void)proxy.post(nivora_ui::evento::Quit{});
  });
  auto ran = loop->run_app(medidor);
  control.join();
  std::filesystem::current_path("/");
  std::filesystem::remove_all(carpeta);
  if (!ran) {
    r.error = to_string(ran.error());
    return r;
  }
  if (!medidor.primero || medidor.duraciones_ms.empty()) {
    r.error = "no frame was drawn";
    return r;
  }
  auto& d = medidor.duraciones_ms;
  std::sort(d.begin(), d.end());
  r.primer_cuadro_ms = std::chrono::duration<double, std::milli>(*medidor.primero - inicio).count();
  r.cuadros = d.size();
  double suma = 0;
  for (const double x : d) suma += x;
  r.media_ms = suma / static_cast<double>(d.size());
  r.p95_ms = d[std::min(d.size() - 1, d.size() * 95 / 100)];
  r.cpu_por_ciento = cpu * 100;
  r.ok = true;
  return r;
}

const Resultados& resultados() {
  static const Resultados r = sesion();
  return r;
}

void FirstFrame(benchmark::State& state) {
  const auto& r = resultados();
  if (!r.ok) return state.SkipWithError(r.error.c_str());
  for (auto _ : state) benchmark::DoNotOptimize(r.primer_cuadro_ms);
  state.counters["ms"] = r.primer_cuadro_ms;
}

void SteadyFrame(benchmark::State& state) {
  const auto& r = resultados();
  if (!r.ok) return state.SkipWithError(r.error.c_str());
  for (auto _ : state) benchmark::DoNotOptimize(r.p95_ms);
  state.counters["mean_ms"] = r.media_ms;
  state.counters["p95_ms"] = r.p95_ms;
  state.counters["frames_in_5s"] = static_cast<double>(r.cuadros);
}

void CpuPerSecond(benchmark::State& state) {
  const auto& r = resultados();
  if (!r.ok) return state.SkipWithError(r.error.c_str());
  for (auto _ : state) benchmark::DoNotOptimize(r.cpu_por_ciento);
  state.counters["percent_of_one_core"] = r.cpu_por_ciento;
}

BENCHMARK(FirstFrame)->Iterations(1);
BENCHMARK(SteadyFrame)->Iterations(1);
BENCHMARK(CpuPerSecond)->Iterations(1);

}  // namespace
