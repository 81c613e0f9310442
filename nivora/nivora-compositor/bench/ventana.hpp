// One window's state between frames, as the UI runtime keeps it, shared by
// this binary's benchmarks: the retained mount, the layout over it (both
// reusing last frame's storage), and the painting, by the range painter over
// the whole tree or through the repaint cache.
#pragma once

#include <cstdlib>
#include <optional>
#include <utility>

#include "nivora_compositor/nivora_compositor.hpp"
#include "nivora_text/typesetter.hpp"

namespace bench_ventana {

struct Ventana {
  nivora_text::Typesetter typesetter;
  nivora_compositor::render::montaje::LayoutTree tree;
  std::optional<nivora_compositor::render::retenido::RetainedLayout> retained;
  std::optional<nivora_compositor::render::montaje::Mounted> mounted;
  std::optional<nivora_layout::ComputedLayout> layout;
  nivora_compositor::render::cache::RepaintCache repaint;
  plat::scene::Scene scene;

  void montar(nivora_compositor::view::NodePtr view) {
    using namespace nivora_compositor::render;
    retenido::Remount r =
        retenido::mount_incremental_reciclando(tree, std::move(view), std::move(retained), std::move(mounted));
    retained = std::move(r.retained);
    mounted = std::move(r.mounted);
  }
  void medir() {
    auto computed = tree.compute_with_measure_reciclando(
        mounted->root, 1080, 760, nivora_compositor::render::montaje::LeafMeasure(typesetter, *mounted),
        std::move(layout));
    if (!computed) std::abort();
    layout = std::move(*computed);
  }
  void pintar(bool con_boundaries) {
    using namespace nivora_compositor::render;
    scene.reset();
    if (con_boundaries) {
      cache::paint_cached(scene, *mounted, *layout, typesetter, std::nullopt, std::nullopt, repaint);
    } else {
      plat::geom::Affine xf;
      rango::paint_range(scene, *mounted, *layout, typesetter, {}, {}, 0, mounted->nodes.size(), xf);
    }
  }
};

}  // namespace bench_ventana
