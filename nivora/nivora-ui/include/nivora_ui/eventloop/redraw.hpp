// One frame of the primary window, `handle_redraw`.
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

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "nivora_compositor/anim/size.hpp"
#include "nivora_compositor/layout_builder.hpp"
#include "nivora_compositor/render/cache.hpp"
#include "nivora_compositor/render/capas.hpp"
#include "nivora_compositor/render/hit.hpp"
#include "nivora_compositor/render/memo.hpp"
#include "nivora_compositor/render/montaje.hpp"
#include "nivora_compositor/render/rango.hpp"
#include "nivora_compositor/render/retenido.hpp"
#include "nivora_raster/huella.hpp"
#include "nivora_ui/eventloop/a11y_push.hpp"
#include "nivora_ui/eventloop/hit_cache.hpp"
#include "nivora_ui/eventloop/medidor.hpp"
#include "nivora_ui/eventloop/over.hpp"
#include "nivora_ui/eventloop/perf.hpp"
#include "nivora_ui/eventloop/runtime_class.hpp"
#include "nivora_ui/eventloop/timing.hpp"

namespace nivora_ui::eventloop {

// NIVORA_VSYNC_FRAMES and NIVORA_FRAME_CALLBACK: on unless "0", "no" or
// "off" (read once).
[[nodiscard]] bool modo_vsync_activo();
[[nodiscard]] bool frame_callback_activo();
// The platform's pre-present notification for `window`, when
// NIVORA_FRAME_CALLBACK is on. (SDL has none: nothing to tell.)
void notificar_present(plat::window::Window& window);

}  // namespace nivora_ui::eventloop

namespace nivora_ui::eventloop::helpers {

// The main view for a frame of width × height: the application's `view`
// through the slow-call guard, its layout builders expanded.
template <App A>
[[nodiscard]] View<typename A::Msg> resolve_layout_builders(const typename A::Model& model, float width, float height,
                                                           nivora_text::Typesetter& typesetter) {
  return nivora_compositor::layout_builder::resolve<typename A::Msg>(
      [&model] { return vigia::aplicar_view<A>(model); }, typesetter, width, height);
}

}  // namespace nivora_ui::eventloop::helpers

namespace nivora_ui::eventloop::input {
template <App A>
void process_wheel(RuntimeState<A>& st, const Handle<typename A::Msg>& handle, float dx, float dy);
}  // namespace nivora_ui::eventloop::input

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
template <App A>
[[nodiscard]] bool retenible(const RuntimeState<A>& st) {
  return st.render_cache && !st.pending_long_press && !st.drag &&
         st.last_frame_gpu_work == std::optional<bool>(false) && !st.last_frame_animating && !st.last_frame_rippling &&
         !st.last_frame_overlay && st.surface.config().width == st.last_frame_size.first &&
         st.surface.config().height == st.last_frame_size.second && st.renderer.drew_into(st.surface.target_view());
}

// The retained path; false when the full path must run after all.
template <App A>
[[nodiscard]] bool redibujar_retenido(RuntimeState<A>& st) {
  st.last_fingerprint.reset();
  perf::RETENIDOS.fetch_add(1, std::memory_order_relaxed);
  auto frame = st.surface.acquire();
  if (!frame) {
    if (frame.error().kind == nivora_hal::SurfaceError::Kind::DeviceLost) {
      st.gpu_rebuild_pending = true;
      return true;
    }
    return false;
  }
  // The frame's target still holds the last full frame's raster (that frame
  // ran no GPU pass over it, and a new size would have taken the full path):
  // the scene is not rasterised again, which on the CPU rasteriser is most of
  // a frame's cost.
  timing_primer_present();
  notificar_present(*st.window);
  st.surface.present(std::move(*frame), st.gpu);
  if (perf::interval()) perf::FIN_PREVIO = std::chrono::steady_clock::now();
  if (modo_vsync_activo()) INVARIANT(st.model.has_value(), "model");
  return true;
}

template <App A>
void handle_redraw(RuntimeState<A>& st, const Handle<typename A::Msg>& handle) {
  namespace render = nivora_compositor::render;
  if (retenible(st) && redibujar_retenido(st)) return;

  INVARIANT(st.model.has_value(), "model");
  perf::Medidor medidor;
  auto frame = st.surface.acquire();
  if (!frame) {
    switch (fallo_de_acquire(frame.error(), st.acquire_failures)) {
      case TrasFallo::Nada:
        break;
      case TrasFallo::Redibujar:
        st.window->request_redraw();
        break;
      case TrasFallo::Rehacer:
        st.gpu_rebuild_pending = true;
        break;
    }
    return;
  }
  st.acquire_failures = 0;
  medidor.adquirido();

  const std::uint32_t width = frame->width;
  const std::uint32_t height = frame->height;
  const float w = static_cast<float>(width);
  const float h = static_cast<float>(height);
  const auto now = std::chrono::steady_clock::now();

  auto main_view = helpers::resolve_layout_builders<A>(*st.model, w, h, st.typesetter);
  const bool size_animating = nivora_compositor::anim::reconcile_size_anim(main_view, st.size_anims, now);
  auto overlay_view = vigia::aplicar_view_overlay<A>(*st.model);
  nivora_compositor::view::NodePtr main_node = std::move(main_view).into_node();
  std::vector<render::memo::MemoBuilder> builders;
  render::memo::take_memo_builders(*main_node, builders);
  medidor.vistas(*main_node);

  std::optional<render::montaje::Mounted> previous = std::move(st.previous_mounted);
  std::optional<nivora_layout::ComputedLayout> previous_layout = std::move(st.previous_layout);
  st.previous_mounted.reset();
  st.previous_layout.reset();
  if (!previous && st.render_cache) {
    previous = std::move(st.render_cache->mounted);
    previous_layout = std::move(st.render_cache->layout);
    st.render_cache.reset();
  }
  const bool mount_reciclo = previous.has_value();
  const bool layout_reciclo = previous_layout.has_value();
  std::optional<render::retenido::RetainedLayout> retained = std::move(st.retained);
  st.retained.reset();
  render::retenido::Remount remount = render::retenido::mount_incremental_reciclando(
      st.layout, std::move(main_node), std::move(retained), std::move(previous));
  st.retained = std::move(remount.retained);
  render::montaje::Mounted mounted = std::move(remount.mounted);
  medidor.montado(remount.reused, mount_reciclo, layout_reciclo);

  const render::montaje::LeafMeasure measure(st.typesetter, mounted);
  auto computed = st.layout.compute_with_measure_reciclando(mounted.root, w, h, measure, std::move(previous_layout));
  INVARIANT(computed.has_value(), "layout");
  nivora_layout::ComputedLayout layout = *std::move(computed);
  if (!builders.empty()) render::memo::splice_memos(mounted, layout, builders, st.memos, st.typesetter);
  medidor.medido();

  const bool animations_running = st.anims.reconcile(mounted, now);
  st.anims.prepare_underlays(mounted, now);
  const bool heroes_running = st.heroes.reconcile(mounted, layout, now);

  const float px = static_cast<float>(st.pointer.first);
  const float py = static_cast<float>(st.pointer.second);
  // Each tree's hit index is built while its hover is asked, for the pointer
  // input on this frame's hit data.
  using render::hit::HitQuestion;
  std::optional<Montado> overlay;
  input::RespuestasDeCuadro overlay_hits;
  if (overlay_view) {
    st.overlay_layout.clear();
    overlay = montar_y_medir(st.overlay_layout, std::move(*overlay_view).into_node(), st.typesetter, w, h,
                             std::nullopt, "layout overlay");
    overlay_hits = input::preguntar_al_cuadro(overlay->mounted, overlay->layout, px, py, {HitQuestion::Hover});
  }
  const std::optional<std::size_t> overlay_hover = overlay_hits.answers[HitQuestion::Hover];
  // The main tree's hover (unless an overlay takes the pointer) and drop
  // target (under a drag with a payload), in one walk.
  input::RespuestasDeCuadro main_hits =
      input::preguntar_al_cuadro(mounted, layout, px, py,
                                 render::hit::HitQuestions{}
                                     .with(HitQuestion::Hover, !overlay)
                                     .with(HitQuestion::Drop, st.drag && st.drag->payload));
  const std::optional<std::size_t> hover = main_hits.answers[HitQuestion::Hover];
  const std::optional<std::size_t> drop_hover = main_hits.answers[HitQuestion::Drop];
  const bool overlay_aparte = overlay && render::capas::has_gpu_painter(mounted);

  st.scene.reset();
  render::cache::paint_cached(st.scene, mounted, layout, st.typesetter, hover, drop_hover, st.repaint_cache);
  if (st.boundaries) perf::reportar_boundaries(st.boundaries->observar(mounted, layout, hover, drop_hover));
  guardar_salidas(st.anims, mounted, layout, st.typesetter);
  (void)st.anims.replay_ghosts(st.scene, now, w, h);
  // The selection lies under the ripples, which answer the press on top.
  if (st.selection) pintar_seleccion(st.scene, *st.selection, mounted, layout, st.typesetter);
  const bool rippling = st.ripples.paint(st.scene, mounted, layout, now);
  if (overlay && !overlay_aparte) pintar_todo(st.scene, overlay->mounted, overlay->layout, st.typesetter, overlay_hover);
  medidor.pintado();

  const std::optional<std::uint64_t> fingerprint = nivora_raster::huella::huella_escena(st.scene.encoding());
  if (skip_habilitado() && fingerprint && st.last_fingerprint &&
      *st.last_fingerprint == std::tuple{*fingerprint, width, height})
    INVARIANT(st.model.has_value(), "model");
  st.last_fingerprint = fingerprint ? std::optional(std::tuple{*fingerprint, width, height}) : std::nullopt;
  // The target still holds the last full frame's raster when it is the one
  // that frame was drawn into and that frame ran no GPU work over it: only
  // what changed since is uploaded and presented. A new target (a resize)
  // makes a whole frame, from which damage tracking starts again.
  const bool target_intacto =
      st.last_frame_gpu_work == std::optional<bool>(false) && st.renderer.drew_into(frame->target);
  const auto drawn = st.renderer.render_changed(st.gpu, st.scene, *frame, kFondo, target_intacto);
  if (!drawn) {
    aviso_error("render error: " + drawn.error().display());
    st.last_fingerprint.reset();
  }
  medidor.rasterizado();
  if (overlay_aparte) {
    st.scene.reset();
    pintar_todo(st.scene, overlay->mounted, overlay->layout, st.typesetter, overlay_hover);
    if (auto drawn = st.renderer.render_to_view(st.gpu, st.scene, frame->overlay, width, height, kTransparente);
        !drawn)
      aviso_error("render overlay error: " + drawn.error().display());
  }

  auto encoder = st.gpu.device.create_command_encoder("nivora-ui-gpu-paint");
  bool gpu_work = pasadas_gpu(mounted, layout, overlay ? &overlay->mounted : nullptr, overlay ? &overlay->layout : nullptr,
                              st.gpu, st.blur, st.color_filter, encoder, frame->target,
                              overlay_aparte ? frame->overlay : frame->target, width, height);
  const bool animating = size_animating || animations_running || heroes_running;
  std::optional<over::Arbol> overlay_arbol;
  if (overlay) overlay_arbol.emplace(over::Arbol{overlay->mounted, overlay->layout, overlay_hover, std::nullopt});
  const over::Resultado over_result =
      over::componer(over::Memoria{st.over_scratch, st.over_fingerprint, st.over_segment_hashes, st.over_coords},
                     over::Arbol{mounted, layout, hover, drop_hover}, overlay_arbol, st.typesetter, st.gpu,
                     st.renderer, st.overlay, encoder, frame->target, width, height);
  gpu_work = gpu_work || over_result.composited;
  if (overlay_aparte) {
    st.overlay.composite(st.gpu.device, st.gpu.queue, encoder, frame->target, frame->overlay);
    gpu_work = true;
  }
  medidor.compuesto(over_result.paint_us, over_result.prepare_us, over_result.raster_us, over_result.reused);
  if (gpu_work) st.gpu.queue.submit(encoder.finish());
  medidor.enviado();

  // Without GPU work over the target, in this frame or the last, the target
  // differs from the last frame's only where the raster uploaded: the
  // window present may copy just that.
  if (drawn && target_intacto && !gpu_work) frame->changed = st.renderer.last_upload();
  timing_primer_present();
  notificar_present(*st.window);
  st.surface.present(std::move(*frame), st.gpu);
  medidor.presentado(mounted.nodes.size(), st.repaint_cache.hits(), st.repaint_cache.misses());
  if (modo_vsync_activo()) INVARIANT(st.model.has_value(), "model");
  if (animating || rippling) st.window->request_redraw();

  st.last_frame_size = {width, height};
  st.last_frame_animating = animating;
  st.last_frame_rippling = rippling;
  st.last_frame_overlay = overlay.has_value();
  st.last_frame_gpu_work = gpu_work;
  RenderCache cache{.drop_hover = drop_hover,
                    .overlay = std::nullopt,
                    .mounted = std::move(mounted),
                    .layout = std::move(layout),
                    .hit_index = std::move(main_hits.hit_index)};
  if (overlay)
    cache.overlay = OverlayCache{.hover = overlay_hover,
                                 .mounted = std::move(overlay->mounted),
                                 .layout = std::move(overlay->layout),
                                 .hit_index = std::move(overlay_hits.hit_index)};
  st.render_cache.reset();
  st.render_cache = std::move(cache);
  push_a11y_tree(st);

  // Wheel movement that arrived while there was no hit data, summed.
  if (st.pending_wheel) {
    const auto [dx, dy] = *st.pending_wheel;
    st.pending_wheel.reset();
    input::process_wheel<A>(st, handle, dx, dy);
  }
}

}  // namespace nivora_ui::eventloop::redraw
