#if HIGHLIGHT_READS_RUNTIME_DATA

#include "highlight_runtime_data.hpp"

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace nivora_widget_text_editor_core::highlight::detalle {

namespace {

// The nodes the check meets, in text order: enough to go down through the
// hidden list nodes of a long list and along some of its items.
constexpr int kNodesChecked = 200;
// The children of a node compared with the public ones; ts_node_child counts
// from the first child each time.
constexpr std::uint32_t kChildrenCompared = 64;
// More entries than any path of a parsed text needs: a count beyond is no
// path's.
constexpr std::uint32_t kMostPathEntries = 1U << 20U;

bool same_point(TSPoint a, TSPoint b) { return a.row == b.row && a.column == b.column; }

bool same_place(TextLength position, TSNode node) {
  return position.bytes == ts_node_start_byte(node) && same_point(position.extent, ts_node_start_point(node));
}

bool same_end(TextLength end, TSNode node) {
  return end.bytes == ts_node_end_byte(node) && same_point(end.extent, ts_node_end_point(node));
}

// Whether the cursor's own words read as a path of at least `entries`
// entries through the tree of `root`: the tree it walks, storage for the
// entries, a size no larger than the storage. Only the words are read.
bool path_words_hold(const TSTreeCursor& cursor, TSNode root, std::uint32_t entries) {
  const CursorPath path = path_of(cursor);
  return cursor.tree == root.tree && path.entries != nullptr &&
         reinterpret_cast<std::uintptr_t>(path.entries) % alignof(CursorEntry) == 0 && path.size >= entries &&
         path.size <= path.capacity && path.capacity <= kMostPathEntries;
}

// A visible node above the cursor, and its entry in the cursor's path.
struct Above {
  TSNode node;
  std::uint32_t entry;
};

// Whether the path of `cursor`, standing on `node` under the visible node
// `above`, reads as the runtime's (its words already checked): the entry of
// `above` holds its slot, each entry after it a slot among the children of
// the one before at the index the entry gives, and the last one the node's
// own slot; the nodes between `above` and the node are hidden. Each slot is
// checked before the subtree in it is read.
bool path_holds(const TSTreeCursor& cursor, TSNode node, const Above& above) {
  const CursorPath path = path_of(cursor);
  const CursorEntry* entries = path.entries;
  if (entries[above.entry].slot != above.node.id || entries[path.size - 1].slot != node.id) return false;
  for (std::uint32_t at = above.entry; at + 1 < path.size; ++at) {
    const RuntimeSubtree parent = RuntimeSubtree::at(entries[at].slot);
    if (at > above.entry && parent.visible()) return false;
    if (!keeps_child_at(parent, entries[at + 1].slot, entries[at + 1].child_index)) return false;
  }
  return true;
}

// Whether the subtree in the node's slot (checked by `path_holds`) and its
// entry read as the public calls give the node: where it begins and ends,
// whether it is extra, how many children a cursor shows. A hidden node that
// the cursor shows is one its parent's production names otherwise.
bool node_holds(const TSTreeCursor& cursor, TSNode node) {
  const CursorPath path = path_of(cursor);
  const CursorEntry& entry = path.entries[path.size - 1];
  const RuntimeSubtree subtree = RuntimeSubtree::at(entry.slot);
  if (!same_place(entry.position, node) || !same_end(entry.position + subtree.size(), node)) return false;
  if (subtree.visible_child_count() != ts_node_child_count(node) || subtree.extra() != ts_node_is_extra(node)) {
    return false;
  }
  return subtree.visible() || RuntimeSubtree::at(path.entries[path.size - 2].slot).production_id() != 0;
}

// Whether the children `subtree` keeps (its slot checked, and its children
// by a slot among them) are what the public calls give as the children of
// `node`, for the first few of them: a child the public calls give is met in
// its slot; any other child is hidden and stands for as many as it shows.
bool children_hold(TSNode node, RuntimeSubtree subtree) {
  const std::uint32_t shown = ts_node_child_count(node);
  const std::uint64_t* children = subtree.children();
  std::uint32_t next = 0;
  for (std::uint32_t i = 0; i < subtree.child_count() && next < kChildrenCompared; ++i) {
    if (next < shown && ts_node_child(node, next).id == children + i) {
      ++next;
      continue;
    }
    const RuntimeSubtree child(children[i]);
    if (child.visible()) return false;
    next += child.visible_child_count();
  }
  return next >= kChildrenCompared || next == shown;
}

}  // namespace

bool keeps_child_at(RuntimeSubtree subtree, const std::uint64_t* slot, std::uint32_t index) {
  if (subtree.stored_in_place()) return false;
  const std::uint64_t data = subtree.value();
  const auto at = reinterpret_cast<std::uintptr_t>(slot);
  if (at >= data || (data - at) % sizeof(std::uint64_t) != 0) return false;
  const std::uint64_t from_slot = (data - at) / sizeof(std::uint64_t);
  if (from_slot > std::numeric_limits<std::uint16_t>::max()) return false;
  return subtree.child_count() == index + from_slot;
}

bool runtime_layout_holds(TSNode root) {
  TSTreeCursor cursor = ts_tree_cursor_new(root);
  const auto finish = [&](bool holds) {
    ts_tree_cursor_delete(&cursor);
    return holds;
  };
  if (!path_words_hold(cursor, root, 1) || path_of(cursor).size != 1) return finish(false);
  const CursorEntry first = path_of(cursor).entries[0];
  if (first.slot != root.id || !same_place(first.position, root)) return finish(false);
  // The rest of the path is checked at each node the cursor meets in text
  // order, below the visible nodes above it.
  std::vector<Above> above;
  TSNode node = root;
  for (int visited = 0; visited < kNodesChecked; ++visited) {
    const std::uint32_t left_size = path_of(cursor).size;
    const CursorEntry left = path_of(cursor).entries[left_size - 1];
    std::optional<TextLength> left_end;
    if (ts_tree_cursor_goto_first_child(&cursor)) {
      above.push_back({node, left_size - 1});
    } else {
      left_end = left.position + RuntimeSubtree::at(left.slot).size();
      while (!ts_tree_cursor_goto_next_sibling(&cursor)) {
        if (above.empty() || !ts_tree_cursor_goto_parent(&cursor)) return finish(true);
        above.pop_back();
      }
    }
    node = ts_tree_cursor_current_node(&cursor);
    if (above.empty() || !path_words_hold(cursor, root, above.back().entry + 2) ||
        !path_holds(cursor, node, above.back()) || !node_holds(cursor, node)) {
      return finish(false);
    }
    const CursorPath path = path_of(cursor);
    const CursorEntry& entry = path.entries[path.size - 1];
    if (!left_end) {
      // Just gone into the children of the node above, which its slot
      // and this one's vouch for: they read as the public ones.
      if (!children_hold(above.back().node, RuntimeSubtree::at(path.entries[above.back().entry].slot))) {
        return finish(false);
      }
    } else if (entry.slot == left.slot + 1) {
      // The next child of the same parent begins one padding after the
      // last one's end.
      const TextLength expected = *left_end + RuntimeSubtree::at(entry.slot).padding();
      if (expected.bytes != entry.position.bytes || !same_point(expected.extent, entry.position.extent)) {
        return finish(false);
      }
    }
  }
  return finish(true);
}

}  // namespace nivora_widget_text_editor_core::highlight::detalle

#endif
