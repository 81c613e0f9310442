/*
 * Answers index, slice and line queries on a rope by walking its counted tree, and puts a new root
 * in place for each edit. A conversion goes down one path to a leaf, adding up the counts of the
 * children it passes, then scans that single chunk for the rest. Slices turn into byte ranges
 * first and copy the overlapping part of each leaf, while chunk and line iteration step through
 * the leaves from left to right. Calls that take an index check it first, because the walk itself
 * checks nothing and would still end in some leaf.
 */
#include "plat/rope/rope.hpp"

#include "node.hpp"
#include "plat/base/invariant.hpp"
#include "plat/base/prefault.hpp"
#include "plat/base/utf8.hpp"
#include "tree.hpp"

namespace plat::rope {

using detail::as_branch;
using detail::as_leaf;
using detail::Branch;
using detail::Leaf;
using detail::Node;

namespace {

// Which child takes a position that falls where two children meet: the right
// one (a character or byte index names what follows it), or the left one (the
// n-th break or LF ends in the child that holds it).
enum class Seam { Left, Right };

// Walks to the leaf that holds a position counted in one measure, one child
// per level: `left` is the position, and becomes the position within the
// leaf; the counts of every child skipped are added to `passed`. The last
// child takes what no other child took.
template <std::size_t Metrics::*key, Seam seam>
const Leaf& descend(const Node* node, std::size_t& left, Metrics& passed) noexcept {
  // With children of 5 and 7 characters, position 5 skips the first under Seam::Right and becomes
  // 0 in the second; under Seam::Left it stays in the first as 5.
  while (node->height > 0) {
    const Branch& br = as_branch(*node);
    std::size_t k = 0;
    // The last child is never tested, so a position at the very end of the text lands in the last
    // leaf with `left` at that leaf's full count.
    for (; k + 1 < br.count; ++k) {
      const Metrics& m = br.slots[k].metrics;
      if (seam == Seam::Right ? left < m.*key : left <= m.*key) break;
      left -= m.*key;
      passed += m;
    }
    node = br.slots[k].node.get();
  }
  return as_leaf(*node);
}

void append_bytes(const Node& node, std::size_t from, std::size_t to, std::string& out) {
  if (node.height == 0) {
    out.append(std::string_view(as_leaf(node).text).substr(from, to - from));
    return;
  }
  const Branch& br = as_branch(node);
  std::size_t start = 0;
  for (std::size_t k = 0; k < br.count && start < to; ++k) {
    const std::size_t end = start + br.slots[k].metrics.bytes;
    // Children that end at or before `from` are passed over, and the range is rebased for each one
    // entered: with children of 10 and 8 bytes, [6, 13) becomes [6, 10) in the first and [0, 3) in
    // the second.
    if (end > from) {
      append_bytes(*br.slots[k].node, from > start ? from - start : 0, std::min(to, end) - start, out);
    }
    start = end;
  }
}

}  // namespace

Rope::Rope() : root_(detail::make_leaf({})) {}

Rope::Rope(std::string_view text) {
  INVARIANT(base::is_valid_utf8(text), "rope: text must be valid UTF-8");
  root_ = detail::build(text);
}

std::size_t Rope::len_bytes() const noexcept { return root_->metrics.bytes; }
std::size_t Rope::len_chars() const noexcept { return root_->metrics.chars; }
std::size_t Rope::len_breaks() const noexcept { return root_->metrics.breaks; }
std::size_t Rope::len_lfs() const noexcept { return root_->metrics.lfs; }

std::string Rope::text() const { return slice_bytes(0, len_bytes()); }

std::string Rope::slice(std::size_t from, std::size_t to) const {
  INVARIANT(from <= to && to <= len_chars(), "rope: slice inside the text");
  return slice_bytes(char_to_byte(from), char_to_byte(to));
}

std::string Rope::slice_bytes(std::size_t from, std::size_t to) const {
  INVARIANT(from <= to && to <= len_bytes(), "rope: byte slice inside the text");
  std::string out;
  // A long slice is written whole: its memory is backed at once.
  plat::base::reserve_backed(out, to - from);
  if (from < to) append_bytes(*root_, from, to, out);
  return out;
}

std::string Rope::line(std::size_t n) const {
  INVARIANT(n < len_lines(), "rope: line number below len_lines");
  return slice_bytes(line_to_byte(n), line_to_byte(n + 1));
}

char32_t Rope::char_at(std::size_t i) const {
  INVARIANT(i < len_chars(), "rope: character index below len_chars");
  std::size_t left = i;
  Metrics passed;
  const Leaf& leaf = descend<&Metrics::chars, Seam::Right>(root_.get(), left, passed);
  const std::size_t b = detail::char_to_byte_in(leaf.text, leaf.metrics.chars, left);
  return base::decode_utf8(std::string_view(leaf.text), b).code_point;
}

void Rope::splice(std::size_t from, std::size_t to, std::string_view text) {
  // Only this value's root is replaced, so a copy or a Lines walk that holds the old one goes on
  // reading the old text.
  root_ = detail::splice(root_, from, to, text);
}

void Rope::insert(std::size_t i, std::string_view text) {
  INVARIANT(i <= len_chars(), "rope: insertion index inside the text");
  INVARIANT(base::is_valid_utf8(text), "rope: inserted text must be valid UTF-8");
  if (!text.empty()) splice(i, i, text);
}

void Rope::remove(std::size_t from, std::size_t to) {
  INVARIANT(from <= to && to <= len_chars(), "rope: removed range inside the text");
  if (from < to) splice(from, to, {});
}

std::size_t Rope::char_to_byte(std::size_t i) const {
  INVARIANT(i <= len_chars(), "rope: character index inside the text");
  std::size_t left = i;
  Metrics passed;
  const Leaf& leaf = descend<&Metrics::chars, Seam::Right>(root_.get(), left, passed);
  return passed.bytes + detail::char_to_byte_in(leaf.text, leaf.metrics.chars, left);
}

std::size_t Rope::byte_to_char(std::size_t b) const {
  INVARIANT(b <= len_bytes(), "rope: byte offset inside the text");
  std::size_t left = b;
  Metrics passed;
  const Leaf& leaf = descend<&Metrics::bytes, Seam::Right>(root_.get(), left, passed);
  // The size test must come first: at the end of the text `left` equals the chunk size and there
  // is no byte to look at.
  INVARIANT(left == leaf.text.size() || !detail::is_continuation(leaf.text[left]),
            "rope: byte offset on a character boundary");
  if (leaf.metrics.chars == leaf.metrics.bytes) return passed.chars + left;
  return passed.chars + detail::chars_in(leaf.text, left);
}

std::size_t Rope::char_to_line(std::size_t i) const {
  INVARIANT(i <= len_chars(), "rope: character index inside the text");
  std::size_t left = i;
  Metrics passed;
  const Leaf& leaf = descend<&Metrics::chars, Seam::Right>(root_.get(), left, passed);
  const std::size_t b = detail::char_to_byte_in(leaf.text, leaf.metrics.chars, left);
  return passed.breaks + detail::breaks_before(leaf.text, b);
}

namespace {

// The leaf holding the end of break n >= 1 and the byte just after it within
// that leaf.
const Leaf& find_break(const Node* root, std::size_t n, Metrics& passed, std::size_t& byte_in_leaf) noexcept {
  // If the first leaf holds 2 breaks and the next 3, n = 2 is found in the first as its 2nd break
  // and n = 3 in the next as its 1st.
  std::size_t left = n;
  const Leaf& leaf = descend<&Metrics::breaks, Seam::Left>(root, left, passed);
  byte_in_leaf = detail::after_break(leaf.text, left);
  return leaf;
}

}  // namespace

std::size_t Rope::line_to_char(std::size_t n) const {
  INVARIANT(n <= len_lines(), "rope: line number up to len_lines");
  if (n == 0) return 0;
  if (n == len_lines()) return len_chars();
  Metrics passed;
  std::size_t b = 0;
  const Leaf& leaf = find_break(root_.get(), n, passed, b);
  if (leaf.metrics.chars == leaf.metrics.bytes) return passed.chars + b;
  return passed.chars + detail::chars_in(leaf.text, b);
}

std::size_t Rope::line_to_byte(std::size_t n) const {
  INVARIANT(n <= len_lines(), "rope: line number up to len_lines");
  if (n == 0) return 0;
  if (n == len_lines()) return len_bytes();
  Metrics passed;
  std::size_t b = 0;
  find_break(root_.get(), n, passed, b);
  return passed.bytes + b;
}

std::size_t Rope::byte_to_lf_row(std::size_t b) const {
  INVARIANT(b <= len_bytes(), "rope: byte offset inside the text");
  std::size_t left = b;
  Metrics passed;
  const Leaf& leaf = descend<&Metrics::bytes, Seam::Right>(root_.get(), left, passed);
  std::size_t rows = passed.lfs;
  for (std::size_t k = 0; k < left; ++k) rows += leaf.text[k] == '\n';
  return rows;
}

std::size_t Rope::lf_row_to_byte(std::size_t r) const {
  INVARIANT(r <= len_lfs(), "rope: LF row up to len_lfs");
  if (r == 0) return 0;
  std::size_t left = r;
  Metrics passed;
  // `left` is at least 1 here, so children without an LF are skipped until the one that holds LF
  // r: in "a\nb\n", r = 2 gives byte 4.
  const Leaf& leaf = descend<&Metrics::lfs, Seam::Left>(root_.get(), left, passed);
  return passed.bytes + detail::after_lf(leaf.text, left);
}

Rope::ChunkAt Rope::chunk_at_byte(std::size_t b) const {
  INVARIANT(b <= len_bytes(), "rope: byte offset inside the text");
  std::size_t left = b;
  Metrics passed;
  const Leaf& leaf = descend<&Metrics::bytes, Seam::Right>(root_.get(), left, passed);
  return {std::string_view(leaf.text), passed.bytes};
}

// ---- iteration ----

Rope::ChunkIterator::ChunkIterator(const Node* root) {
  // An empty text leaves `leaf_` null, so begin() equals end() and the walk yields no chunk,
  // unlike chunk_at_byte, which returns the empty one.
  if (root->metrics.bytes > 0) descend(root);
}

void Rope::ChunkIterator::descend(const Node* node) {
  while (node->height > 0) {
    stack_.push_back({node, 1});
    node = as_branch(*node).slots[0].node.get();
  }
  leaf_ = &as_leaf(*node);
}

std::string_view Rope::ChunkIterator::operator*() const noexcept { return leaf_->text; }

Rope::ChunkIterator& Rope::ChunkIterator::operator++() {
  // Null is the end mark: if the stack runs out below, the iterator compares equal to a default
  // one.
  leaf_ = nullptr;
  while (!stack_.empty()) {
    Frame& top = stack_.back();
    const Branch& br = as_branch(*top.branch);
    if (top.next < br.count) {
      // `next` is advanced before descend, which pushes frames and may move the vector's storage;
      // `top` must not be used after that call.
      const Node* child = br.slots[top.next++].node.get();
      descend(child);
      return *this;
    }
    stack_.pop_back();
  }
  return *this;
}

Rope::ChunkIterator Rope::Chunks::begin() const { return ChunkIterator(root_.get()); }

Rope::Chunks Rope::chunks() const { return Chunks(root_); }

Rope::Lines Rope::lines(std::size_t first) const {
  INVARIANT(first <= len_lines(), "rope: first line up to len_lines");
  Lines lines(root_, first == len_lines() ? len_bytes() : line_to_byte(first));
  // The start byte alone cannot tell two cases apart. For "a\n", lines(1) and lines(2) both start
  // at byte 2, but the first still owes the empty last line and the second owes nothing.
  if (first == len_lines()) lines.done_ = true;
  return lines;
}

Rope::Lines::Lines(std::shared_ptr<const Node> root, std::size_t first_byte)
    : root_(std::move(root)), chunk_(root_.get()) {
  // Skip whole chunks before the first byte.
  std::size_t skipped = 0;
  // With `<=`, a start on a chunk boundary moves to the next chunk at offset 0, and a start at the
  // end of the text uses up every chunk.
  while (chunk_ != ChunkIterator{} && skipped + (*chunk_).size() <= first_byte) {
    skipped += (*chunk_).size();
    ++chunk_;
  }
  offset_ = first_byte - skipped;
}

bool Rope::Lines::next(std::string& out) {
  out.clear();
  if (done_) return false;
  while (chunk_ != ChunkIterator{}) {
    const std::string_view s = *chunk_;
    // A break lies whole within one chunk, so a line is pieced together from chunk remainders
    // until a break turns up. If the previous break ended its chunk, `offset_` equals the chunk
    // size and the first piece is empty.
    if (const Break b = next_break(s, offset_); b.length != 0) {
      out.append(s.substr(offset_, b.at + b.length - offset_));
      offset_ = b.at + b.length;
      return true;
    }
    out.append(s.substr(offset_));
    offset_ = 0;
    ++chunk_;
  }
  // The text after the last break is the last line, empty or not.
  done_ = true;
  return true;
}

// ---- structural check ----

namespace {

// `last_byte` is carried from leaf to leaf in text order, so a parted CR LF is seen even between
// leaves of different parents. `total` must come in as zero, since a leaf adds to it.
bool check_node(const Node& node, std::size_t depth, std::size_t leaf_depth, bool is_root, Metrics& total,
                char& last_byte) {
  if (node.height == 0) {
    const Leaf& leaf = as_leaf(node);
    if (depth != leaf_depth) return false;
    if (leaf.text.size() > Rope::kMaxChunk) return false;
    if (!is_root && leaf.text.size() < detail::kMinChunk) return false;
    if (!base::is_valid_utf8(std::string_view(leaf.text))) return false;
    const Metrics m = detail::measure(leaf.text);
    if (m != node.metrics) return false;
    if (!leaf.text.empty()) {
      if (last_byte == '\r' && leaf.text.front() == '\n') return false;  // a CR LF pair parted
      last_byte = leaf.text.back();
    }
    total += m;
    return true;
  }
  const Branch& br = as_branch(node);
  if (br.count == 0 || br.count > detail::kMaxChildren) return false;
  if (br.count < (is_root ? 2 : detail::kMinChildren)) return false;
  Metrics sum;
  for (std::size_t k = 0; k < br.count; ++k) {
    if (br.slots[k].node->height + 1 != node.height) return false;
    Metrics child;
    if (!check_node(*br.slots[k].node, depth + 1, leaf_depth, false, child, last_byte)) return false;
    // The slot's copy of the counts is what the lookups read on the way down, so it is checked
    // against the recount, as the node's own counts are.
    if (br.slots[k].metrics != child) return false;
    sum += child;
  }
  if (sum != node.metrics) return false;
  total = sum;
  return true;
}

}  // namespace

bool Rope::is_well_formed() const {
  Metrics total;
  char last_byte = 0;
  return check_node(*root_, 0, root_->height, true, total, last_byte);
}

}  // namespace plat::rope
