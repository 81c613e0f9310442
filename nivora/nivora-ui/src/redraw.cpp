/*
 * Provides the steps a window redraw is put together from: judging a failed surface acquire,
 * mounting and laying out a view, painting it into a scene, and recording the GPU passes that work
 * on the target. Mounting yields a node list and a layout that belong together, and the painting,
 * snapshot, pass and selection code looks up each node's rectangle in that layout by its id.
 * Subtrees are contiguous index ranges in the node list, which is how one is painted or jumped
 * over. Apart from switches read once, the state belongs to the caller, including the count of
 * failed acquires.
 */
#include "nivora_ui/eventloop/redraw.hpp"

#include <fmt/format.h>

#include "nivora_compositor/render/capas.hpp"
#include "nivora_compositor/render/rango.hpp"
#include "nivora_ui/eventloop/entorno.hpp"
#include "nivora_ui/eventloop/perf.hpp"
#include "nivora_ui/eventloop/timing.hpp"

namespace nivora_ui::eventloop {

bool modo_vsync_activo() {
  static const bool on = activa_salvo_apagada("NIVORA_VSYNC_FRAMES");
  return on;
}

bool frame_callback_activo() {
  static const bool on = activa_salvo_apagada("NIVORA_FRAME_CALLBACK");
  return on;
}

void notificar_present(plat::window::Window&) {
  if (!frame_callback_activo()) return;
  // SDL schedules no frame callbacks: nothing to tell the platform.
}

}  // namespace nivora_ui::eventloop

namespace nivora_ui::eventloop::redraw {

bool skip_habilitado() {
  static const bool on = variable_puesta("NIVORA_SKIP");
  return on;
}

// Only the Other kind carries free text worth showing; the rest are told apart by name alone.
std::string forma_debug(const nivora_hal::SurfaceError& error) {
  if (error.kind == nivora_hal::SurfaceError::Kind::Other) return "Other(" + error.text + ")";
  return std::string(error.debug_name());
}

// Maps a failure to the caller's next step. Occlusion is counted for the performance report and a
// lost device asks for a rebuild at once; neither touches the failure count. Other errors ask for
// a redraw until the limit is reached, then for a rebuild.
TrasFallo fallo_de_acquire(const nivora_hal::SurfaceError& error, std::uint32_t& acquire_failures) {
  using Kind = nivora_hal::SurfaceError::Kind;
  if (error.kind == Kind::Occluded) {
    perf::OCLUIDOS.fetch_add(1, std::memory_order_relaxed);
    return TrasFallo::Nada;
  }
  if (error.kind == Kind::DeviceLost) return TrasFallo::Rehacer;
  // The count is zeroed here only at the limit, so the caller has to zero it after a good acquire
  // if it is to mean failures in a row.
  const std::uint32_t n = ++acquire_failures;
  // The first three failures are announced one by one; later ones stay quiet until the limit, so a
  // long run does not flood the log.
  if (n < 4)
    aviso_error(fmt::format("nivora-ui: acquire falló ({}), salteo el frame ({}/{})", forma_debug(error), n,
                            kFallosAntesDeRehacer));
  if (n < kFallosAntesDeRehacer) return TrasFallo::Redibujar;
  aviso_error(fmt::format("nivora-ui: {} acquire fallidos seguidos (último: {}) → rehago el stack GPU", n,
                          forma_debug(error)));
  // The rebuilt stack starts with the full allowance of failures again.
  acquire_failures = 0;
  return TrasFallo::Rehacer;
}

// Mounting has to come first, because the text measurer and the layout both work on the mounted
// nodes. `recycled` is an earlier layout given up to this call. The result's two halves are only
// valid together.
Montado montar_y_medir(nivora_layout::LayoutTree& tree, nivora_compositor::view::NodePtr view,
                       nivora_text::Typesetter& typesetter, float width, float height,
                       std::optional<nivora_layout::ComputedLayout> recycled, const char* what) {
  Montado out;
  out.mounted = nivora_compositor::render::montaje::mount(tree, std::move(view));
  const nivora_compositor::render::montaje::LeafMeasure measure(typesetter, out.mounted);
  auto layout = tree.compute_with_measure_reciclando(out.mounted.root, width, height, measure, std::move(recycled));
  // A layout that cannot be computed counts as a broken invariant, not as an error to return;
  // `what` says which caller it was.
  INVARIANT(layout.has_value(), what);
  out.layout = *std::move(layout);
  return out;
}

// Paints the full index range, from the first node to the last, starting from the identity
// transform.
void pintar_todo(plat::scene::Scene& scene, const nivora_compositor::render::montaje::Mounted& mounted,
                 const nivora_layout::ComputedLayout& layout, nivora_text::Typesetter& typesetter,
                 std::optional<std::size_t> hover) {
  plat::geom::Affine transform;
  nivora_compositor::render::rango::paint_range(scene, mounted, layout, typesetter, hover, std::nullopt, 0,
                                                mounted.nodes.size(), transform);
}

// Keeps a picture of each subtree marked as leaving, stored under its key with its centre and
// animation settings, so it can still be drawn once the view no longer has it.
void guardar_salidas(nivora_compositor::anim::AnimRegistry& anims,
                     nivora_compositor::render::montaje::Mounted& mounted,
                     const nivora_layout::ComputedLayout& layout, nivora_text::Typesetter& typesetter) {
  for (const auto& exit : nivora_compositor::anim::AnimRegistry::live_exit_nodes(mounted)) {
    auto& node = mounted.nodes[exit.index];
    INVARIANT(node.rare.has_value() && node.rare->anim.has_value(), "nodo exit lleva anim");
    const auto spec = *node.rare->anim;
    // The centre of the node's rectangle: x 100 and width 50 give 125. A node without a rectangle
    // keeps (0, 0).
    float cx = 0, cy = 0;
    if (const auto rect = layout.get(node.layout_id)) {
      cx = rect->x + rect->w / 2;
      cy = rect->y + rect->h / 2;
    }
    // The underlay is taken out while the snapshot is painted so that it does not end up inside
    // it, and is put back afterwards. Moving alone need not empty the member, hence the reset.
    auto underlay = std::move(node.underlay);
    node.underlay.reset();
    plat::scene::Scene snapshot;
    plat::geom::Affine transform;
    // The range ends at the subtree's end, so siblings stay out of the picture.
    nivora_compositor::render::rango::paint_range(snapshot, mounted, layout, typesetter, std::nullopt, std::nullopt,
                                                  exit.index, exit.subtree_end, transform);
    mounted.nodes[exit.index].underlay = std::move(underlay);
    anims.store_live_exit(exit.key, std::move(snapshot), cx, cy, spec);
  }
}

namespace {

// Nodes that carry a pass, the walk jumping over their subtrees.
template <class Take>
void recorrer_exterior(const nivora_compositor::render::montaje::Mounted& mounted,
                       const nivora_layout::ComputedLayout& layout, Take take) {
  std::size_t i = 0;
  while (i < mounted.nodes.size()) {
    const auto& node = mounted.nodes[i];
    const auto rect = layout.get(node.layout_id);
    // When `take` accepts a node, the walk goes on at the end of its subtree: node 4 with its end
    // at 9 leads to 9, so passes nested inside are not collected. The maximum guarantees progress
    // even if the end is not past the node.
    if (rect && node.rare.has_value() && take(*node.rare, *rect)) i = std::max(node.subtree_end, i + 1);
    else ++i;
  }
}

}  // namespace

// Records the passes in a fixed order: backdrop blurs, node effects, then the custom GPU painting
// of the main tree and of the overlay. Each works on what the earlier ones left in the target.
// `overlay_layout` must be set whenever `overlay_mounted` is. Returns whether there was any such
// work.
bool pasadas_gpu(const nivora_compositor::render::montaje::Mounted& mounted, const nivora_layout::ComputedLayout& layout,
                 const nivora_compositor::render::montaje::Mounted* overlay_mounted,
                 const nivora_layout::ComputedLayout* overlay_layout, nivora_hal::Hal& gpu,
                 nivora_hal::BlurCompositor& blur, nivora_hal::ColorFilterCompositor& color_filter,
                 plat::gpu::CommandEncoder& encoder, const plat::gpu::TextureView& target,
                 const plat::gpu::TextureView& overlay_target, std::uint32_t width, std::uint32_t height) {
  using nivora_compositor::view::BlurEffect;
  using nivora_compositor::view::ColorMatrixEffect;
  const auto rect_of = [](const nivora_layout::Rect& r) { return nivora_hal::PixelRect{r.x, r.y, r.w, r.h}; };
  bool work = false;

  std::vector<std::pair<nivora_hal::PixelRect, float>> blurs;
  recorrer_exterior(mounted, layout, [&](const nivora_compositor::view::ViewRare& rare, const nivora_layout::Rect& r) {
    if (!rare.backdrop_blur) return false;
    blurs.emplace_back(rect_of(r), *rare.backdrop_blur);
    return true;
  });
  for (const auto& [rect, radius] : blurs)
    blur.blur(gpu.device, gpu.queue, encoder, target, width, height, rect, radius);
  work = work || !blurs.empty();

  std::vector<std::pair<nivora_hal::PixelRect, nivora_compositor::view::NodeEffect>> effects;
  recorrer_exterior(mounted, layout, [&](const nivora_compositor::view::ViewRare& rare, const nivora_layout::Rect& r) {
    if (rare.effects.empty()) return false;
    for (const auto& effect : rare.effects)
      if (std::holds_alternative<BlurEffect>(effect) || std::holds_alternative<ColorMatrixEffect>(effect))
        effects.emplace_back(rect_of(r), effect);
    return true;
  });
  // Several effects on one node run in their listed order over the same rectangle, so the order
  // affects the result.
  for (const auto& [rect, effect] : effects) {
    if (const auto* b = std::get_if<BlurEffect>(&effect))
      blur.blur(gpu.device, gpu.queue, encoder, target, width, height, rect, b->radius);
    else
      color_filter.apply(gpu.device, gpu.queue, encoder, target, width, height, rect,
                         std::get<ColorMatrixEffect>(effect).matrix);
  }
  work = work || !effects.empty();

  namespace capas = nivora_compositor::render::capas;
  // The call comes before `|| work` so that it is made even when earlier passes have set the flag;
  // the overlay's call below does the same.
  work = capas::paint_gpu(mounted, layout, gpu.device, gpu.queue, encoder, target, width, height) || work;
  if (overlay_mounted != nullptr)
    work = capas::paint_gpu(*overlay_mounted, *overlay_layout, gpu.device, gpu.queue, encoder, overlay_target, width,
                            height) ||
           work;
  return work;
}

}  // namespace nivora_ui::eventloop::redraw

namespace nivora_ui::eventloop::redraw {

// Draws nothing for a collapsed selection, or when its key no longer finds a selectable node in
// this tree.
void pintar_seleccion(plat::scene::Scene& scene, const TextSelection& selection,
                      const nivora_compositor::render::montaje::Mounted& mounted,
                      const nivora_layout::ComputedLayout& layout, nivora_text::Typesetter& typesetter) {
  if (selection.selection.is_collapsed()) return;
  const auto node = helpers::selectable_node_in(mounted, layout, selection.key);
  if (!node) return;
  // The text is laid out again at the node's current width, so the rectangles follow the present
  // line breaks.
  const auto laid = helpers::build_selectable_layout(typesetter, node->spec, node->rect.w);
  // The painter centres plain text vertically in its node.
  double top = node->rect.y;
  // Must match the painter's offset or the highlight slips off the text. A node 40 high with text
  // 16 high starts 12 lower; text taller than its node starts at the top.
  if (node->spec.align == nivora_compositor::view::TextAlign::Center)
    top += std::max(0.0, (double{node->rect.h} - laid.height) / 2);
  // The rectangles are relative to the text layout, so the node's position is added to each; a
  // selection over several lines can give several.
  for (const auto& r : selection.selection.geometry(laid)) {
    const double x0 = node->rect.x + double{r.x};
    const double y0 = top + double{r.y};
    scene.fill(plat::scene::FillRule::NonZero, plat::geom::Affine{}, kColorSeleccion, std::nullopt,
               plat::geom::Rect{x0, y0, x0 + r.width, y0 + r.height});
  }
}

}  // namespace nivora_ui::eventloop::redraw
