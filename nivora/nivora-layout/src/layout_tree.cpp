#include "nivora_layout/layout_tree.hpp"

#include <atomic>


namespace nivora_layout {

std::uint64_t LayoutTree::next_instance() noexcept {
  static std::atomic<std::uint64_t> counter{0};
  return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

std::expected<void, LayoutError> LayoutTree::run(NodeId root, float width, float height,
                                                 plat::flexgrid::MeasureFn measure) {
  auto r = tree_.compute_layout(root, {AvailableSpace::definite(width), AvailableSpace::definite(height)}, measure);
  if (!r) return std::unexpected(LayoutError::engine(r.error()));
  return {};
}

std::expected<void, LayoutError> flatten(const LayoutTree& tree, NodeId node, float ox, float oy, ComputedLayout& out) {
  // The engine walks its own storage in pre-order with an explicit stack, so
  // no tree depth can exhaust the call stack.
  auto r = tree.engine().visit_absolute(node, ox, oy, [&out](NodeId id, float x, float y, const plat::flexgrid::Layout& l) {
    out.insert(id, {x, y, l.size.width, l.size.height});
  });
  if (!r) return std::unexpected(LayoutError::engine(r.error()));
  return {};
}

}  // namespace nivora_layout
