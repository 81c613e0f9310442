// Blur cost per megapixel on small targets. A full 1080 × 760 frame costs
// hundreds of milliseconds on the software rasteriser (llvmpipe), so the
// targets here stay small; on a real GPU the figures are orders lower.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "nivora_hal/nivora_hal.hpp"

namespace {

void BM_BlurPerMegapixel(benchmark::State& state) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') setenv("SDL_VIDEODRIVER", "offscreen", 0);
  auto hal = nivora_hal::Hal::new_inner();
  if (!hal) {
    state.SkipWithError("no GL context");
    return;
  }
  const float sigma = static_cast<float>(state.range(0));
  constexpr std::uint32_t side = 256;
  auto target = nivora_hal::create_intermediate(hal->device, side, side);
  nivora_hal::BlurCompositor blur(hal->device);
  for (auto _ : state) {
    auto encoder = hal->device.create_command_encoder("bench");
    blur.blur(hal->device, hal->queue, encoder, target.view, side, side, {0, 0, side, side}, sigma);
    hal->queue.submit(encoder.finish());
    hal->device.wait_idle();
  }
  // items_per_second is pixels per second: milliseconds per megapixel = 1e9 / it.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * side * side);
}
BENCHMARK(BM_BlurPerMegapixel)->Arg(4)->Arg(8)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
