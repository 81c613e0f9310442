/*
 * Records the shape of a view tree as a flat list of child counts and keeps such lists, together
 * with the signatures, in a RetainedLayout. When new lists come in, the current ones move to the
 * spare slots, so their storage stays at hand. A node vector whose capacity far exceeds its size
 * can be moved into a smaller one.
 */
#include "nivora_compositor/render/retenido.hpp"

namespace nivora_compositor::render::retenido {

void view_child_counts(const view::Node& view, std::vector<std::size_t>& counts,
                       std::vector<const view::Node*>& stack) {
  stack.clear();
  stack.push_back(&view);
  while (!stack.empty()) {
    const view::Node* node = stack.back();
    stack.pop_back();
    const bool placeholder = node->rare && node->rare->memo.has_value();
    // A node with a memo is recorded as a leaf with 0, and its children are not visited.
    if (placeholder) {
      counts.push_back(0);
      continue;
    }
    counts.push_back(node->children.size());
    // Pushing in reverse pops the first child first, so counts come out in pre-order.
    for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) {
      INVARIANT(*it != nullptr, "child view");
      stack.push_back(it->get());
    }
  }
}

void view_child_counts(const view::Node& view, std::vector<std::size_t>& counts) {
  std::vector<const view::Node*> stack;
  view_child_counts(view, counts, stack);
}

void intercambiar_retenido(RetainedLayout& retained, std::vector<std::size_t>&& counts,
                           std::vector<std::optional<std::uint64_t>>&& sigs) noexcept {
  // The current list must reach the spare slot before the next line replaces it.
  retained.spare_counts = std::move(retained.counts);
  retained.counts = std::move(counts);
  retained.spare_sigs = std::move(retained.sigs);
  retained.sigs = std::move(sigs);
}

namespace detail {
void bound_capacity(std::vector<montaje::MountedNode>& nodes) {
  // Ten nodes may keep a capacity of 40; from 41 on they move into room for 20.
  const std::size_t needed = std::max<std::size_t>(nodes.size(), 1);
  if (nodes.capacity() <= 4 * needed) return;
  std::vector<montaje::MountedNode> smaller;
  smaller.reserve(2 * needed);
  std::move(nodes.begin(), nodes.end(), std::back_inserter(smaller));
  nodes = std::move(smaller);
}
}  // namespace detail

template Remount mount_incremental_reciclando<montaje::LayoutTree>(montaje::LayoutTree&, view::NodePtr,
                                                                   std::optional<RetainedLayout>,
                                                                   std::optional<Mounted>);

}  // namespace nivora_compositor::render::retenido
