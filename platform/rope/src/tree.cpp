#include "tree.hpp"

#include <algorithm>

#include "plat/base/invariant.hpp"

namespace plat::rope::detail {
namespace {

void add(Metrics& into, const Metrics& m) noexcept {
  into.bytes += m.bytes;
  into.chars += m.chars;
  into.breaks += m.breaks;
  into.lfs += m.lfs;
}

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

NodePtr make_branch(const NodePtr* kids, std::size_t count) {
  INVARIANT(count >= 1 && count <= kMaxChildren, "rope: a branch holds 1 to 16 children");
  auto branch = std::make_shared<Branch>();
  branch->height = static_cast<std::uint8_t>(kids[0]->height + 1);
  branch->count = static_cast<std::uint8_t>(count);
  for (std::size_t k = 0; k < count; ++k) {
    branch->children[k] = kids[k];
    branch->child_metrics[k] = kids[k]->metrics;
    add(branch->metrics, kids[k]->metrics);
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
    const auto& a = as_leaf(*left).text;
    const auto& b = as_leaf(*right).text;
    std::string joined;
    joined.reserve(a.size() + b.size());
    joined.append(a).append(b);
    chunk_text(joined, out);
    return;
  }
  const Branch& l = as_branch(*left);
  const Branch& r = as_branch(*right);
  NodeList kids(l.children.begin(), l.children.begin() + l.count - 1);
  merge(l.children[l.count - 1], r.children[0], kids);
  kids.insert(kids.end(), r.children.begin() + 1, r.children.begin() + r.count);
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
    s.append(leaf.text, 0, a).append(text).append(leaf.text, b);
    chunk_text(s, out);
    return;
  }
  const Branch& br = as_branch(*node);
  // The edit starts in the first child that reaches `from` (at a seam, the
  // left one, so an insertion joins the text before it) and ends in the
  // child that holds the character at `to` (at a seam, the right one).
  std::size_t first = 0, first_start = 0;
  while (first + 1 < br.count && from > first_start + br.child_metrics[first].chars) {
    first_start += br.child_metrics[first].chars;
    ++first;
  }
  std::size_t last = first, last_start = first_start;
  while (last + 1 < br.count && to >= last_start + br.child_metrics[last].chars) {
    last_start += br.child_metrics[last].chars;
    ++last;
  }

  NodeList kids(br.children.begin(), br.children.begin() + static_cast<std::ptrdiff_t>(first));
  if (first == last) {
    splice_node(br.children[first], from - first_start, to - first_start, text, kids);
  } else {
    NodeList left, right;
    splice_node(br.children[first], from - first_start, br.child_metrics[first].chars, text, left);
    const std::size_t cut = to - last_start;
    if (cut == 0) {
      right.push_back(br.children[last]);
    } else {
      splice_node(br.children[last], 0, cut, {}, right);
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
  kids.insert(kids.end(), br.children.begin() + static_cast<std::ptrdiff_t>(last + 1), br.children.begin() + br.count);
  fix_underfull(kids);
  group(kids, out);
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
  while (root->height > 0 && as_branch(*root).count == 1) root = as_branch(*root).children[0];
  return root;
}

}  // namespace

NodePtr make_leaf(std::string_view text) {
  auto leaf = std::make_shared<Leaf>();
  leaf->text.assign(text);
  leaf->metrics = measure(text);
  return leaf;
}

NodePtr build(std::string_view text) {
  NodeList level;
  level.reserve(text.size() / kTargetChunk + 1);
  chunk_text(text, level);
  return finish(std::move(level));
}

NodePtr splice(const NodePtr& root, std::size_t from, std::size_t to, std::string_view text) {
  NodeList nodes;
  splice_node(root, from, to, text, nodes);
  return finish(std::move(nodes));
}

}  // namespace plat::rope::detail
