// The tree the platform last received, and what changed when the next one
// replaces it.
//
// `apply` takes a complete update: nodes missing from it are gone. Clients
// cache what they learn of an object (its role, interfaces, parent, name,
// children), and an id may name another node in the next tree, so the events
// keep those caches true:
//   - an id that went, or whose role, interface set, parent or name changed,
//     is removed from clients' caches (`Removed`), after the `ChildRemoved`
//     of a parent that stays;
//   - an id that came, or changed so, is added with what it is now
//     (`Added`), after the `ChildAdded` of a parent that stays; a node that
//     stays but whose parent was replaced is added again too, which links it
//     to the new parent object;
//   - for every other node present before and after: description, states and
//     bounds;
//   - last the focus moving (or landing on the new object of a replaced
//     focused node).
// Removals come first (in the previous tree's order), additions after (in
// this tree's order: a parent before its children). A parent that stays
// hears of its children by index, the removed ones with their old index and
// the added ones in increasing new index, so each event applies to the list
// the one before left. The first tree after an empty one adds nothing but the
// root to the application object: clients knew none of its ids.
// A child id that names no node of the update is not exposed (it has no
// parent link), and so is a second listing of one child.
//
// Node 0 stands for the application object, the root's parent.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "plat/a11y/atspi.hpp"
#include "plat/a11y/tree.hpp"

namespace plat::a11y {

inline constexpr NodeId kApplicationObject = 0;

struct Change {
  enum class Kind : std::uint8_t {
    ChildAdded,    // `child` at `index` of `node`
    ChildRemoved,  // `child` was at `index` of `node`
    Removed,       // `node` leaves clients' caches
    Added,         // `node` enters clients' caches as it is now
    DescriptionChanged,
    StateChanged,  // `state` turned `on` or off
    BoundsChanged,
  };
  Kind kind = Kind::DescriptionChanged;
  NodeId node = 0;
  NodeId child = 0;
  std::uint32_t index = 0;
  atspi::State state = atspi::State::Focused;
  bool on = false;
  friend bool operator==(const Change&, const Change&) = default;
};

struct PublishedNode {
  Node node;
  NodeId parent = kApplicationObject;
  std::uint32_t index_in_parent = 0;
  atspi::StateSet states = 0;
};

class PublishedTree {
 public:
  // Replaces the tree with `update` and answers what changed. With
  // `events` false nothing is computed (the tree is simply replaced).
  std::vector<Change> apply(TreeUpdate update, bool events = true);
  // Forgets the tree (after the platform went away).
  void clear();

  [[nodiscard]] const PublishedNode* find(NodeId id) const;
  [[nodiscard]] bool empty() const noexcept { return nodes_.empty(); }
  [[nodiscard]] NodeId root() const noexcept { return root_; }
  [[nodiscard]] NodeId focus() const noexcept { return focus_; }
  [[nodiscard]] const TreeInfo& info() const noexcept { return info_; }
  [[nodiscard]] std::size_t size() const noexcept { return nodes_.size(); }

 private:
  std::unordered_map<NodeId, PublishedNode> nodes_;
  std::unordered_map<NodeId, PublishedNode> spare_;  // the previous map, kept for its storage
  std::vector<NodeId> order_;                        // ids in update order
  std::vector<NodeId> spare_order_;                  // the previous order
  NodeId root_ = 0;
  NodeId focus_ = 0;
  TreeInfo info_;
};

}  // namespace plat::a11y
