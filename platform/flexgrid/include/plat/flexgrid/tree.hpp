// The layout tree: node storage with styles, ordered child lists, parent
// links, per-node measurement caches and dirty flags, and the computed layout
// of every node (unrounded and rounded to whole pixels).
//
// Node ids carry a slot and a generation: an id from before `clear`, or one
// made up, is refused with Error::InvalidNode instead of reaching another
// node's storage. Changing a style marks the node and its ancestors dirty;
// a computation reuses every cached result of a node that is not dirty, so an
// unchanged tree recomputes in time proportional to the dirty paths.
//
// Single-threaded; the measure callback is called synchronously, on the
// computing thread, only for childless nodes whose size the algorithm needs.
// It may read the tree but must not change it (no new nodes, styles, dirty
// marks, clear or nested compute_layout): the computation holds slots and
// cached results across the call. A change there stops the program.
// Trees deeper than `max_depth` levels are refused by `compute_layout` with
// Error::TooDeep rather than exhausting the stack.
#pragma once

#include <cstdint>
#include <expected>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "plat/flexgrid/geometry.hpp"
#include "plat/flexgrid/style.hpp"

namespace plat::flexgrid {

// Opaque 64-bit node id: generation in the high half, slot in the low half.
// Generations start at 1, so 0 is never a live id.
struct NodeId {
  std::uint64_t value = 0;
  friend constexpr bool operator==(NodeId, NodeId) = default;
};

struct Error {
  enum class Kind : std::uint8_t { InvalidNode, ChildIndexOutOfBounds, AlreadyHasParent, TooDeep };
  Kind kind;
  std::uint64_t node = 0;  // the node id concerned
  std::uint64_t index = 0; // child index or depth limit
  [[nodiscard]] std::string message() const;
  friend bool operator==(const Error&, const Error&) = default;
};
[[nodiscard]] inline std::string to_string(const Error& error) { return error.message(); }
inline std::ostream& operator<<(std::ostream& out, const Error& error) { return out << to_string(error); }

// Where a node is, relative to its parent's border-box corner, and its
// border-box size.
struct Layout {
  Point<float> location{};
  Size<float> size{};
  friend bool operator==(const Layout&, const Layout&) = default;
};

// What a childless node reports of its content (without padding and border).
// `known` holds the dimensions already fixed by the style or the parent's
// algorithm (content box); `available` the space on each axis.
using MeasureResult = Size<float>;

// A non-owning reference to a measure callable, cheap to pass down the
// recursion.
class MeasureFn {
 public:
  MeasureFn() = default;
  template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, MeasureFn>)
  MeasureFn(F& f) noexcept  // NOLINT: implicit by design
      : object_(static_cast<void*>(&f)), call_([](void* o, Size<std::optional<float>> k, Size<AvailableSpace> a, NodeId n) {
          return static_cast<MeasureResult>((*static_cast<F*>(o))(k, a, n));
        }) {}
  explicit operator bool() const noexcept { return call_ != nullptr; }
  MeasureResult operator()(Size<std::optional<float>> known, Size<AvailableSpace> available, NodeId node) const {
    return call_(object_, known, available, node);
  }

 private:
  void* object_ = nullptr;
  MeasureResult (*call_)(void*, Size<std::optional<float>>, Size<AvailableSpace>, NodeId) = nullptr;
};

class Engine;  // one computation over a tree (internal)

class Tree {
 public:
  // Deep enough for any view tree; shallow enough that the recursion stays
  // well inside an 8 MiB stack even in sanitizer builds (about 14 KiB a level).
  static constexpr std::uint32_t max_depth = 256;

  Tree();
  explicit Tree(std::size_t capacity);

  [[nodiscard]] NodeId new_leaf(Style style);
  [[nodiscard]] std::expected<NodeId, Error> new_with_children(Style style, std::span<const NodeId> children);
  // Removes every node; every id issued so far becomes invalid.
  void clear();

  [[nodiscard]] bool is_live(NodeId node) const noexcept;
  [[nodiscard]] std::expected<const Style*, Error> style(NodeId node) const;
  // Replaces the style and marks the node and its ancestors dirty.
  [[nodiscard]] std::expected<void, Error> set_style(NodeId node, Style style);
  // Drops the cached results of the node and its ancestors. A leaf's results
  // are kept until the next computation measures it again: when every result
  // it held still stands (new content of the same size), its ancestors keep
  // their layouts; otherwise its ancestors are laid out anew up to the first
  // whose own results stand (when it is the only leaf whose results changed),
  // or all of them.
  [[nodiscard]] std::expected<void, Error> mark_dirty(NodeId node);
  [[nodiscard]] std::expected<bool, Error> dirty(NodeId node) const;

  [[nodiscard]] std::expected<std::size_t, Error> child_count(NodeId node) const;
  [[nodiscard]] std::expected<NodeId, Error> child_at(NodeId node, std::size_t index) const;
  [[nodiscard]] std::expected<std::optional<NodeId>, Error> parent(NodeId node) const;
  [[nodiscard]] std::size_t node_count() const noexcept { return live_count_; }

  // Rounding of the computed layout to whole pixels, on by default.
  void set_rounding(bool on) noexcept;
  [[nodiscard]] bool rounding() const noexcept { return rounding_; }

  // Lays out `root` into `available` (measure may be empty: childless nodes
  // then have no content), then rounds when rounding is on. `root` may have
  // a parent: its subtree is then laid out as a tree of its own would be, and
  // its ancestors, whose layouts no longer hold it as they placed it, are
  // dirty again.
  [[nodiscard]] std::expected<void, Error> compute_layout(NodeId root, Size<AvailableSpace> available, MeasureFn measure = {});

  // Visits `root` and its descendants in pre-order (a node before its
  // descendants, children in order) with each node's corner in absolute
  // coordinates, given the root's parent corner (ox, oy), and its layout (as
  // `layout` reports it): visit(NodeId, float x, float y, const Layout&).
  template <class Visit>
  [[nodiscard]] std::expected<void, Error> visit_absolute(NodeId root, float ox, float oy, Visit&& visit) const;

  // Changes whenever a computation may have moved or resized a node (and on
  // clear): equal revisions of one tree mean equal layouts.
  [[nodiscard]] std::uint64_t layout_revision() const noexcept { return revision_; }

  // When the computation of `root` that made the current revision, from
  // `from_revision`, moved nothing but the descendants of one node, whose own
  // layout it kept: that node. A reader holding the layout of that revision then needs
  // to read that subtree alone again.
  struct ConfinedChange {
    std::uint64_t from_revision = 0, to_revision = 0;
    NodeId root, subtree;
  };
  [[nodiscard]] std::optional<NodeId> confined_change(NodeId root, std::uint64_t from_revision) const noexcept {
    if (!confined_ || confined_->to_revision != revision_ || confined_->from_revision != from_revision ||
        confined_->root != root)
      return std::nullopt;
    return confined_->subtree;
  }

  // The rounded layout when rounding is on, else the unrounded one.
  [[nodiscard]] std::expected<Layout, Error> layout(NodeId node) const;
  [[nodiscard]] std::expected<Layout, Error> unrounded_layout(NodeId node) const;

  struct Node;       // storage record, defined in the implementation
  struct NodeCache;  // a node's cached results, beside the records
  ~Tree();
  Tree(Tree&&) noexcept;
  Tree& operator=(Tree&&) noexcept;
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;

 private:
  friend class Engine;
  [[nodiscard]] Node* find(NodeId node) noexcept;
  [[nodiscard]] const Node* find(NodeId node) const noexcept;
  [[nodiscard]] static Error invalid(NodeId node) noexcept { return {Error::Kind::InvalidNode, node.value, 0}; }
  void mark_dirty_from(std::uint32_t slot) noexcept;
  // Measures the leaves marked dirty since the last computation: each keeps
  // its ancestors' results when its own still stand, else drops them.
  // Returns the subtree it laid out anew, when one leaf's results changed and
  // the climb up its chain stopped below the top.
  std::optional<std::uint32_t> settle_changed_leaves(Engine& engine);
  std::optional<std::uint32_t> relayout_up_from(Engine& engine, std::uint32_t leaf);
  [[nodiscard]] std::uint32_t depth_of(std::uint32_t slot) const noexcept;
  [[nodiscard]] std::uint32_t top_of(std::uint32_t slot) const noexcept;
  // Moves to a new revision when a layout changed, and rounds what moved:
  // the relaid subtree alone when `only_relaid` (nothing else was laid out
  // anew since the last rounding), else the whole tree under `root`.
  void record_change(NodeId root, bool root_moved, std::optional<std::uint32_t> relaid, bool only_relaid);
  // Rounds the subtree of `slot` given its parent's unrounded absolute corner.
  void round_from(std::uint32_t slot, float parent_x, float parent_y);
  void round_subtree(std::uint32_t slot);
  // Slot-level reads for visit_absolute.
  [[nodiscard]] NodeId id_of(std::uint32_t slot) const noexcept;
  [[nodiscard]] const Layout& layout_of(std::uint32_t slot) const noexcept;
  [[nodiscard]] std::size_t children_of(std::uint32_t slot, const std::uint32_t** first) const noexcept;

  struct VisitFrame {
    std::uint32_t slot;
    float ox, oy;
  };
  mutable std::vector<VisitFrame> visit_stack_;  // kept between walks for its storage

  std::vector<Node> nodes_;
  // Slot by slot with nodes_: the caches are large and only a computation
  // reads them, so walks over the records (mounting, flattening) skip them.
  std::vector<NodeCache> caches_;
  std::vector<std::uint32_t> free_slots_;
  std::vector<NodeId> changed_leaves_;  // marked dirty with their caches kept
  std::size_t live_count_ = 0;
  bool rounding_ = true;
  // The root last rounded, and whether any layout changed since.
  std::optional<NodeId> rounded_root_;
  bool layout_changed_ = true;
  std::uint64_t revision_ = 0;
  std::optional<ConfinedChange> confined_;
  // Set while compute_layout runs, so that a measure callback changing the
  // tree is caught instead of corrupting the walk.
  bool computing_ = false;
};

template <class Visit>
std::expected<void, Error> Tree::visit_absolute(NodeId root, float ox, float oy, Visit&& visit) const {
  if (find(root) == nullptr) return std::unexpected(invalid(root));
  visit_stack_.clear();
  visit_stack_.push_back({static_cast<std::uint32_t>(root.value), ox, oy});
  while (!visit_stack_.empty()) {
    const VisitFrame f = visit_stack_.back();
    visit_stack_.pop_back();
    const Layout& l = layout_of(f.slot);
    const float x = f.ox + l.location.x, y = f.oy + l.location.y;
    visit(id_of(f.slot), x, y, l);
    const std::uint32_t* children = nullptr;
    const std::size_t n = children_of(f.slot, &children);
    for (std::size_t i = n; i-- > 0;) visit_stack_.push_back({children[i], x, y});
  }
  return {};
}

}  // namespace plat::flexgrid
