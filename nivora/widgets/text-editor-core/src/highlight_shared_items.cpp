#if HIGHLIGHT_READS_RUNTIME_DATA

#include "highlight_shared_items.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include "highlight_runtime_data.hpp"

namespace nivora_widget_text_editor_core::highlight::detalle {

namespace {

// One tree's hidden list nodes under a visible parent, walked a child at a
// time from the runtime's data: a child is passed whole, or, when it is a
// hidden node itself, gone into.
class ListWalk {
 public:
  // From the path of a cursor standing on a node under the hidden entries
  // after entry `parent`; that node counts as passed.
  ListWalk(const CursorPath& path, std::uint32_t parent) : path_(path), first_(parent + 1) {
    for (std::uint32_t at = first_; at + 1 < path.size; ++at) {
      const RuntimeSubtree node = RuntimeSubtree::at(path.entries[at].slot);
      // Only a production without aliases keeps every child as what it is in
      // any other tree (and gives none a field name).
      if (node.production_id() != 0) return;
      levels_.push_back({path.entries[at].slot, node.children(), node.child_count(), path.entries[at + 1].child_index});
    }
    if (levels_.empty()) return;
    ++levels_.back().next;
    kept_ = levels_.size();
  }

  // Whether the list can be walked so: the cursor stood under hidden nodes
  // only of productions without aliases.
  [[nodiscard]] bool usable() const { return kept_ > 0; }

  // Where the next child not passed is kept; null past the outermost hidden
  // node's last child. Hidden nodes whose children are all passed are passed.
  [[nodiscard]] const std::uint64_t* next() {
    while (levels_.back().next == levels_.back().count) {
      if (levels_.size() == 1) return nullptr;
      levels_.pop_back();
      kept_ = std::min(kept_, levels_.size());
      ++levels_.back().next;
    }
    return levels_.back().children + levels_.back().next;
  }
  void pass() { ++levels_.back().next; }
  // Whether the next child is a hidden node with children a cursor shows,
  // of a production without aliases.
  [[nodiscard]] bool next_is_plain_hidden() const {
    const RuntimeSubtree child(levels_.back().children[levels_.back().next]);
    return !child.stored_in_place() && !child.visible() && child.visible_child_count() > 0 &&
           child.production_id() == 0;
  }
  // Whether the next children of this walk and of `other` are hidden nodes
  // of productions without aliases that hold the same children: the runtime
  // copies a hidden node it rebuilds, children and all, before it reshapes
  // some of the copies.
  [[nodiscard]] bool next_holds_as(const ListWalk& other) const {
    const RuntimeSubtree mine(levels_.back().children[levels_.back().next]);
    const RuntimeSubtree theirs(other.levels_.back().children[other.levels_.back().next]);
    if (!next_is_plain_hidden() || !other.next_is_plain_hidden() || mine.child_count() != theirs.child_count()) {
      return false;
    }
    return std::memcmp(mine.children(), theirs.children(), mine.child_count() * sizeof(std::uint64_t)) == 0;
  }
  // Goes into the next child when it is a hidden node with children a cursor
  // shows, of a production without aliases; false otherwise.
  bool enter() {
    if (!next_is_plain_hidden()) return false;
    const std::uint64_t* slot = levels_.back().children + levels_.back().next;
    const RuntimeSubtree child(*slot);
    // Its children are read next, and some of them gone into: fetched
    // together rather than one miss at a time. So are the children of the
    // child after it, fetched with this one when their parent was gone into:
    // a walk down a deep tree's first children waits for one node at a time,
    // and this keeps the nodes it meets next on their way.
    const std::uint64_t* children = child.children();
    prefetch_children(child);
    const Level& parent = levels_.back();
    if (parent.next + 1 < parent.count) prefetch_children(RuntimeSubtree(parent.children[parent.next + 1]));
    levels_.push_back({slot, children, child.child_count(), 0});
    return true;
  }

  // Whether the cursor's storage holds the path to the last child passed.
  [[nodiscard]] bool fits() const { return first_ + last_level() + 2 <= path_.capacity; }
  // Writes the path to the last child passed into the cursor, which then
  // stands on it (a hidden node, or an item).
  void place(TSTreeCursor& cursor) const {
    const std::size_t last = last_level();
    // The entries of levels still on the cursor's path are kept; those below
    // are written from their parents'.
    for (std::size_t level = kept_; level <= last; ++level) {
      path_.entries[first_ + level] =
          child_entry(path_.entries[first_ + level - 1], levels_[level - 1], levels_[level - 1].next);
    }
    path_.entries[first_ + last + 1] = child_entry(path_.entries[first_ + last], levels_[last], levels_[last].next - 1);
    set_path_size(cursor, static_cast<std::uint32_t>(first_ + last + 2));
  }

 private:
  struct Level {
    const std::uint64_t* slot;
    const std::uint64_t* children;
    std::uint32_t count;
    std::uint32_t next;  // the first child not passed (or the one gone into)
  };

  static void prefetch_children(RuntimeSubtree node) {
    const std::uint64_t* children = node.children();
    for (std::uint32_t i = 0; i < node.child_count() && i < 4; ++i) RuntimeSubtree(children[i]).prefetch();
  }

  // The deepest level where a child has been passed.
  [[nodiscard]] std::size_t last_level() const {
    std::size_t level = levels_.size() - 1;
    while (levels_[level].next == 0) --level;
    return level;
  }

  // The cursor entry of child `index` of `parent`, whose entry is `above`.
  static CursorEntry child_entry(const CursorEntry& above, const Level& parent, std::uint32_t index) {
    // As the runtime's cursor counts: each child begins after its
    // predecessor's size and its own padding; a production without aliases
    // numbers no child among the structural ones.
    TextLength position = above.position;
    for (std::uint32_t i = 0; i < index; ++i) {
      position =
          position + RuntimeSubtree(parent.children[i]).size() + RuntimeSubtree(parent.children[i + 1]).padding();
    }
    return CursorEntry{parent.children + index, position, index, 0};
  }

  CursorPath path_;
  std::uint32_t first_;  // the path's entry of the outermost hidden node
  std::vector<Level> levels_;
  // The leading levels that are still those of the cursor's path.
  std::size_t kept_ = 0;
};

}  // namespace

bool pass_shared_items(TSTreeCursor& old, std::uint32_t old_parent, TSTreeCursor& fresh, std::uint32_t fresh_parent) {
  ListWalk a(path_of(old), old_parent);
  ListWalk b(path_of(fresh), fresh_parent);
  if (!a.usable() || !b.usable()) return false;
  bool passed = false;
  for (;;) {
    const std::uint64_t* x = a.next();
    const std::uint64_t* y = b.next();
    if (x == nullptr || y == nullptr) break;
    if (*x == *y || a.next_holds_as(b)) {
      // The same subtree (or hidden nodes holding the same children), after
      // the same subtrees in both lists: in the same place, with all of it.
      a.pass();
      b.pass();
      passed = true;
    } else {
      // Hidden nodes that differ are gone into on both sides at once, so
      // that the two trees' nodes are fetched side by side.
      const bool into_old = a.enter();
      const bool into_fresh = b.enter();
      if (!into_old && !into_fresh) break;
    }
  }
  if (!passed || !a.fits() || !b.fits()) return false;
  a.place(old);
  b.place(fresh);
  return true;
}

}  // namespace nivora_widget_text_editor_core::highlight::detalle

#endif
