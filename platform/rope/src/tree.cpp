#include "tree.hpp"

#include <algorithm>
#include <atomic>

#include "plat/base/invariant.hpp"

namespace plat::rope::detail {
namespace {

// A cut at byte `at` of s must fall on a character and must not part a CR
// from its LF; moves back to the nearest such place after `floor`.
std::size_t cut_point(std::string_view s, std::size_t floor, std::size_t at) noexcept {
  while (at > floor + 1 && (is_continuation(s[at]) || (s[at - 1] == '\r' && s[at] == '\n'))) --at;
  return at;
}

// Appends the leaves of a text: one when it fits, else pieces of nearly
// equal size under kTargetChunk.
void chunk_text(std::string_view s, NodeList& out) {
  if (s.empty()) return;
  if (s.size() <= Rope::kMaxChunk) {
    out.push_back(make_leaf(s));
    return;
  }
  const std::size_t pieces = (s.size() + kTargetChunk - 1) / kTargetChunk;
  std::size_t start = 0;
  for (std::size_t k = 1; k <= pieces; ++k) {
    const std::size_t end = k == pieces ? s.size() : cut_point(s, start, s.size() * k / pieces);
    out.push_back(make_leaf(s.substr(start, end - start)));
    start = end;
  }
}

void append_children(NodeList& out, const Branch& branch, std::size_t from, std::size_t to) {
  for (std::size_t k = from; k < to; ++k) out.push_back(branch.slots[k].node);
}

NodePtr make_branch(const NodePtr* kids, std::size_t count) {
  INVARIANT(count >= 1 && count <= kMaxChildren, "rope: a branch holds 1 to 16 children");
  auto branch = std::make_shared<Branch>();
  branch->height = static_cast<std::uint8_t>(kids[0]->height + 1);
  branch->count = static_cast<std::uint8_t>(count);
  for (std::size_t k = 0; k < count; ++k) {
    branch->slots[k].node = kids[k];
    branch->slots[k].metrics = kids[k]->metrics;
    branch->metrics += kids[k]->metrics;
  }
  return branch;
}

// Groups nodes of one height into parents of nearly equal fan-out.
void group(const NodeList& kids, NodeList& out) {
  if (kids.empty()) return;
  const std::size_t pieces = (kids.size() + kMaxChildren - 1) / kMaxChildren;
  std::size_t start = 0;
  for (std::size_t k = 1; k <= pieces; ++k) {
    const std::size_t end = kids.size() * k / pieces;
    out.push_back(make_branch(kids.data() + start, end - start));
    start = end;
  }
}

bool underfull(const Node& n) noexcept {
  if (n.height == 0) return n.metrics.bytes < kMinChunk;
  return as_branch(n).count < kMinChildren;
}

void merge(const NodePtr& left, const NodePtr& right, NodeList& out);

// Merges every underfull node with a neighbour, so that only a root may stay
// small. A merge of two nodes gives either one node or nodes that are full
// enough, so the loop ends.
void fix_underfull(NodeList& kids) {
  std::size_t p = 0;
  while (p < kids.size() && kids.size() > 1) {
    if (!underfull(*kids[p])) {
      ++p;
      continue;
    }
    const std::size_t q = p > 0 ? p - 1 : p;
    NodeList merged;
    merge(kids[q], kids[q + 1], merged);
    kids.erase(kids.begin() + static_cast<std::ptrdiff_t>(q), kids.begin() + static_cast<std::ptrdiff_t>(q + 2));
    kids.insert(kids.begin() + static_cast<std::ptrdiff_t>(q), merged.begin(), merged.end());
    p = q;
    if (merged.size() > 1 && !underfull(*kids[q])) p = q + 1;
  }
}

// Two neighbouring nodes of one height as one run of nodes of that height.
// Leaves are joined as text and cut again, which also brings a CR at the end
// of the left one and an LF at the start of the right one into one chunk.
void merge(const NodePtr& left, const NodePtr& right, NodeList& out) {
  if (left->height == 0) {
    const std::string_view a = as_leaf(*left).text;
    const std::string_view b = as_leaf(*right).text;
    std::string joined;
    joined.reserve(a.size() + b.size());
    joined.append(a).append(b);
    chunk_text(joined, out);
    return;
  }
  const Branch& l = as_branch(*left);
  const Branch& r = as_branch(*right);
  NodeList kids;
  append_children(kids, l, 0, l.count - 1u);
  merge(l.slots[l.count - 1].node, r.slots[0].node, kids);
  append_children(kids, r, 1, r.count);
  fix_underfull(kids);
  group(kids, out);
}

// Replaces the characters [from, to) of the subtree by `text`; appends the
// nodes of the subtree's height that now stand in its place (none when it is
// left empty). Along the edit the nodes may be underfull; the caller merges them.
void splice_node(const NodePtr& node, std::size_t from, std::size_t to, std::string_view text, NodeList& out) {
  if (node->height == 0) {
    const Leaf& leaf = as_leaf(*node);
    const std::size_t a = char_to_byte_in(leaf.text, leaf.metrics.chars, from);
    const std::size_t b = char_to_byte_in(leaf.text, leaf.metrics.chars, to);
    std::string s;
    s.reserve(leaf.text.size() - (b - a) + text.size());
    const std::string_view old = leaf.text;
    s.append(old.substr(0, a)).append(text).append(old.substr(b));
    chunk_text(s, out);
    return;
  }
  const Branch& br = as_branch(*node);
  // The edit starts in the first child that reaches `from` (at a seam, the
  // left one, so an insertion joins the text before it) and ends in the
  // child that holds the character at `to` (at a seam, the right one).
  std::size_t first = 0, first_start = 0;
  while (first + 1 < br.count && from > first_start + br.slots[first].metrics.chars) {
    first_start += br.slots[first].metrics.chars;
    ++first;
  }
  std::size_t last = first, last_start = first_start;
  while (last + 1 < br.count && to >= last_start + br.slots[last].metrics.chars) {
    last_start += br.slots[last].metrics.chars;
    ++last;
  }

  if (first == last) {
    NodeList inner;
    splice_node(br.slots[first].node, from - first_start, to - first_start, text, inner);
    // The common case, an edit inside one child that stays one healthy node:
    // copy this node with that child replaced.
    if (inner.size() == 1 && !underfull(*inner[0])) {
      auto copy = std::make_shared<Branch>(br);
      const Metrics& now = inner[0]->metrics;
      copy->metrics -= br.slots[first].metrics;
      copy->metrics += now;
      copy->slots[first].metrics = now;
      copy->slots[first].node = std::move(inner[0]);
      out.push_back(std::move(copy));
      return;
    }
    NodeList kids;
    append_children(kids, br, 0, first);
    kids.insert(kids.end(), inner.begin(), inner.end());
    append_children(kids, br, last + 1, br.count);
    fix_underfull(kids);
    group(kids, out);
    return;
  }
  NodeList kids;
  append_children(kids, br, 0, first);
  {
    NodeList left, right;
    splice_node(br.slots[first].node, from - first_start, br.slots[first].metrics.chars, text, left);
    const std::size_t cut = to - last_start;
    if (cut == 0) {
      right.push_back(br.slots[last].node);
    } else {
      splice_node(br.slots[last].node, 0, cut, {}, right);
    }
    // The two sides of the removed range meet: join them at their seam.
    kids.insert(kids.end(), left.begin(), left.end());
    if (!left.empty() && !right.empty()) {
      NodePtr seam_left = kids.back();
      kids.pop_back();
      merge(seam_left, right.front(), kids);
      kids.insert(kids.end(), right.begin() + 1, right.end());
    } else {
      kids.insert(kids.end(), right.begin(), right.end());
    }
  }
  append_children(kids, br, last + 1, br.count);
  fix_underfull(kids);
  group(kids, out);
}

// The edit done in place when it lies inside one chunk that keeps a sound
// size, and every node on the way is held by this tree alone: no allocation
// and no node copy. False, with nothing changed, when it cannot be done so.
bool edit_in_place(Node& node, bool is_root, std::size_t from, std::size_t to, std::string_view text) {
  if (node.height == 0) {
    auto& leaf = static_cast<Leaf&>(node);
    const std::size_t a = char_to_byte_in(leaf.text, leaf.metrics.chars, from);
    const std::size_t b = char_to_byte_in(leaf.text, leaf.metrics.chars, to);
    const std::size_t size = leaf.text.size() - (b - a) + text.size();
    if (size > Rope::kMaxChunk || (size < kMinChunk && !is_root)) return false;
    // The reference counts read on the way down were relaxed loads: order the
    // release of every other holder before these writes.
    std::atomic_thread_fence(std::memory_order_acquire);
    leaf.text.replace(a, b - a, text);
    leaf.metrics = measure(leaf.text);
    return true;
  }
  auto& br = static_cast<Branch&>(node);
  // The same choice of child as splice_node; an edit that reaches a seam
  // between two children goes the long way, which mends the seam.
  std::size_t first = 0, first_start = 0;
  while (first + 1 < br.count && from > first_start + br.slots[first].metrics.chars) {
    first_start += br.slots[first].metrics.chars;
    ++first;
  }
  if (first + 1 < br.count && to >= first_start + br.slots[first].metrics.chars) return false;
  NodePtr& child = br.slots[first].node;
  if (child.use_count() != 1) return false;
  if (!edit_in_place(const_cast<Node&>(*child), false, from - first_start, to - first_start, text)) return false;
  br.metrics -= br.slots[first].metrics;
  br.metrics += child->metrics;
  br.slots[first].metrics = child->metrics;
  return true;
}

NodePtr finish(NodeList nodes) {
  if (nodes.empty()) return make_leaf({});
  while (nodes.size() > 1) {
    fix_underfull(nodes);
    if (nodes.size() == 1) break;
    NodeList up;
    group(nodes, up);
    nodes.swap(up);
  }
  NodePtr root = nodes.front();
  while (root->height > 0 && as_branch(*root).count == 1) root = as_branch(*root).slots[0].node;
  return root;
}

}  // namespace

NodePtr make_leaf(std::string_view text) {
  auto leaf = std::make_shared<Leaf>();
  leaf->text.assign(text);
  leaf->metrics = measure(leaf->text);
  return leaf;
}

NodePtr build(std::string_view text) {
  NodeList level;
  level.reserve(text.size() / kTargetChunk + 1);
  chunk_text(text, level);
  return finish(std::move(level));
}

NodePtr splice(const NodePtr& root, std::size_t from, std::size_t to, std::string_view text) {
  if (root.use_count() == 1 && edit_in_place(const_cast<Node&>(*root), true, from, to, text)) return root;
  NodeList nodes;
  splice_node(root, from, to, text, nodes);
  return finish(std::move(nodes));
}

}  // namespace plat::rope::detail
