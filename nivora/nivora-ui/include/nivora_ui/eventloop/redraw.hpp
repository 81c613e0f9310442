// One frame of the primary window: acquire the surface's frame, build the
// views from the model, mount and lay them out at the frame's size, paint
// them into the vector scene (the overlay view above the main one),
// rasterise into the frame's target, present, and keep the mounted trees as
// the render cache for hit testing.
//
// Acquisition failures skip the frame: a lost device marks the GPU stack for
// a rebuild, an occluded window draws nothing, anything else resizes the
// surface to its configuration and asks for another frame.
#pragma once

#include <optional>
#include <string>

#include "nivora_compositor/render/montaje.hpp"
#include "nivora_compositor/render/rango.hpp"
#include "nivora_ui/eventloop/runtime_class.hpp"
#include "nivora_ui/eventloop/timing.hpp"

namespace nivora_ui::eventloop::redraw {

// The rasteriser's base colour of the main scene: opaque black.
inline constexpr nivora_raster::BaseColor kFondo{0, 0, 0, 1};

// Mounts `view` afresh into `tree` and lays it out at (width, height); a
// layout error is a broken invariant.
struct Montado {
  nivora_compositor::render::montaje::Mounted mounted;
  nivora_layout::ComputedLayout layout;
};
[[nodiscard]] Montado montar_y_medir(nivora_layout::LayoutTree& tree, nivora_compositor::view::NodePtr view,
                                     nivora_text::Typesetter& typesetter, float width, float height,
                                     std::optional<nivora_layout::ComputedLayout> recycled);

// Paints a mounted tree whole into `scene`.
void pintar(plat::scene::Scene& scene, const Montado& tree, nivora_text::Typesetter& typesetter,
            std::optional<std::size_t> hover);

template <App A>
void handle_redraw(RuntimeState<A>& st, const Handle<typename A::Msg>& handle) {
  (void)handle;
  auto frame = st.surface.acquire();
  if (!frame) {
    using Kind = nivora_hal::SurfaceError::Kind;
    switch (frame.error().kind) {
      case Kind::DeviceLost:
        st.gpu_rebuild_pending = true;
        return;
      case Kind::Occluded:
        return;
      default:
        st.surface.resize(st.surface.config().width, st.surface.config().height);
        st.window->request_redraw();
        return;
    }
  }
  const std::uint32_t width = frame->width;
  const std::uint32_t height = frame->height;
  INVARIANT(st.model.has_value(), "model");
  auto main_view = vigia::aplicar_view<A>(*st.model);
  auto overlay_view = vigia::aplicar_view_overlay<A>(*st.model);

  st.layout.clear();
  Montado main = montar_y_medir(st.layout, std::move(main_view).into_node(), st.typesetter, static_cast<float>(width),
                                static_cast<float>(height), std::move(st.previous_layout));
  st.previous_layout.reset();
  std::optional<Montado> overlay;
  if (overlay_view) {
    st.overlay_layout.clear();
    overlay = montar_y_medir(st.overlay_layout, std::move(*overlay_view).into_node(), st.typesetter,
                             static_cast<float>(width), static_cast<float>(height), std::nullopt);
  }

  st.scene.reset();
  pintar(st.scene, main, st.typesetter, st.hover);
  if (overlay) pintar(st.scene, *overlay, st.typesetter, std::nullopt);
  if (auto drawn = st.renderer.render(st.gpu, st.scene, *frame, kFondo); !drawn)
    aviso_error("render error: " + drawn.error().display());
  st.surface.present(std::move(*frame), st.gpu);
  timing_primer_present();

  st.last_frame_size = {width, height};
  st.last_frame_overlay = overlay.has_value();
  st.last_frame_gpu_work = false;
  RenderCache cache{.drop_hover = std::nullopt,
                    .overlay = std::nullopt,
                    .mounted = std::move(main.mounted),
                    .layout = std::move(main.layout)};
  if (overlay)
    cache.overlay = OverlayCache{.hover = std::nullopt,
                                 .mounted = std::move(overlay->mounted),
                                 .layout = std::move(overlay->layout)};
  st.render_cache = std::move(cache);
}

}  // namespace nivora_ui::eventloop::redraw
