// Retained re-mount: between frames the window keeps the layout keys of the
// last frame's nodes by pre-order index, the child count of every view and a
// measure signature of every node (render::medicion). When a new tree has
// the same child counts in pre-order, it is mounted onto the existing layout
// nodes (montaje's incremental mode) and only nodes whose style changed or
// whose measured size may have changed are marked dirty, so the layout
// engine keeps every other cached result. Otherwise the layout tree is
// cleared and the tree mounted afresh.
//
// Either way the storage of the previous frame's Mounted and of the retained
// lists is recycled, so a steady frame allocates nothing for mounting. The
// layout tree must not be cleared between two calls unless the retained
// state is dropped with it (a stale key stops the program). UI thread only.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "nivora_compositor/render/medicion_firma.hpp"
#include "nivora_compositor/render/montaje.hpp"
#include "plat/base/invariant.hpp"

namespace nivora_compositor::render::retenido {

using montaje::LayoutKey;
using montaje::Mounted;

struct RetainedLayout {
  std::vector<LayoutKey> ids;                      // per mounted node, pre-order
  std::vector<std::size_t> counts;                 // child counts per view, pre-order
  std::vector<std::optional<std::uint64_t>> sigs;  // per mounted node
  // The lists of the frame before, kept for their storage.
  std::vector<std::size_t> spare_counts;
  std::vector<std::optional<std::uint64_t>> spare_sigs;
  montaje::MountStack child_stack;                 // scratch of the mount
  std::vector<const view::Node*> walk_stack;       // scratch of view_child_counts
  LayoutKey root{};
};

struct Remount {
  Mounted mounted;
  RetainedLayout retained;
  bool reused = false;  // the previous frame's layout nodes were kept
};

// Appends the child count of `view`, then of each descendant, in pre-order.
// A memoised view counts as childless: it is mounted as a placeholder leaf,
// so the counts describe the mounted shape. `stack` is scratch storage.
void view_child_counts(const view::Node& view, std::vector<std::size_t>& counts,
                       std::vector<const view::Node*>& stack);
void view_child_counts(const view::Node& view, std::vector<std::size_t>& counts);

// Installs the new lists; the previous ones become the spare lists.
void intercambiar_retenido(RetainedLayout& retained, std::vector<std::size_t>&& counts,
                           std::vector<std::optional<std::uint64_t>>&& sigs) noexcept;

// What the re-mount needs of a layout tree beyond mounting.
template <class T>
concept RetainTree = montaje::MountTree<T> && requires(T& tree, LayoutKey key) {
  tree.clear();
  { tree.mark_dirty(key) } -> std::same_as<std::expected<void, nivora_layout::LayoutError>>;
};

// Mounts `view` into `tree`, onto the previous frame's layout nodes when the
// shape is unchanged. `retained` and `previous` are what the last call
// returned (either may be absent: a fresh mount then follows).
template <RetainTree Tree>
[[nodiscard]] Remount mount_incremental_reciclando(Tree& tree, view::NodePtr view,
                                                   std::optional<RetainedLayout> retained,
                                                   std::optional<Mounted> previous);
template <class Msg>
[[nodiscard]] Remount mount_incremental_reciclando(montaje::LayoutTree& tree, view::View<Msg> view,
                                                   std::optional<RetainedLayout> retained,
                                                   std::optional<Mounted> previous) {
  return mount_incremental_reciclando(tree, std::move(view).into_node(), std::move(retained), std::move(previous));
}

namespace detail {
// Keeps the node list's storage unless it is more than four times what this
// frame needs; then it drops to twice that.
void bound_capacity(std::vector<montaje::MountedNode>& nodes);
}  // namespace detail

template <RetainTree Tree>
Remount mount_incremental_reciclando(Tree& tree, view::NodePtr view, std::optional<RetainedLayout> retained,
                                     std::optional<Mounted> previous) {
  INVARIANT(view != nullptr, "view to mount");
  const bool had_state = retained.has_value();
  Remount out{Mounted{}, retained ? std::move(*retained) : RetainedLayout{}, false};
  RetainedLayout& state = out.retained;

  std::vector<std::size_t> counts = std::move(state.spare_counts);
  counts.clear();
  view_child_counts(*view, counts, state.walk_stack);
  out.reused = had_state && counts == state.counts;

  Mounted& m = out.mounted;
  m.number = montaje::MountNumber::next();
  if (previous) {
    m.changed = std::move(previous->changed);
    if (out.reused) m.predecessor = previous->number.value();
  }
  m.changed.clear();
  if (previous) {
    // Overwritten in place by the mount.
    m.nodes = std::move(previous->nodes);
    state.child_stack.stale = m.nodes.size();
    m.text_measures = std::move(previous->text_measures);
    m.text_measures.clear();
    m.intrinsic_sizes = std::move(previous->intrinsic_sizes);
    m.intrinsic_sizes.clear();
    m.texts = std::move(previous->texts);
  }
  m.texts.begin_frame();
  // One node of each list per mounted node: as many as views were counted.
  const std::size_t node_count = counts.size();
  std::vector<std::optional<std::uint64_t>> sigs = std::move(state.spare_sigs);
  sigs.assign(node_count, std::nullopt);

  // Each node's measure signature is taken, compared with the last frame's
  // and noted while the mount has the node at hand: a second pass over the
  // node list would read every node again from memory.
  auto note = [&m, &sigs](const montaje::MountedNode& node, std::size_t index,
                          const std::optional<montaje::IntrinsicSize>& intrinsic) {
    INVARIANT(index < sigs.size(), "one signature per counted view");
    const std::optional<std::uint64_t> sig = medicion::measure_sig_of(node, intrinsic);
    sigs[index] = sig;
    // Plain texts keep their layouts while this signature holds.
    if (sig && node.text && !node.text->runs && !node.text->is_rich()) m.texts.note(node.layout_id, *sig);
    return sig;
  };

  if (out.reused) {
    state.child_stack.mark_changes = m.predecessor != 0;
    m.root = montaje::mount_recursive(
        tree, std::move(view), m, std::span<const LayoutKey>(state.ids), state.child_stack,
        [&](const montaje::MountedNode& node, std::size_t index, const std::optional<montaje::IntrinsicSize>& intrinsic) {
          const std::optional<std::uint64_t> s = note(node, index, intrinsic);
          const bool same = index < state.sigs.size() && s && state.sigs[index] && *s == *state.sigs[index];
          if (!same) {
            auto marked = tree.mark_dirty(node.layout_id);
            INVARIANT(marked.has_value(), "retained layout key live in the tree");
          }
        });
    state.child_stack.mark_changes = false;
    if (m.predecessor == 0) m.changed.clear();
  } else {
    tree.clear();
    m.texts.forget_keys();
    state.ids.assign(node_count, LayoutKey{});
    m.root = montaje::mount_recursive(
        tree, std::move(view), m, std::nullopt, state.child_stack,
        [&](const montaje::MountedNode& node, std::size_t index, const std::optional<montaje::IntrinsicSize>& intrinsic) {
          note(node, index, intrinsic);
          state.ids[index] = node.layout_id;
        });
    m.texts.drop_unclaimed();
  }
  INVARIANT(m.nodes.size() == node_count, "one mounted node per counted view");

  state.root = m.root;
  intercambiar_retenido(state, std::move(counts), std::move(sigs));
  detail::bound_capacity(m.nodes);
  return out;
}

extern template Remount mount_incremental_reciclando<montaje::LayoutTree>(montaje::LayoutTree&, view::NodePtr,
                                                                          std::optional<RetainedLayout>,
                                                                          std::optional<Mounted>);

}  // namespace nivora_compositor::render::retenido
