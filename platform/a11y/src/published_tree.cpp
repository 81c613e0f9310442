#include "plat/a11y/published_tree.hpp"

#include <optional>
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

using Nodes = std::unordered_map<NodeId, PublishedNode>;

// What a client caches of an object and hears no event about: when one of
// these differs, the id names another object.
bool same_object(const PublishedNode& a, const PublishedNode& b) {
  const bool a_acts = a.node.actions != 0, b_acts = b.node.actions != 0;  // the Action interface
  return a.node.role == b.node.role && a_acts == b_acts && a.parent == b.parent && a.node.label == b.node.label;
}

// The parent that lists a node: the application object lists the root only.
std::optional<NodeId> listing_parent(NodeId id, const PublishedNode& n, NodeId root) {
  if (n.parent == kApplicationObject && id != root) return std::nullopt;
  return n.parent;
}

// One tree replacing another, for working out the events.
struct Replacement {
  const Nodes& before;
  const Nodes& after;

  // Whether `id` names the same object in both trees (the application
  // object always does).
  [[nodiscard]] bool stays(NodeId id) const {
    if (id == kApplicationObject) return true;
    auto a = before.find(id);
    if (a == before.end()) return false;
    auto b = after.find(id);
    return b != after.end() && same_object(a->second, b->second);
  }
};

void diff_properties(NodeId id, const PublishedNode& was, const PublishedNode& now, std::vector<Change>& out) {
  if (was.node.description != now.node.description) out.push_back({.kind = Kind::DescriptionChanged, .node = id});
  // The focus is reported once, as it moves.
  const atspi::StateSet changed = (was.states ^ now.states) & ~atspi::bit(atspi::State::Focused);
  if (changed != 0) {
    for (atspi::State s : atspi::all_states()) {
      if (changed & atspi::bit(s))
        out.push_back({.kind = Kind::StateChanged, .node = id, .state = s, .on = (now.states & atspi::bit(s)) != 0});
    }
  }
  if (was.node.bounds != now.node.bounds) out.push_back({.kind = Kind::BoundsChanged, .node = id});
}

}  // namespace

std::vector<Change> PublishedTree::apply(TreeUpdate update, bool events) {
  std::swap(nodes_, spare_);
  std::swap(order_, spare_order_);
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
    const Replacement r{spare_, nodes_};
    for (NodeId id : spare_order_) {
      if (r.stays(id)) continue;
      const PublishedNode& was = spare_.find(id)->second;
      if (auto parent = listing_parent(id, was, old_root); parent && r.stays(*parent))
        out.push_back({.kind = Kind::ChildRemoved, .node = *parent, .child = id, .index = was.index_in_parent});
      out.push_back({.kind = Kind::Removed, .node = id});
    }
    // Clients knew no id of an empty tree: they ask for what they need.
    const bool known = !spare_.empty();
    for (NodeId id : order_) {
      const PublishedNode& now = nodes_.find(id)->second;
      if (!r.stays(id)) {
        if (auto parent = listing_parent(id, now, root_); parent && r.stays(*parent))
          out.push_back({.kind = Kind::ChildAdded, .node = *parent, .child = id, .index = now.index_in_parent});
        if (known) out.push_back({.kind = Kind::Added, .node = id});
        continue;
      }
      // Removing the parent's object unlinked its children from it.
      if (!r.stays(now.parent)) out.push_back({.kind = Kind::Added, .node = id});
      diff_properties(id, spare_.find(id)->second, now, out);
    }
    if (old_focus != focus_) {
      if (old_focus != old_root && old_focus != root_ && r.stays(old_focus))
        out.push_back({.kind = Kind::StateChanged, .node = old_focus, .state = atspi::State::Focused, .on = false});
      if (focus_ != root_)
        out.push_back({.kind = Kind::StateChanged, .node = focus_, .state = atspi::State::Focused, .on = true});
    } else if (focus_ != root_ && !r.stays(focus_)) {
      out.push_back({.kind = Kind::StateChanged, .node = focus_, .state = atspi::State::Focused, .on = true});
    }
  }
  spare_.clear();
  spare_order_.clear();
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
