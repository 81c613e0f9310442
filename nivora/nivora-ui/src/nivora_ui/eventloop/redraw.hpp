// One frame of the primary window, `handle_redraw` (frame.cpp).
//
// Retained path: when the last full frame's render cache is intact, no long
// press or drag is pending, that frame had no animation, ripple, overlay or
// GPU pass, the surface size is unchanged and the surface's target is the
// very one that frame was drawn into (a resize away and back makes new,
// empty ones), that target is presented again without calling the
// application or rasterising anything.
//
// Full path: the views are built from the model (layout builders expanded),
// mounted incrementally against the last frame, laid out at the frame's
// size, animated, painted through the repaint cache, rasterised into the
// frame's offscreen target, run through the blur, colour-filter, GPU-painter
// and over-layer passes, and presented; the mounted trees become the render
// cache that hit testing and the accessibility tree read.
//
// Acquisition failures skip the frame: a lost device or eight failures in a
// row ask for a GPU stack rebuild; an occluded window draws nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "nivora_compositor/anim/implicit.hpp"
#include "nivora_compositor/render/montaje.hpp"
#include "nivora_hal/hal.hpp"
#include "nivora_hal/passes.hpp"
#include "nivora_hal/surface.hpp"
#include "nivora_layout/computed_layout.hpp"
#include "nivora_layout/layout_tree.hpp"
#include "nivora_raster/renderer.hpp"
#include "nivora_text/typesetter.hpp"
#include "nivora_ui/app_table.hpp"
#include "nivora_ui/eventloop/dispatch.hpp"
#include "nivora_ui/eventloop/hit_cache.hpp"
#include "nivora_ui/eventloop/state.hpp"
#include "plat/scene/recording.hpp"

namespace nivora_ui::eventloop {

// NIVORA_VSYNC_FRAMES and NIVORA_FRAME_CALLBACK: on unless "0", "no" or
// "off" (read once).
[[nodiscard]] bool modo_vsync_activo();
[[nodiscard]] bool frame_callback_activo();
// The platform's pre-present notification for `window`, when
// NIVORA_FRAME_CALLBACK is on. (SDL has none: nothing to tell.)
void notificar_present(plat::window::Window& window);

}  // namespace nivora_ui::eventloop

namespace nivora_ui::eventloop::redraw {

// The highlight behind selected text: RGBA (86, 148, 246, 80) of 255.
inline constexpr plat::scene::Color kColorSeleccion{86 / 255.0f, 148 / 255.0f, 246 / 255.0f, 80 / 255.0f};

// Paints the highlight of `selection` over its node, found by key in the
// frame's tree (nothing when the node is gone or the selection collapsed).
void pintar_seleccion(plat::scene::Scene& scene, const TextSelection& selection,
                      const nivora_compositor::render::montaje::Mounted& mounted,
                      const nivora_layout::ComputedLayout& layout, nivora_text::Typesetter& typesetter);

// The rasteriser's base colour of the main scene: opaque black.
inline constexpr nivora_raster::BaseColor kFondo{0, 0, 0, 1};
inline constexpr nivora_raster::BaseColor kTransparente{0, 0, 0, 0};
// Failed acquisitions in a row that make the GPU stack be rebuilt.
inline constexpr std::uint32_t kFallosAntesDeRehacer = 8;

// Switches of the redraw (read once; on when set to valid UTF-8).
[[nodiscard]] bool skip_habilitado();

// What a failed acquisition of the full path leads to.
enum class TrasFallo : std::uint8_t { Nada, Redibujar, Rehacer };
// Counts the failure and writes its notice: Occluded skips silently (and is
// counted in OCLUIDOS), DeviceLost asks for a rebuild, other errors ask for
// another frame until the eighth in a row, which asks for a rebuild.
[[nodiscard]] TrasFallo fallo_de_acquire(const nivora_hal::SurfaceError& error, std::uint32_t& acquire_failures);
// "Lost", "Outdated", ..., "Other(<text>)".
[[nodiscard]] std::string forma_debug(const nivora_hal::SurfaceError& error);

// A tree mounted afresh into `tree` and laid out at (width, height); a
// layout error stops the program with `what`.
struct Montado {
  nivora_compositor::render::montaje::Mounted mounted;
  nivora_layout::ComputedLayout layout;
};
[[nodiscard]] Montado montar_y_medir(nivora_layout::LayoutTree& tree, nivora_compositor::view::NodePtr view,
                                     nivora_text::Typesetter& typesetter, float width, float height,
                                     std::optional<nivora_layout::ComputedLayout> recycled, const char* what);

// Paints the whole mounted tree into `scene` (identity transform).
void pintar_todo(plat::scene::Scene& scene, const nivora_compositor::render::montaje::Mounted& mounted,
                 const nivora_layout::ComputedLayout& layout, nivora_text::Typesetter& typesetter,
                 std::optional<std::size_t> hover);

// Snapshots of the nodes leaving the tree (exit animations), after painting.
void guardar_salidas(nivora_compositor::anim::AnimRegistry& anims,
                     nivora_compositor::render::montaje::Mounted& mounted,
                     const nivora_layout::ComputedLayout& layout, nivora_text::Typesetter& typesetter);

// The blur, colour-filter and GPU-painter passes on the frame's target (and
// the overlay's GPU painters on `overlay_target`); true when one ran.
bool pasadas_gpu(const nivora_compositor::render::montaje::Mounted& mounted, const nivora_layout::ComputedLayout& layout,
                 const nivora_compositor::render::montaje::Mounted* overlay_mounted,
                 const nivora_layout::ComputedLayout* overlay_layout, nivora_hal::Hal& gpu,
                 nivora_hal::BlurCompositor& blur, nivora_hal::ColorFilterCompositor& color_filter,
                 plat::gpu::CommandEncoder& encoder, const plat::gpu::TextureView& target,
                 const plat::gpu::TextureView& overlay_target, std::uint32_t width, std::uint32_t height);

// Whether the retained path may present the kept scene.
[[nodiscard]] bool retenible(const PrimaryState& st);

// The retained path; false when the full path must run after all.
[[nodiscard]] bool redibujar_retenido(PrimaryState& st);

// One frame of the primary window: the retained path when it may and does
// present, else the full path. True when the full path drew the frame to its
// end (the render cache is then the frame's).
bool handle_redraw(PrimaryState& st, const AppCalls& app);

}  // namespace nivora_ui::eventloop::redraw

namespace nivora_ui::eventloop::redraw {

// One frame for application A with its handle, and the wheel movement that
// waited for it (tests and benchmarks drive a state without a runtime).
template <App A>
void handle_redraw(RuntimeState<A>& st, const Handle<typename A::Msg>& handle) {
  redibujar_principal(st, AppCalls::of<A>(handle));
}

}  // namespace nivora_ui::eventloop::redraw
