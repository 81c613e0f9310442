// Raster + upload + blit of a game-like 1080 × 760 frame, and fingerprint
// throughput.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "nivora_hal/nivora_hal.hpp"
#include "nivora_raster/nivora_raster.hpp"
#include "plat/geom/geom.hpp"
#include "plat/scene/scene.hpp"

namespace {

using namespace plat::scene;
using plat::geom::Affine;
using plat::geom::Rect;
using plat::geom::RoundedRect;

// A side panel, a 6 × 6 board of rounded cells with borders, clue chips and
// a soft shadow: about the shapes of one frame of the game.
Scene escena_de_juego() {
  // Draw order is stacking order here: the full-size background goes first and everything later
  // lands on top of it. The side panel covers x from 760 to 1080, leaving a square of 760 for the
  // board.
  Scene scene;
  scene.fill(FillRule::NonZero, Affine::identity(), Color::from_rgba8(24, 26, 32), std::nullopt, Rect{0, 0, 1080, 760});
  scene.fill(FillRule::NonZero, Affine::identity(), Color::from_rgba8(36, 40, 50), std::nullopt, Rect{760, 0, 1080, 760});
  scene.draw_blurred_rounded_rect(Affine::identity(), Rect{80, 80, 680, 680}, Color{0, 0, 0, 0.5f}, 16, 12);
  Gradient ramp{LinearGradient{{0, 0}, {0, 90}}, Extend::Pad,
                {{0.0f, Color::from_rgba8(90, 120, 200), ColorSpace::Srgb},
                 {1.0f, Color::from_rgba8(40, 60, 120), ColorSpace::Srgb}}};
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) {
      // Cells are 88 wide on a pitch of 95, which leaves gaps of 7. The last one starts at 100 + 5
      // × 95 = 575 and ends at 663, inside the shadow's rectangle that ends at 680.
      const double x0 = 100 + x * 95.0;
      const double y0 = 100 + y * 95.0;
      const auto cell = RoundedRect::uniform(Rect{x0, y0, x0 + 88, y0 + 88}, 10);
      // The ramp is defined once from y = 0 to 90. The brush transform carries it to each cell's
      // corner, so all cells shade alike instead of sharing one ramp over the board.
      scene.fill(FillRule::NonZero, Affine::identity(), ramp, Affine::translate(x0, y0), cell);
      Stroke borde;
      borde.width = 2;
      scene.stroke(borde, Affine::identity(), Color::from_rgba8(200, 210, 230), std::nullopt, cell);
    }
  for (int i = 0; i < 60; ++i) {
    // The last chip starts at 40 + 59 × 11.5 = 718.5 and ends at 726.5, so the column stays within
    // the 760 rows. Right edges vary through the remainder: i = 6 gives 222 % 200 = 22, hence 852.
    const double y0 = 40 + i * 11.5;
    scene.fill(FillRule::NonZero, Affine::identity(), Color::from_rgba8(220, 220, 220), std::nullopt,
               RoundedRect::uniform(Rect{790, y0, 830.0 + (i * 37) % 200, y0 + 8}, 3));
  }
  return scene;
}

void BM_RasterUploadBlit(benchmark::State& state) {
  const char* display = std::getenv("DISPLAY");
  // Without a display the offscreen driver is chosen before the Hal is created. The final 0 keeps
  // a driver that the environment already names.
  if (display == nullptr || *display == '\0') setenv("SDL_VIDEODRIVER", "offscreen", 0);
  auto hal = nivora_hal::Hal::new_inner();
  if (!hal) {
    state.SkipWithError("no GL context");
    return;
  }
  auto renderer = nivora_raster::Renderer::create(*hal);
  auto target = nivora_hal::create_intermediate(hal->device, 1080, 760);
  auto swapchain = nivora_hal::create_intermediate(hal->device, 1080, 760);
  plat::gpu::TextureBlitter blitter(hal->device, plat::gpu::TextureFormat::Rgba8Unorm);
  // Built once outside the loop, so the timing leaves out the encoding of the scene.
  const auto scene = escena_de_juego();
  for (auto _ : state) {
    if (!renderer->render_to_view(*hal, scene, target.view, 1080, 760, {0, 0, 0, 1})) state.SkipWithError("render");
    auto encoder = hal->device.create_command_encoder("nivora-blit");
    blitter.copy(hal->device, encoder, target.view, swapchain.view);
    hal->queue.submit(encoder.finish());
    // Waiting here puts the GPU's share of the frame inside the iteration. Without it the loop
    // would time little more than submission.
    hal->device.wait_idle();
  }
}
// Wall time is used because the wait for the GPU may cost hardly any CPU time on this thread.
BENCHMARK(BM_RasterUploadBlit)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HuellaEscena(benchmark::State& state) {
  Scene scene;
  for (int i = 0; i < 20; ++i) scene.append(escena_de_juego(), Affine::translate(i, 0));
  const auto& e = scene.encoding();
  // Bytes per element: one for a path tag, four for a data word, 24 for a transform and 8 for a
  // style. Resources are hashed too but not counted.
  const std::size_t bytes = e.path_tags.size() + 4 * (e.path_data.size() + e.draw_tags.size() + e.draw_data.size()) +
                            24 * e.transforms.size() + 8 * e.styles.size();
  for (auto _ : state) benchmark::DoNotOptimize(nivora_raster::huella::huella_escena(e));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_HuellaEscena);

}  // namespace
