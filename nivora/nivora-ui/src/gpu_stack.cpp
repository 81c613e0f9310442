/*
 * Builds the set of GPU objects that draws one window: device, surface, renderer and three
 * compositors. The first build stops through detener when a step fails, while the rebuild after a
 * lost device returns the failure as text so that the caller can carry on. In both, the device
 * comes first because everything else is made from it.
 */
#include "nivora_ui/eventloop/gpu_stack.hpp"

#include "nivora_ui/eventloop/timing.hpp"

namespace nivora_ui::eventloop {

GpuStack levantar_gpu(const std::shared_ptr<plat::window::Window>& window) {
  timing_hito("resumed:antes-de-Hal");
  auto hal = nivora_hal::Hal::new_inner();
  // The lines below dereference the result, so this relies on detener not returning.
  if (!hal) detener("hal", hal.error().display());
  timing_hito("resumed:Hal-listo");
  auto surface = nivora_hal::WindowSurface::create(*hal, window);
  if (!surface) detener("surface", surface.error().display());
  auto renderer = nivora_raster::Renderer::create(*hal);
  if (!renderer) detener("renderer", renderer.error().display());
  timing_hito("resumed:renderer-listo");
  nivora_hal::OverlayCompositor overlay(hal->device);
  nivora_hal::BlurCompositor blur(hal->device);
  nivora_hal::ColorFilterCompositor color_filter(hal->device);
  // The compositors were made from hal's device above, before hal is moved out here.
  return GpuStack{*std::move(hal),       *std::move(surface), *std::move(renderer),
                  std::move(overlay),    std::move(blur),     std::move(color_filter)};
}

std::expected<GpuStack, std::string> rehacer_gpu(const std::shared_ptr<plat::window::Window>& window) {
  auto recreated = nivora_hal::Hal::recreate_for_window(window);
  if (!recreated)
    return std::unexpected("nivora-ui: rebuild de device tras DeviceLost falló: " + recreated.error().display() +
                           "; reintento al próximo frame");
  // Binds by reference into recreated, which must therefore outlive the moves in the return.
  auto& [hal, surface] = *recreated;
  auto renderer = nivora_raster::Renderer::create(hal);
  if (!renderer)
    return std::unexpected("nivora-ui: renderer plat-raster no reinicializó tras DeviceLost: " +
                           renderer.error().display() + "; reintento al próximo frame");
  nivora_hal::OverlayCompositor overlay(hal.device);
  nivora_hal::BlurCompositor blur(hal.device);
  nivora_hal::ColorFilterCompositor color_filter(hal.device);
  return GpuStack{std::move(hal),     std::move(surface), *std::move(renderer),
                  std::move(overlay), std::move(blur),    std::move(color_filter)};
}

}  // namespace nivora_ui::eventloop
