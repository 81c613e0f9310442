// Mounting: a view tree becomes the flat pre-order list of MountedNode that
// painting, hit testing, animation, accessibility and input address by index,
// plus one layout-tree node per view carrying the view's style.
//
// Node i's subtree is the index range [i, subtree_end). Views are consumed:
// attributes are moved, never copied, into the nodes. Two modes:
//   - fresh: new layout nodes are created;
//   - incremental (the tree's shape is known to be unchanged): the previous
//     frame's layout keys are reused by pre-order index and a style is
//     replaced, dirtying the node and its ancestors, only where it changed.
// Mounting runs in constant stack whatever the depth of the tree. A layout
// error, a short retained key list or a dead retained key is a program fault.
//
// The leaf measure callback sizes text leaves with the typesetter and leaves
// with an intrinsic size by that size; every layout pass of a mounted tree
// uses it, so all of them agree with the layout that is drawn.
#pragma once

#include <concepts>
#include <cstddef>
#include <expected>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "nivora_compositor/render/leaf_map.hpp"
#include "nivora_compositor/render/texto_retenido.hpp"
#include "nivora_compositor/view/node.hpp"
#include "nivora_compositor/view/view.hpp"
#include "nivora_layout/layout_tree.hpp"

namespace nivora_text {
class Typesetter;
}
namespace plat::scene {
class Scene;
}

namespace nivora_compositor::render::montaje {

using LayoutKey = plat::flexgrid::NodeId;
using nivora_layout::AvailableSpace;
using nivora_layout::KnownSize;
using nivora_layout::LayoutTree;

// One mounted view: every attribute of the view (the rare ones through
// `rare`, reading the defaults when the view had no rare box), minus its
// style, children, memo builder, layout builder and intrinsic size.
struct MountedNode : view::NodeAttributes {
  LayoutKey layout_id{};
  std::size_t subtree_end = 0;  // one past the last descendant
  // Painted under the node's own content; set by exit-ghost preparation.
  // Shared and never changed once stored, so copying a node stays cheap.
  std::shared_ptr<const plat::scene::Scene> underlay;
  bool has_layout_builder = false;  // the closure itself is released
  std::optional<std::uint64_t> memo;  // the memo key

  // A node of an earlier mount about to be overwritten: the fields above back
  // to their defaults (the attributes are assigned by the mount).
  void reset_mount_fields() noexcept {
    layout_id = {};
    subtree_end = 0;
    underlay.reset();
    has_layout_builder = false;
    memo.reset();
  }
};

// What the measure callback needs of a text leaf: its TextSpec without
// colour and runs.
struct TextMeasure : nivora_text::TextSettings {
  bool nowrap = false;
  std::optional<std::uint32_t> max_lines;
  bool ellipsis = false;
  std::optional<std::vector<view::TextSpan>> spans;

  // Overwrites every field from `spec`, reusing this record's storage.
  void assign(const view::TextSpec& spec);
};

struct IntrinsicSize {
  float width = 0;
  float height = 0;
};

// A mount's number, unique in the process; 0 for none. A copy of a mount
// is a different mount (its nodes may be edited apart), so a copy gets 0.
class MountNumber {
 public:
  MountNumber() = default;
  explicit MountNumber(std::uint64_t value) noexcept : value_(value) {}
  MountNumber(const MountNumber&) noexcept {}
  MountNumber& operator=(const MountNumber& other) noexcept {
    if (this != &other) value_ = 0;
    return *this;
  }
  MountNumber(MountNumber&& other) noexcept : value_(std::exchange(other.value_, 0)) {}
  MountNumber& operator=(MountNumber&& other) noexcept {
    value_ = std::exchange(other.value_, 0);
    return *this;
  }
  [[nodiscard]] std::uint64_t value() const noexcept { return value_; }
  [[nodiscard]] static MountNumber next() noexcept;

 private:
  std::uint64_t value_ = 0;
};

struct Mounted {
  std::vector<MountedNode> nodes;              // pre-order
  LeafMap<TextMeasure> text_measures;          // text leaves only
  LeafMap<IntrinsicSize> intrinsic_sizes;      // leaves that declare one
  LayoutKey root{};
  // Laid-out plain texts kept across frames by the retained re-mount; the
  // measure callback and the painter fill and reuse them (hence mutable: a
  // cache of what the nodes already determine).
  mutable texto::RetainedTexts texts;
  // What a retained re-mount onto mount `predecessor` saw of the nodes
  // inside repaint boundaries: per node, 0 when every attribute the boundary
  // hash reads (rectangle and subtree shape aside) is bit for bit the one of
  // the predecessor's node at the same index, 1 otherwise. Empty, and
  // `predecessor` 0, when not known. Nodes added afterwards make the list
  // shorter than the node list, which voids it.
  std::vector<std::uint8_t> changed;
  MountNumber number;
  std::uint64_t predecessor = 0;
};

// Scratch storage of a mount, owned by the caller and recycled between
// frames: the stack of child keys and the stack of views being mounted. Left
// empty after each mount.
struct MountStack {
  std::vector<LayoutKey> child_keys;
  struct Frame {
    view::NodePtr view;
    std::size_t index = 0;        // in Mounted::nodes
    std::size_t depth = 0;        // of child_keys when the view was entered
    std::size_t next_child = 0;
    std::size_t child_count = 0;  // 0 for a memo placeholder
    std::optional<std::pair<float, float>> intrinsic_size;
    bool boundary = false;  // the view is a repaint boundary's root
  };
  std::vector<Frame> frames;
  // Nodes of an earlier mount left at the end of the list by the caller: they
  // are overwritten in place, in order, before any node is appended, so a
  // steady frame neither builds nor drops a node record only to replace it.
  // The mount removes those it did not reach and sets this back to 0.
  std::size_t stale = 0;
  std::size_t next = 0;  // index of the node being entered
  // Set for a retained re-mount: fill Mounted::changed while overwriting.
  bool mark_changes = false;
  std::size_t open_boundaries = 0;  // entered and unfinished boundary roots
};

// Fresh mount of `view` into `tree`. The caller clears the tree first when it
// wants no stale nodes in it.
[[nodiscard]] Mounted mount(LayoutTree& tree, view::NodePtr view);
template <class Msg>
[[nodiscard]] Mounted mount(LayoutTree& tree, view::View<Msg> view) {
  return mount(tree, std::move(view).into_node());
}

// Mounts `view` and its subtree, appending to `out`, and returns the view's
// layout key. `retained` absent: fresh mode; present: incremental mode with
// the previous frame's layout keys by pre-order index (numbered from the
// start of `out.nodes`).
// `Tree` is LayoutTree or a wrapper with the same operations.
template <class T>
concept MountTree = requires(T& tree, const T& ctree, view::Style style, std::span<const LayoutKey> children,
                             LayoutKey key) {
  { tree.leaf(std::move(style)) } -> std::same_as<std::expected<LayoutKey, nivora_layout::LayoutError>>;
  { tree.node(std::move(style), children) } -> std::same_as<std::expected<LayoutKey, nivora_layout::LayoutError>>;
  { ctree.is_live(key) } -> std::same_as<bool>;
  { ctree.style(key) } -> std::same_as<std::expected<const view::Style*, nivora_layout::LayoutError>>;
  { tree.set_style(key, std::move(style)) } -> std::same_as<std::expected<void, nivora_layout::LayoutError>>;
};
template <MountTree Tree>
LayoutKey mount_recursive(Tree& tree, view::NodePtr view, Mounted& out,
                          std::optional<std::span<const LayoutKey>> retained, MountStack& stack);
// The same, calling `finished(node, index, intrinsic)` once per node when its
// subtree is mounted (post-order): `index` in Mounted::nodes, `intrinsic` the
// size a leaf declared (absent for inner nodes, as in Mounted::intrinsic_sizes).
template <class F>
concept FinishedNode =
    std::invocable<F&, const MountedNode&, std::size_t, const std::optional<IntrinsicSize>&>;
template <MountTree Tree, FinishedNode Finished>
LayoutKey mount_recursive(Tree& tree, view::NodePtr view, Mounted& out,
                          std::optional<std::span<const LayoutKey>> retained, MountStack& stack, Finished&& finished);
extern template LayoutKey mount_recursive<LayoutTree>(LayoutTree&, view::NodePtr, Mounted&,
                                                      std::optional<std::span<const LayoutKey>>, MountStack&);

// Size of one text leaf for the layout engine (the known height is ignored).
[[nodiscard]] nivora_layout::Size<float> measure_text_node(nivora_text::Typesetter& typesetter, const TextMeasure& m,
                                                           KnownSize known,
                                                           nivora_layout::Size<AvailableSpace> available);

// Size of an intrinsic-size leaf: known dimensions win; otherwise the width
// follows the available space (max-content: the width, min-content: 0,
// definite w: min(w, width)) and the height keeps the aspect ratio.
[[nodiscard]] nivora_layout::Size<float> measure_intrinsic(IntrinsicSize size, KnownSize known,
                                                           nivora_layout::Size<AvailableSpace> available) noexcept;

// The leaf measure callback of a mounted tree: its text measure, else its
// intrinsic size, else (0, 0). Hand it to LayoutTree::compute_with_measure_reciclando.
class LeafMeasure {
 public:
  LeafMeasure(nivora_text::Typesetter& typesetter, const Mounted& mounted) noexcept
      : typesetter_(&typesetter), mounted_(&mounted) {}
  nivora_layout::Size<float> operator()(KnownSize known, nivora_layout::Size<AvailableSpace> available,
                                        LayoutKey leaf) const;

 private:
  nivora_text::Typesetter* typesetter_;
  const Mounted* mounted_;
};

}  // namespace nivora_compositor::render::montaje

#include "nivora_compositor/render/montaje_recursive.hpp"
