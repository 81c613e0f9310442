#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "nivora_compositor/anim/size.hpp"
#include "nivora_compositor/render/cache.hpp"
#include "nivora_compositor/render/capas.hpp"
#include "nivora_compositor/render/hit.hpp"
#include "nivora_compositor/render/memo.hpp"
#include "nivora_compositor/render/montaje.hpp"
#include "nivora_compositor/render/retenido.hpp"
#include "nivora_raster/huella.hpp"
#include "nivora_ui/eventloop/a11y_push.hpp"
#include "nivora_ui/eventloop/helpers.hpp"
#include "nivora_ui/eventloop/hit_cache.hpp"
#include "nivora_ui/eventloop/medidor.hpp"
#include "nivora_ui/eventloop/over.hpp"
#include "nivora_ui/eventloop/perf.hpp"
#include "nivora_ui/eventloop/redraw.hpp"
#include "nivora_ui/eventloop/timing.hpp"
#include "nivora_ui/eventloop/vigia.hpp"

namespace nivora_ui::eventloop::redraw {

// Whether the retained path may present the kept scene.
bool retenible(const PrimaryState& st) {
  return st.render_cache && !st.pending_long_press && !st.drag &&
         st.last_frame_gpu_work == std::optional<bool>(false) && !st.last_frame_animating && !st.last_frame_rippling &&
         !st.last_frame_overlay && st.surface.config().width == st.last_frame_size.first &&
         st.surface.config().height == st.last_frame_size.second && st.renderer.drew_into(st.surface.target_view());
}

// The retained path; false when the full path must run after all.
bool redibujar_retenido(PrimaryState& st) {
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

bool handle_redraw(PrimaryState& st, const AppCalls& app) {
  namespace render = nivora_compositor::render;
  if (retenible(st) && redibujar_retenido(st)) return false;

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
    return false;
  }
  st.acquire_failures = 0;
  medidor.adquirido();

  const std::uint32_t width = frame->width;
  const std::uint32_t height = frame->height;
  const float w = static_cast<float>(width);
  const float h = static_cast<float>(height);
  const auto now = std::chrono::steady_clock::now();

  nivora_compositor::view::NodePtr main_node = helpers::resolve_layout_builders(app, st.model, w, h, st.typesetter);
  const bool size_animating = nivora_compositor::anim::reconcile_size_anim(*main_node, st.size_anims, now);
  auto overlay_view = vigia::aplicar_view_overlay(app, st.model);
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
    overlay = montar_y_medir(st.overlay_layout, std::move(*overlay_view), st.typesetter, w, h,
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
  return true;
}

}  // namespace nivora_ui::eventloop::redraw
