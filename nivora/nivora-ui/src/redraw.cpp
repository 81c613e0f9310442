#include "nivora_ui/eventloop/redraw.hpp"

namespace nivora_ui::eventloop::redraw {

Montado montar_y_medir(nivora_layout::LayoutTree& tree, nivora_compositor::view::NodePtr view,
                       nivora_text::Typesetter& typesetter, float width, float height,
                       std::optional<nivora_layout::ComputedLayout> recycled) {
  Montado out;
  out.mounted = nivora_compositor::render::montaje::mount(tree, std::move(view));
  const nivora_compositor::render::montaje::LeafMeasure measure(typesetter, out.mounted);
  auto layout = tree.compute_with_measure_reciclando(out.mounted.root, width, height, measure, std::move(recycled));
  INVARIANT(layout.has_value(), "layout");
  out.layout = *std::move(layout);
  return out;
}

void pintar(plat::scene::Scene& scene, const Montado& tree, nivora_text::Typesetter& typesetter,
            std::optional<std::size_t> hover) {
  plat::geom::Affine transform;
  nivora_compositor::render::rango::paint_range(scene, tree.mounted, tree.layout, typesetter, hover, std::nullopt, 0,
                                                tree.mounted.nodes.size(), transform);
}

}  // namespace nivora_ui::eventloop::redraw
