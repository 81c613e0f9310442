/*
 * Fills memo placeholders with content that is rebuilt only when its dependencies or its size
 * change. take_memo_builders first pulls the builders out of the view tree; once that tree is
 * mounted and laid out, splice_memos copies each memo's nodes and rectangles in behind its
 * placeholder. The registry carries built entries from one call to the next, and those whose key
 * has no builder in the current call are dropped. Spliced nodes get synthetic layout keys counted
 * down from kFirstSyntheticKey, which sets them apart from nodes of the layout tree.
 */
#include "nivora_compositor/render/memo.hpp"

#include <algorithm>

#include "plat/base/invariant.hpp"

namespace nivora_compositor::render::memo {

void take_memo_builders(view::Node& view, std::vector<MemoBuilder>& out) {
  std::vector<view::Node*> pending{&view};
  while (!pending.empty()) {
    view::Node* node = pending.back();
    pending.pop_back();
    if (view::ViewRare* rare = node->rare.get_mut(); rare && rare->memo && rare->memo->builder) {
      out.push_back({std::move(rare->memo->builder), rare->memo->key, rare->memo->deps, node->style});
      // Moving from the builder does not guarantee that it tests as empty, so it is cleared
      // explicitly. The key and dependencies stay behind in the view.
      rare->memo->builder = {};
    }
    // Children go on the stack in reverse so that the first is popped first, which yields the
    // builders in pre-order.
    for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
      if (*it) pending.push_back(it->get());
  }
}

namespace {

// Builds the memo's content inside a wrapper with the memoised view's style,
// laid out in the placeholder's size, into `entry` (whose tree is reused).
void build(const MemoBuilder& b, float w, float h, MemoEntry& entry, nivora_text::Typesetter& typesetter) {
  view::NodePtr content = b.builder();
  INVARIANT(content != nullptr, "view from the memo builder");
  view::NodePtr wrapper = view::make_node();
  wrapper->style = b.style;
  wrapper->children.push_back(std::move(content));

  entry.nodes.clear();
  entry.rects.clear();
  entry.tree.clear();
  Mounted m = montaje::mount(entry.tree, std::move(wrapper));
  auto layout = entry.tree.compute_with_measure_reciclando(m.root, w, h, montaje::LeafMeasure(typesetter, m));
  INVARIANT(layout.has_value(), "layout memo");
  // Rectangles are stored relative to the wrapper, so an entry can be reused when its placeholder
  // moves without changing size.
  const nivora_layout::Rect origin = layout->get(m.root).value_or(nivora_layout::Rect{});
  entry.rects.reserve(m.nodes.size());
  // Every node gets a rectangle, of zero size if the layout has none, so that rects[k] and
  // nodes[k] describe the same node.
  for (const MountedNode& n : m.nodes) {
    if (auto r = layout->get(n.layout_id))
      entry.rects.push_back({r->x - origin.x, r->y - origin.y, r->w, r->h});
    else
      entry.rects.push_back({-origin.x, -origin.y, 0, 0});
  }
  entry.nodes = std::move(m.nodes);
  entry.deps = b.deps;
  entry.size = {w, h};
}

// next_synthetic is the next key to hand out and keys count down, so those already given out lie
// above it.
bool is_synthetic(LayoutKey key, std::uint64_t next_synthetic) { return key.value > next_synthetic; }

}  // namespace

void splice_memos(Mounted& mounted, nivora_layout::ComputedLayout& layout, std::span<const MemoBuilder> builders,
                  MemoRegistry& registry, nivora_text::Typesetter& typesetter) {
  registry.seen.clear();
  std::uint64_t next_key = kFirstSyntheticKey;
  for (const MemoBuilder& b : builders) {
    // One key is one memo: a later view with a key already handled keeps an
    // empty placeholder instead of fighting over the entry.
    if (!registry.seen.insert(b.key).second) continue;

    // Spliced content is never a placeholder of this call: a memo inside
    // memoised content keeps its key but no builder reaches it.
    std::size_t i = 0;
    // The search starts afresh for each builder because earlier splices have shifted the indices.
    while (i < mounted.nodes.size() &&
           !(mounted.nodes[i].memo == b.key && !is_synthetic(mounted.nodes[i].layout_id, next_key)))
      ++i;
    if (i == mounted.nodes.size()) continue;
    const std::optional<nivora_layout::Rect> place = layout.get(mounted.nodes[i].layout_id);
    // The key is already in seen, so a memo without a rectangle keeps its stored entry for a later
    // call.
    if (!place) continue;

    auto found = registry.entries.find(b.key);
    const bool reusable =
        found != registry.entries.end() && found->second.deps == b.deps && found->second.size.first == place->w &&
        found->second.size.second == place->h;
    if (!reusable) {
      MemoEntry entry;
      if (found != registry.entries.end()) {
        // A stale entry is moved out and passed to build, so that its tree and vectors are reused.
        entry = std::move(found->second);
        registry.entries.erase(found);
      }
      build(b, place->w, place->h, entry, typesetter);
      registry.entries.insert_or_assign(b.key, std::move(entry));
      found = registry.entries.find(b.key);
    }
    INVARIANT(found != registry.entries.end(), "insertado o reusado");
    const MemoEntry& entry = found->second;

    const std::size_t n = entry.nodes.size();
    // Node 0 of the entry is the wrapper. The placeholder stands in for it, so only the n - 1
    // nodes below are inserted.
    const std::size_t extra = n - 1;
    // This reaches the placeholder, its ancestors and everything after it, while subtrees that
    // ended earlier keep their ends. With i = 3, an end of 4 and n = 5, the placeholder's end
    // becomes 8 and the copies fill 4 to 7.
    for (MountedNode& node : mounted.nodes)
      if (node.subtree_end > i) node.subtree_end += extra;
    mounted.nodes.insert(mounted.nodes.begin() + static_cast<std::ptrdiff_t>(i) + 1, entry.nodes.begin() + 1,
                         entry.nodes.end());
    for (std::size_t k = 1; k < n; ++k) {
      MountedNode& copy = mounted.nodes[i + k];
      copy.layout_id = LayoutKey{next_key--};
      // Ends in the entry count from its wrapper, which corresponds to index i here: the last
      // copy's end of 5 becomes 8 when i is 3.
      copy.subtree_end = entry.nodes[k].subtree_end + i;
      const nivora_layout::Rect& r = entry.rects[k];
      // The layout needs a rectangle for each new key. Content 8 from the wrapper's left edge
      // lands at 108 in a placeholder at 100.
      layout.insert(copy.layout_id, {place->x + r.x, place->y + r.y, r.w, r.h});
    }
#ifndef NDEBUG
    // next_key is still unused, so the lowest key handed out is one above it.
    check_spliced(mounted, layout, next_key + 1);
#endif
  }
  std::erase_if(registry.entries, [&](const auto& e) { return !registry.seen.contains(e.first); });
}

// Walks the list with a stack of open subtrees to confirm that they nest properly. Spliced nodes
// must have a rectangle and sit below a placeholder or another spliced node, and layout-tree nodes
// must not sit below spliced ones.
void check_spliced(const Mounted& mounted, const nivora_layout::ComputedLayout& layout,
                   std::uint64_t lowest_synthetic) {
  const std::size_t count = mounted.nodes.size();
  std::vector<std::size_t> open;  // indices of the nodes whose subtree is open
  std::vector<std::uint64_t> synthetic;
  for (std::size_t i = 0; i < count; ++i) {
    const MountedNode& node = mounted.nodes[i];
    INVARIANT(i < node.subtree_end && node.subtree_end <= count, "subtree end inside the node list");
    while (!open.empty() && mounted.nodes[open.back()].subtree_end <= i) open.pop_back();
    if (!open.empty())
      INVARIANT(node.subtree_end <= mounted.nodes[open.back()].subtree_end, "subtree inside its parent's");
    const bool spliced = node.layout_id.value >= lowest_synthetic;
    if (spliced) {
      synthetic.push_back(node.layout_id.value);
      INVARIANT(layout.contains(node.layout_id), "rectangle of a spliced node");
      INVARIANT(!open.empty(), "spliced node inside a placeholder");
      const MountedNode& parent = mounted.nodes[open.back()];
      const bool parent_spliced = parent.layout_id.value >= lowest_synthetic;
      INVARIANT(parent_spliced || parent.memo.has_value(), "spliced node inside a placeholder");
    } else if (!open.empty()) {
      INVARIANT(mounted.nodes[open.back()].layout_id.value < lowest_synthetic, "layout-tree node outside spliced content");
    }
    open.push_back(i);
  }
  // Sorting brings equal keys together, so comparing neighbours finds a duplicate.
  std::sort(synthetic.begin(), synthetic.end());
  INVARIANT(std::adjacent_find(synthetic.begin(), synthetic.end()) == synthetic.end(), "unique synthetic keys");
}

}  // namespace nivora_compositor::render::memo
