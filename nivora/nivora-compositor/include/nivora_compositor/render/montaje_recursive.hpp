// The body of mount_recursive, generic over the layout tree it writes to
// (LayoutTree, or a wrapper that observes what the mount does to it).
// Included by montaje.hpp (and includes it, to stand alone); LayoutTree's instance is compiled once, in the
// library.
#pragma once

#include <span>
#include <utility>

#include "nivora_compositor/render/montaje.hpp"
#include "plat/base/invariant.hpp"

namespace nivora_compositor::render::montaje {

namespace detail {

void enter(view::NodePtr view, Mounted& out, MountStack& stack);

// Steps taken when all children of a view are mounted: its layout node, its
// subtree end and, for a leaf, its measure data; then `finished` sees the
// node while it is still in cache.
template <class Tree, class Finished>
LayoutKey finish(Tree& tree, MountStack::Frame& frame, Mounted& out,
                 std::optional<std::span<const LayoutKey>> retained, MountStack& stack, Finished& finished) {
  const std::size_t pushed = stack.child_keys.size() - frame.depth;
  view::Style& style = frame.view->style;
  LayoutKey key;
  if (!retained) {
    if (pushed == 0) {
      auto leaf = tree.leaf(std::move(style));
      INVARIANT(leaf.has_value(), "layout leaf");
      key = *leaf;
    } else {
      auto inner = tree.node(std::move(style), std::span(stack.child_keys).subspan(frame.depth, pushed));
      INVARIANT(inner.has_value(), "layout node");
      key = *inner;
    }
  } else {
    // The shape is unchanged, so children stay attached; only a style that
    // really changed may dirty the engine's caches.
    INVARIANT(frame.index < retained->size(), "layout node");
    key = (*retained)[frame.index];
    // A dead key has no style: the one lookup checks both.
    auto current = tree.style(key);
    INVARIANT(current.has_value(), "retained layout key live in the tree");
    if (!(**current == style)) {
      auto replaced = tree.set_style(key, std::move(style));
      INVARIANT(replaced.has_value(), "retained layout key live in the tree");
    }
  }
  stack.child_keys.resize(frame.depth);

  MountedNode& node = out.nodes[frame.index];
  node.layout_id = key;
  node.subtree_end = stack.next;
  std::optional<IntrinsicSize> intrinsic;
  if (pushed == 0) {
    if (frame.intrinsic_size) {
      intrinsic = IntrinsicSize{frame.intrinsic_size->first, frame.intrinsic_size->second};
      out.intrinsic_sizes.slot(key) = *intrinsic;
    }
    if (node.text && !node.text->runs) out.text_measures.slot(key).assign(*node.text);
  }
  finished(node, frame.index, intrinsic);
  if (frame.boundary) --stack.open_boundaries;
  frame.view.reset();  // with it, the children a memo placeholder set aside
  return key;
}

}  // namespace detail

template <MountTree Tree, FinishedNode Finished>
LayoutKey mount_recursive(Tree& tree, view::NodePtr view, Mounted& out,
                          std::optional<std::span<const LayoutKey>> retained, MountStack& stack, Finished&& finished) {
  // Depth-first with an explicit stack: any depth mounts in constant C++ stack.
  const std::size_t base = stack.frames.size();
  const std::size_t base_keys = stack.child_keys.size();
  if (base == 0) {
    INVARIANT(stack.stale <= out.nodes.size(), "stale nodes within the list");
    stack.next = out.nodes.size() - stack.stale;
  }
  detail::enter(std::move(view), out, stack);
  LayoutKey root{};
  while (stack.frames.size() > base) {
    MountStack::Frame& frame = stack.frames.back();
    if (frame.next_child < frame.child_count) {
      view::NodePtr child = std::move(frame.view->children[frame.next_child++]);
      detail::enter(std::move(child), out, stack);
      continue;
    }
    const LayoutKey key = detail::finish(tree, frame, out, retained, stack, finished);
    stack.frames.pop_back();
    if (stack.frames.size() > base)
      stack.child_keys.push_back(key);
    else
      root = key;
  }
  INVARIANT(stack.child_keys.size() == base_keys, "child key stack left as found");
  if (base == 0) {
    out.nodes.erase(out.nodes.begin() + static_cast<std::ptrdiff_t>(stack.next), out.nodes.end());
    stack.stale = 0;
  }
  return root;
}

template <MountTree Tree>
LayoutKey mount_recursive(Tree& tree, view::NodePtr view, Mounted& out,
                          std::optional<std::span<const LayoutKey>> retained, MountStack& stack) {
  return mount_recursive(tree, std::move(view), out, retained, stack,
                         [](const MountedNode&, std::size_t, const std::optional<IntrinsicSize>&) {});
}

}  // namespace nivora_compositor::render::montaje
