#include "nivora_layout/layout_tree.hpp"

#include <vector>

namespace nivora_layout {

std::expected<void, LayoutError> LayoutTree::run(NodeId root, float width, float height,
                                                 plat::flexgrid::MeasureFn measure) {
  auto r = tree_.compute_layout(root, {AvailableSpace::definite(width), AvailableSpace::definite(height)}, measure);
  if (!r) return std::unexpected(LayoutError::engine(r.error()));
  return {};
}

std::expected<void, LayoutError> flatten(const LayoutTree& tree, NodeId node, float ox, float oy, ComputedLayout& out) {
  // Depth-first with an explicit stack, so that no tree depth can exhaust
  // the call stack; children are pushed in reverse to keep pre-order.
  struct Frame {
    NodeId node;
    float ox, oy;
  };
  const plat::flexgrid::Tree& engine = tree.engine();
  std::vector<Frame> stack{{node, ox, oy}};
  while (!stack.empty()) {
    const Frame f = stack.back();
    stack.pop_back();
    const auto layout = engine.layout(f.node);
    if (!layout) return std::unexpected(LayoutError::engine(layout.error()));
    const float x = f.ox + layout->location.x, y = f.oy + layout->location.y;
    out.insert(f.node, {x, y, layout->size.width, layout->size.height});
    const auto count = engine.child_count(f.node);
    if (!count) return std::unexpected(LayoutError::engine(count.error()));
    for (std::size_t i = *count; i-- > 0;) {
      const auto child = engine.child_at(f.node, i);
      if (!child) return std::unexpected(LayoutError::engine(child.error()));
      stack.push_back({*child, x, y});
    }
  }
  return {};
}

}  // namespace nivora_layout
