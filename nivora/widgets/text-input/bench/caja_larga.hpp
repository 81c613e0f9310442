// What the benchmarks of an input holding a million characters share: the
// box they draw it in, one whole frame, the slowest of a run's steps and the
// process's peak memory.
#pragma once

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>

#include "nivora_widget_testing/nivora_widget_testing.hpp"
#include "nivora_widget_text_input/nivora_widget_text_input.hpp"

namespace caja_larga {

using V = nivora_widget_text_input::View<nivora_widget_text_input::TextInputEvent>;

inline constexpr float kAncho = 260.0F;
inline constexpr float kAlto = 54.0F;
inline constexpr std::size_t kCaracteres = 1'000'000;

inline V vista(const nivora_widget_text_input::TextInputState& state) {
  using nivora_widget_text_input::TextInputEvent;
  return V{}
      .size(plat::flexgrid::percent(100), plat::flexgrid::percent(100))
      .padding(10)
      .child(nivora_widget_text_input::text_input_view_full<TextInputEvent>(
          state, "(vacia — generar sortea una)", true, nivora_widget_text_input::TextInputPalette{},
          [](TextInputEvent e) { return e; }));
}

// The view built, mounted, laid out and painted.
inline void pintar(const nivora_widget_text_input::TextInputState& state) {
  const nivora_widget_testing::Montaje montaje(vista(state), kAncho, kAlto);
  benchmark::DoNotOptimize(
      montaje.render(static_cast<std::uint32_t>(kAncho), static_cast<std::uint32_t>(kAlto), {0, 0, 0, 1}));
}

// The slowest step of a run, which its mean hides: every step is a frame the
// user waits for. Reported as `slowest_ms`.
class PasoMasLento {
 public:
  template <class Paso>
  void medir(Paso&& paso) {
    const auto t0 = std::chrono::steady_clock::now();
    paso();
    ms_ = std::max(ms_, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  void informar(benchmark::State& bench) const { bench.counters["slowest_ms"] = ms_; }

 private:
  double ms_ = 0;
};

inline void pico_de_memoria(benchmark::State& bench) {
  rusage uso{};
  getrusage(RUSAGE_SELF, &uso);
  bench.counters["peak_rss_mb"] = static_cast<double>(uso.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

}  // namespace caja_larga
