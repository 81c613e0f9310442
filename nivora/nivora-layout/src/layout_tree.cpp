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

bool LayoutTree::refresh_subtree(NodeId root, ComputedLayout& out) const {
  const std::optional<ComputedLayout::Stamp>& stamp = out.stamp();
  if (!stamp || stamp->tree != instance_ || stamp->root != root.value) return false;
  const std::optional<NodeId> subtree = tree_.confined_change(root, stamp->revision);
  if (!subtree) return false;
  // The subtree's corner is its parent's entry plus its position, as a whole
  // flattening adds them.
  float ox = 0.0f, oy = 0.0f;
  if (*subtree != root) {
    const auto parent = tree_.parent(*subtree);
    if (!parent || !*parent) return false;
    const std::optional<Rect> corner = out.get(**parent);
    if (!corner) return false;
    ox = corner->x;
    oy = corner->y;
  }
  // A map flattened whole holds a subtree's entries in one run, in the
  // pre-order they are visited in again.
  std::size_t cursor = 0;
  if (!out.get_in_order(*subtree, cursor)) return false;
  --cursor;
  auto r = tree_.visit_absolute(*subtree, ox, oy, [&](NodeId id, float x, float y, const plat::flexgrid::Layout& l) {
    out.insert_in_order(id, {x, y, l.size.width, l.size.height}, cursor);
  });
  return r.has_value();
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
