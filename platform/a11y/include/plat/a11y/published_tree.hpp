// The tree the platform last received, and what changed when the next one
// replaces it.
//
// `apply` takes a complete update: nodes missing from it are gone. It answers
// the events a client needs to keep its view of the tree right, in this
// order: the application object's child (the root) replaced; for every node
// present before and after, children removed (with their old index) and added
// (with their new index), then name, description, role, states and bounds;
// last the focus moving. Nodes that appear or vanish with their parent raise
// nothing of their own. A child id that names no node of the update is not
// exposed (it has no parent link), and so is a second listing of one child.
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
    ChildAdded,          // `child` at `index` of `node`
    ChildRemoved,        // `child` was at `index` of `node`
    NameChanged,
    DescriptionChanged,
    RoleChanged,
    StateChanged,        // `state` turned `on` or off
    BoundsChanged,
  };
  Kind kind = Kind::NameChanged;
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
  NodeId root_ = 0;
  NodeId focus_ = 0;
  TreeInfo info_;
};

}  // namespace plat::a11y
