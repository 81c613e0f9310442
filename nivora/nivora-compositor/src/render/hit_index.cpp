#include "nivora_compositor/render/hit_index.hpp"

#include <algorithm>
#include <limits>

#include "nivora_compositor/render/geometria.hpp"
#include "nivora_compositor/render/pintado.hpp"

namespace nivora_compositor::render::hit {

HitIndex HitIndex::build(const montaje::Mounted& mounted, const nivora_layout::ComputedLayout& layout) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  constexpr Box kEmpty{kInf, kInf, -kInf, -kInf};
  constexpr Box kEverything{-kInf, -kInf, kInf, kInf};
  const auto& nodes = mounted.nodes;
  const std::size_t count = nodes.size();
  HitIndex index;
  const auto never_cull = [&] {
    index.entries_.assign(count, Entry{kEverything, 0, false});
    return index;
  };
  index.entries_.assign(count, Entry{kEmpty, 0, false});
  // Whether the walk pushes a transform at the node: its box is then in a
  // space of its own, and its parent's box must stay unbounded.
  std::vector<bool> transformed(count, false);
  // Children come after their parent in pre-order: walking backwards finds
  // every child's box done.
  for (std::size_t i = count; i-- > 0;) {
    const montaje::MountedNode& node = nodes[i];
    const std::size_t end = node.subtree_end;
    if (end <= i || end > count) return never_cull();
    Box box = kEmpty;
    // Node i is the layout's entry i when the mount and the flatten agree.
    std::size_t at = i;
    const std::optional<nivora_layout::Rect> found = layout.get_in_order(node.layout_id, at);
    const bool has_rect = found && geometria::is_finite(*found);
    Entry& entry = index.entries_[i];
    entry.end = end;
    entry.transforms = node.rare.has_value() && (node.rare->transform || node.rare->translate_fraction);
    if (has_rect) {
      const nivora_layout::Rect& r = *found;
      // The far edges summed in f32, as the walk sums them.
      const float x1 = r.x + r.w, y1 = r.y + r.h;
      if (r.x <= x1 && r.y <= y1) box = {r.x, r.y, x1, y1};
      if (entry.transforms) {
        const view::ViewRare& rare = *node.rare;
        transformed[i] =
            pintado::resolve_node_transform(rare.transform, rare.translate_fraction, rare.transform_origin, r)
                .has_value();
      }
    }
    if (!(has_rect && node.clip)) {
      for (std::size_t j = i + 1; j < end; j = index.entries_[j].end) {
        if (index.entries_[j].end > end) return never_cull();
        const Box& child = transformed[j] ? kEverything : index.entries_[j].box;
        box = {std::min(box.x0, child.x0), std::min(box.y0, child.y0), std::max(box.x1, child.x1),
               std::max(box.y1, child.y1)};
      }
    }
    entry.box = box;
  }
  return index;
}

}  // namespace nivora_compositor::render::hit
