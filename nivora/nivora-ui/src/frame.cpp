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

namespace {

namespace render = nivora_compositor::render;

// What one full frame hands from phase to phase, in the order the phases
// fill it.
struct Cuadro {
  explicit Cuadro(nivora_hal::Frame acquired)
      : frame(std::move(acquired)),
        width(frame.width),
        height(frame.height),
        w(static_cast<float>(width)),
        h(static_cast<float>(height)) {}

  nivora_hal::Frame frame;
  std::uint32_t width;
  std::uint32_t height;
  // The frame's size in the layout's units, and the one instant every
  // animation step of the frame uses.
  float w;
  float h;
  std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();

  // Views.
  nivora_compositor::view::NodePtr main_node;
  bool size_animating = false;
  std::optional<nivora_compositor::view::NodePtr> overlay_view;
  std::vector<render::memo::MemoBuilder> builders;

  // Mount.
  render::montaje::Mounted mounted;
  std::optional<nivora_layout::ComputedLayout> previous_layout;
  bool layout_reuso = false;
  bool mount_reciclo = false;
  bool layout_reciclo = false;

  // Measure.
  nivora_layout::ComputedLayout layout;

  // Paint.
  bool animating = false;
  bool rippling = false;
  std::optional<Montado> overlay;
  input::RespuestasDeCuadro overlay_hits;
  input::RespuestasDeCuadro main_hits;
  std::optional<std::size_t> overlay_hover;
  std::optional<std::size_t> hover;
  std::optional<std::size_t> drop_hover;
  // The overlay is rasterised into the frame's overlay view and composited
  // last, over the main tree's GPU painters.
  bool overlay_aparte = false;

  // Raster.
  bool target_intacto = false;
  bool drawn = false;

  // Compose.
  std::optional<plat::gpu::CommandEncoder> encoder;
  bool gpu_work = false;
  over::Resultado over_result;
};

// A frame of the surface; none when this redraw is skipped (the failure's
// consequence already recorded).
std::optional<nivora_hal::Frame> adquirir(PrimaryState& st) {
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
    return std::nullopt;
  }
  st.acquire_failures = 0;
  return std::move(*frame);
}

// The application's views at the frame's size; the memoised subtrees'
// builders are taken out to be spliced in after the layout.
void construir_vistas(PrimaryState& st, const AppCalls& app, Cuadro& c) {
  c.main_node = helpers::resolve_layout_builders(app, st.model, c.w, c.h, st.typesetter);
  c.size_animating = nivora_compositor::anim::reconcile_size_anim(*c.main_node, st.size_anims, c.now);
  c.overlay_view = vigia::aplicar_view_overlay(app, st.model);
  render::memo::take_memo_builders(*c.main_node, c.builders);
}

// The main view mounted against the last frame's tree: the one kept by the
// last update, else the render cache's.
void montar(PrimaryState& st, Cuadro& c) {
  std::optional<render::montaje::Mounted> previous = std::move(st.previous_mounted);
  c.previous_layout = std::move(st.previous_layout);
  st.previous_mounted.reset();
  st.previous_layout.reset();
  if (!previous && st.render_cache) {
    previous = std::move(st.render_cache->mounted);
    c.previous_layout = std::move(st.render_cache->layout);
    st.render_cache.reset();
  }
  c.mount_reciclo = previous.has_value();
  c.layout_reciclo = c.previous_layout.has_value();
  std::optional<render::retenido::RetainedLayout> retained = std::move(st.retained);
  st.retained.reset();
  render::retenido::Remount remount = render::retenido::mount_incremental_reciclando(
      st.layout, std::move(c.main_node), std::move(retained), std::move(previous));
  st.retained = std::move(remount.retained);
  c.mounted = std::move(remount.mounted);
  c.layout_reuso = remount.reused;
}

// The main tree laid out at the frame's size into the last layout's storage,
// then the memoised subtrees spliced in.
void medir(PrimaryState& st, Cuadro& c) {
  const render::montaje::LeafMeasure measure(st.typesetter, c.mounted);
  auto computed =
      st.layout.compute_with_measure_reciclando(c.mounted.root, c.w, c.h, measure, std::move(c.previous_layout));
  INVARIANT(computed.has_value(), "layout");
  c.layout = *std::move(computed);
  if (!c.builders.empty()) render::memo::splice_memos(c.mounted, c.layout, c.builders, st.memos, st.typesetter);
}

// The implicit, exit and hero animations brought to the frame's instant.
void animar(PrimaryState& st, Cuadro& c) {
  const bool animations_running = st.anims.reconcile(c.mounted, c.now);
  st.anims.prepare_underlays(c.mounted, c.now);
  const bool heroes_running = st.heroes.reconcile(c.mounted, c.layout, c.now);
  c.animating = c.size_animating || animations_running || heroes_running;
}

// The overlay mounted and laid out afresh, and what lies under the pointer
// in each tree. Each tree's hit index is built while its hover is asked, for
// the pointer input on this frame's hit data.
void preguntar_puntero(PrimaryState& st, Cuadro& c) {
  using render::hit::HitQuestion;
  const float px = static_cast<float>(st.pointer.first);
  const float py = static_cast<float>(st.pointer.second);
  if (c.overlay_view) {
    st.overlay_layout.clear();
    c.overlay = montar_y_medir(st.overlay_layout, std::move(*c.overlay_view), st.typesetter, c.w, c.h, std::nullopt,
                               "layout overlay");
    c.overlay_hits = input::preguntar_al_cuadro(c.overlay->mounted, c.overlay->layout, px, py, {HitQuestion::Hover});
  }
  c.overlay_hover = c.overlay_hits.answers[HitQuestion::Hover];
  // The main tree's hover (unless an overlay takes the pointer) and drop
  // target (under a drag with a payload), in one walk.
  c.main_hits = input::preguntar_al_cuadro(c.mounted, c.layout, px, py,
                                           render::hit::HitQuestions{}
                                               .with(HitQuestion::Hover, !c.overlay)
                                               .with(HitQuestion::Drop, st.drag && st.drag->payload));
  c.hover = c.main_hits.answers[HitQuestion::Hover];
  c.drop_hover = c.main_hits.answers[HitQuestion::Drop];
  c.overlay_aparte = c.overlay && render::capas::has_gpu_painter(c.mounted);
}

// The frame's scene: the main tree through the repaint cache, the exit
// ghosts, the selection, the ripples and the overlay painted in place.
void pintar_escena(PrimaryState& st, Cuadro& c) {
  st.scene.reset();
  render::cache::paint_cached(st.scene, c.mounted, c.layout, st.typesetter, c.hover, c.drop_hover, st.repaint_cache);
  if (st.boundaries) perf::reportar_boundaries(st.boundaries->observar(c.mounted, c.layout, c.hover, c.drop_hover));
  guardar_salidas(st.anims, c.mounted, c.layout, st.typesetter);
  (void)st.anims.replay_ghosts(st.scene, c.now, c.w, c.h);
  // The selection lies under the ripples, which answer the press on top.
  if (st.selection) pintar_seleccion(st.scene, *st.selection, c.mounted, c.layout, st.typesetter);
  c.rippling = st.ripples.paint(st.scene, c.mounted, c.layout, c.now);
  if (c.overlay && !c.overlay_aparte)
    pintar_todo(st.scene, c.overlay->mounted, c.overlay->layout, st.typesetter, c.overlay_hover);
}

// The paint phase: the animations and the pointer's answers it paints with,
// then the scene.
void pintar(PrimaryState& st, Cuadro& c) {
  animar(st, c);
  preguntar_puntero(st, c);
  pintar_escena(st, c);
}

// The scene rasterised into the frame's target, only what changed when the
// target still holds the last frame's raster.
void rasterizar(PrimaryState& st, Cuadro& c) {
  const std::optional<std::uint64_t> fingerprint = nivora_raster::huella::huella_escena(st.scene.encoding());
  if (skip_habilitado() && fingerprint && st.last_fingerprint &&
      *st.last_fingerprint == std::tuple{*fingerprint, c.width, c.height})
    INVARIANT(st.model.has_value(), "model");
  st.last_fingerprint = fingerprint ? std::optional(std::tuple{*fingerprint, c.width, c.height}) : std::nullopt;
  // The target still holds the last full frame's raster when it is the one
  // that frame was drawn into and that frame ran no GPU work over it: only
  // what changed since is uploaded and presented. A new target (a resize)
  // makes a whole frame, from which damage tracking starts again.
  c.target_intacto = st.last_frame_gpu_work == std::optional<bool>(false) && st.renderer.drew_into(c.frame.target);
  const auto drawn = st.renderer.render_changed(st.gpu, st.scene, c.frame, kFondo, c.target_intacto);
  c.drawn = drawn.has_value();
  if (!drawn) {
    aviso_error("render error: " + drawn.error().display());
    st.last_fingerprint.reset();
  }
}

// The overlay rasterised apart, then the GPU passes, the over layers and the
// overlay's composite recorded over the frame's target.
void componer(PrimaryState& st, Cuadro& c) {
  if (c.overlay_aparte) {
    st.scene.reset();
    pintar_todo(st.scene, c.overlay->mounted, c.overlay->layout, st.typesetter, c.overlay_hover);
    if (auto drawn = st.renderer.render_to_view(st.gpu, st.scene, c.frame.overlay, c.width, c.height, kTransparente);
        !drawn)
      aviso_error("render overlay error: " + drawn.error().display());
  }
  auto& encoder = c.encoder.emplace(st.gpu.device.create_command_encoder("nivora-ui-gpu-paint"));
  c.gpu_work = pasadas_gpu(c.mounted, c.layout, c.overlay ? &c.overlay->mounted : nullptr,
                           c.overlay ? &c.overlay->layout : nullptr, st.gpu, st.blur, st.color_filter, encoder,
                           c.frame.target, c.overlay_aparte ? c.frame.overlay : c.frame.target, c.width, c.height);
  std::optional<over::Arbol> overlay_arbol;
  if (c.overlay)
    overlay_arbol.emplace(over::Arbol{c.overlay->mounted, c.overlay->layout, c.overlay_hover, std::nullopt});
  c.over_result =
      over::componer(over::Memoria{st.over_scratch, st.over_fingerprint, st.over_segment_hashes, st.over_coords},
                     over::Arbol{c.mounted, c.layout, c.hover, c.drop_hover}, overlay_arbol, st.typesetter, st.gpu,
                     st.renderer, st.overlay, encoder, c.frame.target, c.width, c.height);
  c.gpu_work = c.gpu_work || c.over_result.composited;
  if (c.overlay_aparte) {
    st.overlay.composite(st.gpu.device, st.gpu.queue, encoder, c.frame.target, c.frame.overlay);
    c.gpu_work = true;
  }
}

// The recorded GPU work, when there is any.
void enviar(PrimaryState& st, Cuadro& c) {
  if (c.gpu_work) st.gpu.queue.submit(c.encoder->finish());
}

// The frame shown.
void presentar(PrimaryState& st, Cuadro& c) {
  // Without GPU work over the target, in this frame or the last, the target
  // differs from the last frame's only where the raster uploaded: the
  // window present may copy just that.
  if (c.drawn && c.target_intacto && !c.gpu_work) c.frame.changed = st.renderer.last_upload();
  timing_primer_present();
  notificar_present(*st.window);
  st.surface.present(std::move(c.frame), st.gpu);
}

// What the next frame, the pointer input and the accessibility tree read of
// this one.
void guardar_cuadro(PrimaryState& st, Cuadro& c) {
  if (modo_vsync_activo()) INVARIANT(st.model.has_value(), "model");
  if (c.animating || c.rippling) st.window->request_redraw();

  st.last_frame_size = {c.width, c.height};
  st.last_frame_animating = c.animating;
  st.last_frame_rippling = c.rippling;
  st.last_frame_overlay = c.overlay.has_value();
  st.last_frame_gpu_work = c.gpu_work;
  RenderCache cache{.drop_hover = c.drop_hover,
                    .overlay = std::nullopt,
                    .mounted = std::move(c.mounted),
                    .layout = std::move(c.layout),
                    .hit_index = std::move(c.main_hits.hit_index)};
  if (c.overlay)
    cache.overlay = OverlayCache{.hover = c.overlay_hover,
                                 .mounted = std::move(c.overlay->mounted),
                                 .layout = std::move(c.overlay->layout),
                                 .hit_index = std::move(c.overlay_hits.hit_index)};
  st.render_cache.reset();
  st.render_cache = std::move(cache);
  push_a11y_tree(st);
}

}  // namespace

// The full path runs the phases the frame statistics measure, in order; the
// Medidor notes the end of each.
bool handle_redraw(PrimaryState& st, const AppCalls& app) {
  if (retenible(st) && redibujar_retenido(st)) return false;

  INVARIANT(st.model.has_value(), "model");
  perf::Medidor medidor;
  auto frame = adquirir(st);
  if (!frame) return false;
  medidor.adquirido();
  Cuadro c(std::move(*frame));
  construir_vistas(st, app, c);
  medidor.vistas(*c.main_node);
  montar(st, c);
  medidor.montado(c.layout_reuso, c.mount_reciclo, c.layout_reciclo);
  medir(st, c);
  medidor.medido();
  pintar(st, c);
  medidor.pintado();
  rasterizar(st, c);
  medidor.rasterizado();
  componer(st, c);
  medidor.compuesto(c.over_result.paint_us, c.over_result.prepare_us, c.over_result.raster_us, c.over_result.reused);
  enviar(st, c);
  medidor.enviado();
  presentar(st, c);
  medidor.presentado(c.mounted.nodes.size(), st.repaint_cache.hits(), st.repaint_cache.misses());
  guardar_cuadro(st, c);
  return true;
}

}  // namespace nivora_ui::eventloop::redraw
