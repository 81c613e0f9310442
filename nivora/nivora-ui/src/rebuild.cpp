// The GPU stack rebuild after a device loss, run right after a redraw of the
// primary window that left `gpu_rebuild_pending` set (never in the middle of
// one).
//
// Everything the runtime made on the GPU is replaced: a new context with a
// new surface for the primary window, a new rasteriser and compositors, and
// a new surface for every secondary window. The windows, the model and every
// CPU-side state (layout, text, caches, animations, input) are kept. No
// object of the old context is used on the new one: the over-layer scratch
// target goes with the old context, and a secondary window whose surface
// cannot be made again is marked lost so that it is never drawn with the new
// device (its next render asks for another rebuild).
//
// A failure to make the new context or rasteriser writes a notice, marks the
// primary surface lost (it has no platform surface any more) and leaves the
// rebuild pending, so the next frame draws nothing and tries again.
#include "nivora_hal/aviso.hpp"
#include "nivora_ui/eventloop/gpu_stack.hpp"
#include "nivora_ui/eventloop/runtime_class.hpp"

namespace nivora_ui::eventloop {

void RuntimeCore::rebuild_gpu_after_device_loss() {
  if (!state) return;
  PrimaryState& st = *state;
  st.gpu_rebuild_pending = false;
  const std::shared_ptr<plat::window::Window> window = st.window;
  st.surface.soltar_vk_surface();
  auto stack = rehacer_gpu(window);
  if (!stack) {
    nivora_hal::aviso::escribir("{}", stack.error());
    st.gpu_rebuild_pending = true;
    st.surface.set_lost();
    window->request_redraw();
    return;
  }
  // What was made on the old device goes first, the old device itself last.
  st.overlay = std::move(stack->overlay);
  st.blur = std::move(stack->blur);
  st.color_filter = std::move(stack->color_filter);
  st.over_scratch.reset();
  st.over_fingerprint.reset();
  st.surface = std::move(stack->surface);
  st.renderer = std::move(stack->renderer);
  st.gpu = std::move(stack->gpu);

  st.invalidar_render();
  st.last_frame_gpu_work.reset();
  window->request_redraw();

  for (SecondaryState& secondary : secondaries) {
    auto surface = nivora_hal::WindowSurface::create(st.gpu, secondary.window);
    if (!surface) {
      nivora_hal::aviso::escribir(
          "nivora-ui: no se pudo rehacer la surface de una ventana secundaria tras DeviceLost: {}",
          surface.error().display());
      secondary.surface.set_lost();
      continue;
    }
    secondary.surface = *std::move(surface);
    secondary.rendered.reset();
    secondary.window->request_redraw();
  }
  nivora_hal::aviso::escribir(
      "nivora-ui: stack GPU reconstruido tras DeviceLost (device+surface+renderer+compositores+{} secundaria/s).",
      secondaries.size());
}

}  // namespace nivora_ui::eventloop
