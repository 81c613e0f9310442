// Node storage, ids, dirty propagation, the entry point of a computation and
// pixel rounding.
#include <cmath>
#include <optional>
#include <string>

#include "engine.hpp"
#include "plat/base/invariant.hpp"

namespace plat::flexgrid {

std::string Error::message() const {
  switch (kind) {
    case Kind::InvalidNode: return "invalid node id " + std::to_string(node);
    case Kind::ChildIndexOutOfBounds:
      return "child index " + std::to_string(index) + " out of bounds of node " + std::to_string(node);
    case Kind::AlreadyHasParent: return "node " + std::to_string(node) + " already has a parent";
    case Kind::TooDeep: return "tree deeper than " + std::to_string(index) + " levels under node " + std::to_string(node);
  }
  return "unknown error";
}

Tree::Tree() = default;
Tree::Tree(std::size_t capacity) {
  nodes_.reserve(capacity);
  caches_.reserve(capacity);
}
Tree::~Tree() = default;
Tree::Tree(Tree&&) noexcept = default;
Tree& Tree::operator=(Tree&&) noexcept = default;

Tree::Node* Tree::find(NodeId id) noexcept {
  const std::uint32_t slot = slot_of(id);
  if (slot >= nodes_.size()) return nullptr;
  Node& n = nodes_[slot];
  return n.live && n.generation == generation_of(id) ? &n : nullptr;
}

const Tree::Node* Tree::find(NodeId id) const noexcept { return const_cast<Tree*>(this)->find(id); }

NodeId Tree::new_leaf(Style style) {
  INVARIANT(!computing_, "a measure callback changed the layout tree");
  std::uint32_t slot;
  if (!free_slots_.empty()) {
    slot = free_slots_.back();
    free_slots_.pop_back();
  } else {
    slot = static_cast<std::uint32_t>(nodes_.size());
    nodes_.emplace_back();
    caches_.emplace_back();
  }
  caches_[slot].clear();
  Node& n = nodes_[slot];
  const std::uint32_t generation = n.generation + 1;
  std::vector<std::uint32_t> children = std::move(n.children);  // keep the storage
  children.clear();
  n = Node{};
  n.children = std::move(children);
  n.style = std::move(style);
  n.use = InputUse::of(n.style);
  n.generation = generation == 0 ? 1 : generation;
  n.live = true;
  ++live_count_;
  return make_id(slot, n.generation);
}

std::expected<NodeId, Error> Tree::new_with_children(Style style, std::span<const NodeId> children) {
  INVARIANT(!computing_, "a measure callback changed the layout tree");
  // Each accepted child is claimed through its parent link as the list is
  // checked, so a repeated child meets a parent like any adopted node does:
  // one pass, whatever the number of siblings. A refusal gives the claims back.
  for (std::size_t i = 0; i < children.size(); ++i) {
    Node* c = find(children[i]);
    std::optional<Error> error;
    if (c == nullptr) error = invalid(children[i]);
    else if (c->parent != no_slot) error = Error{Error::Kind::AlreadyHasParent, children[i].value, 0};
    if (error) {
      for (std::size_t j = 0; j < i; ++j) nodes_[slot_of(children[j])].parent = no_slot;
      return std::unexpected(*error);
    }
    c->parent = claimed_slot;
  }
  const NodeId id = new_leaf(std::move(style));
  const std::uint32_t slot = slot_of(id);
  nodes_[slot].children.reserve(children.size());
  for (const NodeId c : children) {
    nodes_[slot].children.push_back(slot_of(c));
    nodes_[slot_of(c)].parent = slot;
  }
  return id;
}

void Tree::set_rounding(bool on) noexcept {
  INVARIANT(!computing_, "a measure callback changed the layout tree");
  if (on != rounding_) layout_changed_ = true;
  rounding_ = on;
}

void Tree::clear() {
  INVARIANT(!computing_, "a measure callback changed the layout tree");
  free_slots_.clear();
  free_slots_.reserve(nodes_.size());
  for (std::size_t i = nodes_.size(); i-- > 0;) {
    if (nodes_[i].live) {
      nodes_[i].live = false;
      nodes_[i].style = Style{};
    }
    free_slots_.push_back(static_cast<std::uint32_t>(i));
  }
  live_count_ = 0;
  changed_leaves_.clear();
  confined_.reset();
  rounded_root_.reset();
  layout_changed_ = true;
}

bool Tree::is_live(NodeId node) const noexcept { return find(node) != nullptr; }

std::expected<const Style*, Error> Tree::style(NodeId node) const {
  const Node* n = find(node);
  if (n == nullptr) return std::unexpected(invalid(node));
  return &n->style;
}

std::expected<void, Error> Tree::set_style(NodeId node, Style style) {
  INVARIANT(!computing_, "a measure callback changed the layout tree");
  Node* n = find(node);
  if (n == nullptr) return std::unexpected(invalid(node));
  n->style = std::move(style);
  n->use = InputUse::of(n->style);
  mark_dirty_from(slot_of(node));
  return {};
}

std::expected<void, Error> Tree::mark_dirty(NodeId node) {
  INVARIANT(!computing_, "a measure callback changed the layout tree");
  Node* n = find(node);
  if (n == nullptr) return std::unexpected(invalid(node));
  // A clean leaf's layout depends on its content only through its measured
  // sizes; whether they changed is known only when it is measured again.
  if (!n->children.empty() || n->dirty) {
    mark_dirty_from(slot_of(node));
    return {};
  }
  changed_leaves_.push_back(node);
  for (std::uint32_t s = slot_of(node); s != no_slot; s = nodes_[s].parent) nodes_[s].dirty = true;
  return {};
}

std::uint32_t Tree::depth_of(std::uint32_t slot) const noexcept {
  std::uint32_t depth = 0;
  for (std::uint32_t s = nodes_[slot].parent; s != no_slot; s = nodes_[s].parent) ++depth;
  return depth;
}

std::optional<std::uint32_t> Tree::settle_changed_leaves(Engine& engine) {
  std::vector<std::uint32_t> held, changed;
  for (const NodeId leaf : changed_leaves_) {
    if (find(leaf) == nullptr) continue;
    const std::uint32_t slot = slot_of(leaf);
    (engine.results_hold(slot, depth_of(slot)) ? held : changed).push_back(slot);
  }
  changed_leaves_.clear();
  std::optional<std::uint32_t> relaid;
  if (changed.size() == 1) {
    relaid = relayout_up_from(engine, changed[0]);
  } else {
    // Each chain checked alone would read the others' stale results.
    for (const std::uint32_t slot : changed) mark_dirty_from(slot);
  }
  // An ancestor stays dirty while a computation is still due for it (its
  // results were dropped, by another leaf or another change).
  for (const std::uint32_t leaf : held) {
    nodes_[leaf].dirty = false;
    for (std::uint32_t s = nodes_[leaf].parent; s != no_slot && caches_[s].final_layout.valid(); s = nodes_[s].parent)
      nodes_[s].dirty = false;
  }
  return relaid;
}

std::optional<std::uint32_t> Tree::relayout_up_from(Engine& engine, std::uint32_t leaf) {
  // Up the chain, each container is checked over its children's current
  // results: the first whose own results all stand is laid out anew in the
  // check and keeps its place in its parent, so the climb stops there. Only
  // the chain's caches are stale, and each is dropped before its parent is
  // checked, so every check reads current results.
  caches_[leaf].clear();
  std::uint32_t depth = depth_of(leaf);
  for (std::uint32_t s = nodes_[leaf].parent; s != no_slot; s = nodes_[s].parent) {
    --depth;
    if (engine.results_hold(s, depth)) {
      nodes_[s].dirty = false;
      for (std::uint32_t a = nodes_[s].parent; a != no_slot && caches_[a].final_layout.valid(); a = nodes_[a].parent)
        nodes_[a].dirty = false;
      return s;
    }
    caches_[s].clear();
  }
  layout_changed_ = true;  // the chain's top changes: the whole tree is laid out and rounded anew
  return std::nullopt;
}

void Tree::mark_dirty_from(std::uint32_t slot) noexcept {
  while (slot != no_slot) {
    Node& n = nodes_[slot];
    n.dirty = true;
    caches_[slot].clear();
    slot = n.parent;
    layout_changed_ = true;
  }
}

std::expected<bool, Error> Tree::dirty(NodeId node) const {
  const Node* n = find(node);
  if (n == nullptr) return std::unexpected(invalid(node));
  return n->dirty;
}

std::expected<std::size_t, Error> Tree::child_count(NodeId node) const {
  const Node* n = find(node);
  if (n == nullptr) return std::unexpected(invalid(node));
  return n->children.size();
}

std::expected<NodeId, Error> Tree::child_at(NodeId node, std::size_t index) const {
  const Node* n = find(node);
  if (n == nullptr) return std::unexpected(invalid(node));
  if (index >= n->children.size()) return std::unexpected(Error{Error::Kind::ChildIndexOutOfBounds, node.value, index});
  const std::uint32_t child = n->children[index];
  return make_id(child, nodes_[child].generation);
}

std::expected<std::optional<NodeId>, Error> Tree::parent(NodeId node) const {
  const Node* n = find(node);
  if (n == nullptr) return std::unexpected(invalid(node));
  if (n->parent == no_slot) return std::optional<NodeId>{};
  return std::optional<NodeId>{make_id(n->parent, nodes_[n->parent].generation)};
}

NodeId Tree::id_of(std::uint32_t slot) const noexcept { return make_id(slot, nodes_[slot].generation); }
const Layout& Tree::layout_of(std::uint32_t slot) const noexcept {
  return rounding_ ? nodes_[slot].rounded : nodes_[slot].unrounded;
}
std::size_t Tree::children_of(std::uint32_t slot, const std::uint32_t** first) const noexcept {
  *first = nodes_[slot].children.data();
  return nodes_[slot].children.size();
}

std::expected<Layout, Error> Tree::layout(NodeId node) const {
  const Node* n = find(node);
  if (n == nullptr) return std::unexpected(invalid(node));
  return rounding_ ? n->rounded : n->unrounded;
}

std::expected<Layout, Error> Tree::unrounded_layout(NodeId node) const {
  const Node* n = find(node);
  if (n == nullptr) return std::unexpected(invalid(node));
  return n->unrounded;
}

std::expected<void, Error> Tree::compute_layout(NodeId root, Size<AvailableSpace> available, MeasureFn measure) {
  INVARIANT(!computing_, "a measure callback started another layout of its own tree");
  // The engine walks slots and cached results it read before calling
  // measure; a callback that changed the tree would leave them dangling.
  computing_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{computing_};
  Node* r = find(root);
  if (r == nullptr) return std::unexpected(invalid(root));
  // An unusable frame size (NaN or infinite) leaves the root unconstrained; a
  // negative one is no space at all.
  auto usable = [](AvailableSpace a) {
    if (!a.is_definite()) return a;
    if (!std::isfinite(a.value)) return AvailableSpace::max_content();
    return AvailableSpace::definite(std::max(0.0f, a.value));
  };
  available = {usable(available.width), usable(available.height)};
  const std::uint32_t slot = slot_of(root);
  Engine engine(*this, measure);
  std::optional<std::uint32_t> relaid;  // the one subtree laid out anew by settling
  if (!changed_leaves_.empty()) relaid = settle_changed_leaves(engine);
  // Whether every layout outside that subtree is as last rounded.
  const bool rest_as_rounded = !layout_changed_ && rounded_root_ == root;
  engine.forget_laid_out();

  const Size<std::optional<float>> parent{available.width.as_definite(), available.height.as_definite()};
  const resolve::Margins m = resolve::margins(r->style, parent.width);
  auto minus = [](AvailableSpace a, float v) {
    return a.is_definite() ? AvailableSpace::definite(std::max(0.0f, a.value - v)) : a;
  };
  const Size<AvailableSpace> inner{minus(available.width, m.horizontal()), minus(available.height, m.vertical())};
  // The root is placed like an absolutely positioned box at the origin of a
  // containing block of the available size: an auto width shrinks to fit
  // within it, an auto height is the content's, and only a height the style
  // sets is definite for the root's children.
  const bool root_height_definite = resolve::size(r->style.size, parent).height.has_value();
  const Size<float> size = engine.fit_content(slot, {RunMode::ComputeSize, SizingMode::InherentSize, {}, parent, inner});
  if (engine.too_deep().empty())
    engine.compute(slot, {RunMode::PerformLayout, SizingMode::InherentSize, {size.width, size.height}, parent, inner,
                          root_height_definite});
  if (!engine.too_deep().empty()) {
    // Results cached on the way down to the cut are partial: drop them.
    for (const std::uint32_t s : engine.too_deep()) mark_dirty_from(s);
    return std::unexpected(Error{Error::Kind::TooDeep, root.value, max_depth});
  }
  const Layout root_before = r->unrounded;
  if (r->style.display == Display::None) {
    r->unrounded = {};
  } else {
    r->unrounded = {{m.px.left, m.px.top}, size};
  }
  // A node laid out as a root of its own is laid out for a space its
  // ancestors did not give it: it leaves the place its parent gave it, and
  // whatever was laid out below it (children placed for another size, a
  // hidden subtree shown) no longer is what the ancestors' last layouts
  // placed, which a later layout of theirs would take as it stands. Their
  // results are dropped, so that the next layout of the whole tree lays the
  // chain out again, each node below still served from its cache where it
  // holds a result for the input the chain then gives it.
  if (r->parent != no_slot && (engine.laid_out() || !(root_before == r->unrounded))) mark_dirty_from(r->parent);
  const bool only_relaid = rest_as_rounded && !engine.laid_out();
  if (engine.laid_out()) layout_changed_ = true;
  record_change(root, !(root_before == r->unrounded), relaid, only_relaid);
  return {};
}

void Tree::record_change(NodeId root, bool root_moved, std::optional<std::uint32_t> relaid, bool only_relaid) {
  const std::uint32_t slot = slot_of(root);
  if (relaid && only_relaid && !root_moved && top_of(*relaid) == slot) {
    // Only the relaid subtree moved, its root keeping its own layout: round
    // that subtree alone, and say so to readers that kept the layout before.
    ++revision_;
    confined_ = ConfinedChange{revision_ - 1, revision_, root, id_of(*relaid)};
    if (rounding_) round_subtree(*relaid);
    return;
  }
  // Rounding depends only on the unrounded layouts below the root: skip it
  // when nothing was laid out anew since the last rounding of this root.
  if (relaid || root_moved || rounded_root_ != root) layout_changed_ = true;
  if (layout_changed_) {
    ++revision_;
    confined_.reset();
  }
  if (rounding_ && layout_changed_) {
    round_from(slot, 0.0f, 0.0f);
    rounded_root_ = root;
    layout_changed_ = false;
  }
}

std::uint32_t Tree::top_of(std::uint32_t slot) const noexcept {
  while (nodes_[slot].parent != no_slot) slot = nodes_[slot].parent;
  return slot;
}

void Tree::round_subtree(std::uint32_t slot) {
  // The parent's unrounded absolute corner, summed from the top in the order
  // the whole-tree rounding sums it, so that the result is the same to the bit.
  std::vector<std::uint32_t> chain;
  for (std::uint32_t s = nodes_[slot].parent; s != no_slot; s = nodes_[s].parent) chain.push_back(s);
  float x = 0.0f, y = 0.0f;
  for (auto s = chain.rbegin(); s != chain.rend(); ++s) {
    x = x + nodes_[*s].unrounded.location.x;
    y = y + nodes_[*s].unrounded.location.y;
  }
  round_from(slot, x, y);
}

void Tree::round_from(std::uint32_t root_slot, float parent_x, float parent_y) {
  // Edges are rounded in absolute coordinates, so that adjacent boxes stay
  // adjacent; positions are then made relative again.
  struct Frame {
    std::uint32_t slot;
    float parent_x, parent_y;  // unrounded absolute corner of the parent
  };
  std::vector<Frame> stack{{root_slot, parent_x, parent_y}};
  while (!stack.empty()) {
    const Frame f = stack.back();
    stack.pop_back();
    Node& n = nodes_[f.slot];
    const float x = f.parent_x + n.unrounded.location.x;
    const float y = f.parent_y + n.unrounded.location.y;
    const float rx = std::round(x), ry = std::round(y);
    n.rounded.location = {rx - std::round(f.parent_x), ry - std::round(f.parent_y)};
    n.rounded.size = {std::round(x + n.unrounded.size.width) - rx, std::round(y + n.unrounded.size.height) - ry};
    for (const std::uint32_t c : n.children) stack.push_back({c, x, y});
  }
}

}  // namespace plat::flexgrid
