#include "plat/a11y/published_tree.hpp"

#include <unordered_set>
#include <utility>

namespace plat::a11y {
namespace {

using Kind = Change::Kind;

// Children a client sees: those that name a node of the tree and were not
// listed before (a node has one parent and one place).
void link_children(std::unordered_map<NodeId, PublishedNode>& nodes, const std::vector<NodeId>& order, NodeId root) {
  for (NodeId id : order) {
    auto& children = nodes.find(id)->second.node.children;
    std::size_t kept = 0;
    for (NodeId child : children) {
      auto it = nodes.find(child);
      if (it == nodes.end() || child == root || child == id || it->second.parent != kApplicationObject) continue;
      it->second.parent = id;
      it->second.index_in_parent = static_cast<std::uint32_t>(kept);
      children[kept++] = child;
    }
    children.resize(kept);
  }
}

void diff_children(NodeId id, const std::vector<NodeId>& before, const std::vector<NodeId>& after,
                   std::vector<Change>& out) {
  if (before == after) return;
  const std::unordered_set<NodeId> old_set(before.begin(), before.end());
  const std::unordered_set<NodeId> new_set(after.begin(), after.end());
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (!new_set.contains(before[i]))
      out.push_back({.kind = Kind::ChildRemoved, .node = id, .child = before[i], .index = static_cast<std::uint32_t>(i)});
  }
  for (std::size_t i = 0; i < after.size(); ++i) {
    if (!old_set.contains(after[i]))
      out.push_back({.kind = Kind::ChildAdded, .node = id, .child = after[i], .index = static_cast<std::uint32_t>(i)});
  }
}

}  // namespace

std::vector<Change> PublishedTree::apply(TreeUpdate update, bool events) {
  std::swap(nodes_, spare_);
  nodes_.clear();
  nodes_.reserve(update.nodes.size());
  const NodeId old_root = root_;
  const NodeId old_focus = focus_;
  if (update.tree) info_ = *update.tree;
  root_ = update.nodes.empty() ? 0 : info_.root;
  order_.clear();
  for (auto& [id, node] : update.nodes) {
    if (id == kApplicationObject) continue;
    if (nodes_.insert_or_assign(id, PublishedNode{.node = std::move(node)}).second) order_.push_back(id);
  }
  if (!nodes_.contains(root_)) root_ = 0;
  focus_ = nodes_.contains(update.focus) ? update.focus : root_;
  // Nodes not reachable as a child stay with the application object as
  // parent; only the root is listed there.
  link_children(nodes_, order_, root_);
  for (auto& [id, entry] : nodes_) entry.states = atspi::states(entry.node, id == root_, id == focus_ && id != root_);

  std::vector<Change> out;
  if (events) {
    if (old_root != root_) {
      if (old_root != 0) out.push_back({.kind = Kind::ChildRemoved, .node = kApplicationObject, .child = old_root});
      if (root_ != 0) out.push_back({.kind = Kind::ChildAdded, .node = kApplicationObject, .child = root_});
    }
    const atspi::StateSet focus_bit = atspi::bit(atspi::State::Focused);
    for (NodeId id : order_) {
      const PublishedNode& entry = nodes_.find(id)->second;
      auto it = spare_.find(id);
      if (it == spare_.end()) continue;
      const PublishedNode& was = it->second;
      const Node& a = was.node;
      const Node& b = entry.node;
      diff_children(id, a.children, b.children, out);
      if (a.label != b.label) out.push_back({.kind = Kind::NameChanged, .node = id});
      if (a.description != b.description) out.push_back({.kind = Kind::DescriptionChanged, .node = id});
      if (a.role != b.role) out.push_back({.kind = Kind::RoleChanged, .node = id});
      const atspi::StateSet changed = (was.states ^ entry.states) & ~focus_bit;
      if (changed != 0) {
        for (atspi::State s : atspi::all_states()) {
          if (changed & atspi::bit(s))
            out.push_back({.kind = Kind::StateChanged, .node = id, .state = s, .on = (entry.states & atspi::bit(s)) != 0});
        }
      }
      if (a.bounds != b.bounds) out.push_back({.kind = Kind::BoundsChanged, .node = id});
    }
    if (old_focus != focus_) {
      if (old_focus != old_root && nodes_.contains(old_focus) && old_focus != root_)
        out.push_back({.kind = Kind::StateChanged, .node = old_focus, .state = atspi::State::Focused, .on = false});
      if (focus_ != root_)
        out.push_back({.kind = Kind::StateChanged, .node = focus_, .state = atspi::State::Focused, .on = true});
    }
  }
  spare_.clear();
  return out;
}

void PublishedTree::clear() {
  nodes_.clear();
  order_.clear();
  spare_.clear();
  root_ = 0;
  focus_ = 0;
  info_ = {};
}

const PublishedNode* PublishedTree::find(NodeId id) const {
  auto it = nodes_.find(id);
  return it == nodes_.end() ? nullptr : &it->second;
}

}  // namespace plat::a11y
