// The runtime's event loop on the real platform (run under xvfb-run):
//   PostToUpdateLatency  time from a post through the proxy on another thread
//                        to the application's `update` (goal: median < 100 µs)
//   IdleWakeups          loop passes in 5 s with nothing pending (goal: 0)
//   Flood                user events handled per second while 4 threads post
//                        as fast as they can; none may be lost
//   KeyPressToUpdate     time from a key press sent to the window through the
//                        X display to the application's `update`: the
//                        windowing library, the shell's key translation, the
//                        runtime's key steps and `on_key`
// One event loop per process: the three phases run in one session, started
// by the first benchmark; each benchmark reports its phase's figures.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <variant>
#include <vector>

#include "nivora_ui/nivora_ui.hpp"
#include "teclas_x11.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace msg {
struct Sello {
  Clock::time_point enviado;
};
struct Carga {};
struct Tecla {};
}  // namespace msg
using Msg = std::variant<msg::Sello, msg::Carga, msg::Tecla>;

std::vector<double> latencias_us;
std::atomic<std::uint64_t> sellos_vistos{0};
std::atomic<std::uint64_t> cargas_vistas{0};
// When the control thread sent the last key press, and what the update saw.
std::atomic<Clock::rep> tecla_enviada{0};
std::vector<double> latencias_tecla_us;
std::atomic<std::uint64_t> teclas_vistas{0};

struct BenchApp {
  using Msg = ::Msg;
  struct Model {};
  static std::string_view title() { return "nivora · bench"; }
  static Model init(const nivora_ui::Handle<Msg>&) { return {}; }
  static Model update(Model model, Msg m, const nivora_ui::Handle<Msg>&) {
    if (const auto* sello = std::get_if<msg::Sello>(&m)) {
      latencias_us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sello->enviado).count());
      sellos_vistos.fetch_add(1, std::memory_order_release);
    } else if (std::holds_alternative<msg::Tecla>(m)) {
      const Clock::time_point enviada{Clock::duration{tecla_enviada.load(std::memory_order_acquire)}};
      latencias_tecla_us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - enviada).count());
      teclas_vistas.fetch_add(1, std::memory_order_release);
    } else {
      cargas_vistas.fetch_add(1, std::memory_order_relaxed);
    }
    return model;
  }
  static nivora_ui::View<Msg> view(const Model&) { return {}; }
  static std::optional<nivora_ui::View<Msg>> view_overlay(const Model&) { return std::nullopt; }
  static std::optional<Msg> on_key(const Model&, const nivora_ui::KeyEvent& key) {
    if (key.released) return std::nullopt;
    return msg::Tecla{};
  }
  static std::optional<Msg> on_ime(const Model&, const nivora_ui::ImeEvent&) { return std::nullopt; }
};

using Event = nivora_ui::UserEvent<Msg>;

// Counts the loop's passes while letting the runtime handle everything.
class Contador final : public plat::window::ApplicationHandler<Event> {
 public:
  explicit Contador(nivora_ui::Runtime<BenchApp>& runtime) : runtime_(runtime) {}
  void resumed(plat::window::ActiveEventLoop& loop) override { runtime_.resumed(loop); }
  void suspended(plat::window::ActiveEventLoop& loop) override { runtime_.suspended(loop); }
  void window_event(plat::window::ActiveEventLoop& loop, plat::window::WindowId id,
                    plat::window::WindowEvent event) override {
    runtime_.window_event(loop, id, std::move(event));
  }
  void user_event(plat::window::ActiveEventLoop& loop, Event event) override {
    runtime_.user_event(loop, std::move(event));
  }
  void about_to_wait(plat::window::ActiveEventLoop& loop) override {
    pasadas.fetch_add(1, std::memory_order_relaxed);
    runtime_.about_to_wait(loop);
  }
  std::atomic<std::uint64_t> pasadas{0};

 private:
  nivora_ui::Runtime<BenchApp>& runtime_;
};

struct Resultados {
  bool ok = false;
  std::string error;
  double mediana_us = 0, p99_us = 0;
  std::uint64_t muestras = 0;
  std::uint64_t pasadas_ociosas = 0;
  double eventos_por_segundo = 0;
  std::uint64_t enviados = 0, recibidos = 0;
  std::string error_teclas;  // empty when the key phase ran
  double tecla_mediana_us = 0, tecla_p99_us = 0;
  std::uint64_t teclas = 0;
};

// The key phase: one press at a time, the next after the last was handled
// and its frame drawn; fills the key figures of `r` or its key error.
void fase_teclas(Resultados& r, const std::atomic<std::uint64_t>& pasadas) {
  auto teclado = TecladoX11::abrir();
  if (!teclado) {
    r.error_teclas = teclado.error();
    return;
  }
  std::this_thread::sleep_for(200ms);
  constexpr int kMuestras = 1000;
  for (int i = 0; i < kMuestras; ++i) {
    const auto antes = teclas_vistas.load(std::memory_order_acquire);
    const auto pasadas_antes = pasadas.load();
    tecla_enviada.store(Clock::now().time_since_epoch().count(), std::memory_order_release);
    teclado->enviar(true);
    const auto limite = Clock::now() + 2s;
    while (teclas_vistas.load(std::memory_order_acquire) == antes && Clock::now() < limite) std::this_thread::yield();
    if (teclas_vistas.load(std::memory_order_acquire) == antes) {
      r.error_teclas = "a key press did not reach update";
      break;
    }
    while (pasadas.load() < pasadas_antes + 1) std::this_thread::sleep_for(50us);
    teclado->enviar(false);
    std::this_thread::sleep_for(2ms);  // the release handled and its pass over
  }
  std::sort(latencias_tecla_us.begin(), latencias_tecla_us.end());
  r.teclas = latencias_tecla_us.size();
  if (!latencias_tecla_us.empty()) {
    r.tecla_mediana_us = latencias_tecla_us[latencias_tecla_us.size() / 2];
    r.tecla_p99_us = latencias_tecla_us[latencias_tecla_us.size() * 99 / 100];
  }
}

Resultados sesion() {
  Resultados r;
  auto loop = plat::window::EventLoop<Event>::create();
  if (!loop) {
    r.error = to_string(loop.error());
    return r;
  }
  const auto proxy = loop->create_proxy();
  nivora_ui::Runtime<BenchApp> runtime(nivora_ui::Handle<Msg>::proxy(proxy));
  Contador contador(runtime);

  std::thread control([&] {
    std::this_thread::sleep_for(1s);  // start-up and the first frame
    // Latency: one message at a time, the next after the last was handled.
    constexpr int kMuestras = 2000;
    // Each post finds the loop asleep: after the update the control thread
    // waits for the pass that draws the frame to end (the loop's next
    // about-to-wait) and a little more, so the figure is the wake-up and
    // dispatch through the proxy, not the time left of a frame.
    for (int i = 0; i < kMuestras; ++i) {
      const auto antes = sellos_vistos.load(std::memory_order_acquire);
      const auto pasadas = contador.pasadas.load();
      (void)proxy.post(nivora_ui::evento::MsgEvent<Msg>{msg::Sello{Clock::now()}});
      while (sellos_vistos.load(std::memory_order_acquire) == antes) std::this_thread::yield();
      while (contador.pasadas.load() < pasadas + 1) std::this_thread::sleep_for(50us);
      std::this_thread::sleep_for(500us);
    }
    // Idle: nothing posted for 5 s.
    std::this_thread::sleep_for(200ms);
    const auto inicio = contador.pasadas.load();
    std::this_thread::sleep_for(5s);
    r.pasadas_ociosas = contador.pasadas.load() - inicio;
    // Flood from 4 threads.
    constexpr int kHilos = 4, kPorHilo = 50'000;
    const auto t0 = Clock::now();
    std::vector<std::thread> hilos;
    for (int h = 0; h < kHilos; ++h)
      hilos.emplace_back([&] {
        for (int i = 0; i < kPorHilo; ++i) (void)proxy.post(nivora_ui::evento::MsgEvent<Msg>{msg::Carga{}});
      });
    for (auto& h : hilos) h.join();
    r.enviados = std::uint64_t{kHilos} * kPorHilo;
    while (cargas_vistas.load() < r.enviados && Clock::now() - t0 < 60s) std::this_thread::sleep_for(100us);
    const double segundos = std::chrono::duration<double>(Clock::now() - t0).count();
    r.recibidos = cargas_vistas.load();
    r.eventos_por_segundo = static_cast<double>(r.recibidos) / segundos;
    fase_teclas(r, contador.pasadas);
    (void)proxy.post(nivora_ui::evento::Quit{});
  });
  auto ran = loop->run_app(contador);
  control.join();
  if (!ran) {
    r.error = to_string(ran.error());
    return r;
  }
  std::sort(latencias_us.begin(), latencias_us.end());
  r.muestras = latencias_us.size();
  if (!latencias_us.empty()) {
    r.mediana_us = latencias_us[latencias_us.size() / 2];
    r.p99_us = latencias_us[latencias_us.size() * 99 / 100];
  }
  r.ok = true;
  return r;
}

const Resultados& resultados() {
  static const Resultados r = sesion();
  return r;
}

void PostToUpdateLatency(benchmark::State& state) {
  const auto& r = resultados();
  if (!r.ok) return state.SkipWithError(r.error.c_str());
  for (auto _ : state) benchmark::DoNotOptimize(r.mediana_us);
  state.counters["median_us"] = r.mediana_us;
  state.counters["p99_us"] = r.p99_us;
  state.counters["samples"] = static_cast<double>(r.muestras);
}

void IdleWakeups(benchmark::State& state) {
  const auto& r = resultados();
  if (!r.ok) return state.SkipWithError(r.error.c_str());
  for (auto _ : state) benchmark::DoNotOptimize(r.pasadas_ociosas);
  state.counters["passes_in_5s"] = static_cast<double>(r.pasadas_ociosas);
}

void Flood(benchmark::State& state) {
  const auto& r = resultados();
  if (!r.ok) return state.SkipWithError(r.error.c_str());
  for (auto _ : state) benchmark::DoNotOptimize(r.recibidos);
  state.counters["events_per_s"] = r.eventos_por_segundo;
  state.counters["lost"] = static_cast<double>(r.enviados - r.recibidos);
}

void KeyPressToUpdate(benchmark::State& state) {
  const auto& r = resultados();
  if (!r.ok) return state.SkipWithError(r.error.c_str());
  if (!r.error_teclas.empty()) return state.SkipWithError(r.error_teclas.c_str());
  for (auto _ : state) benchmark::DoNotOptimize(r.tecla_mediana_us);
  state.counters["median_us"] = r.tecla_mediana_us;
  state.counters["p99_us"] = r.tecla_p99_us;
  state.counters["samples"] = static_cast<double>(r.teclas);
}

BENCHMARK(PostToUpdateLatency)->Iterations(1);
BENCHMARK(IdleWakeups)->Iterations(1);
BENCHMARK(Flood)->Iterations(1);
BENCHMARK(KeyPressToUpdate)->Iterations(1);

}  // namespace
