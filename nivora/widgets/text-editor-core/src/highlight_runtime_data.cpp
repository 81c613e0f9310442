#if HIGHLIGHT_READS_RUNTIME_DATA

#include "highlight_runtime_data.hpp"

#include <optional>
#include <vector>

namespace nivora_widget_text_editor_core::highlight::detalle {

namespace {

bool same_point(TSPoint a, TSPoint b) { return a.row == b.row && a.column == b.column; }

bool same_place(TextLength position, TSNode node) {
  return position.bytes == ts_node_start_byte(node) && same_point(position.extent, ts_node_start_point(node));
}

// Whether the cursor's last entry reads as the node it stands on, whose
// previous sibling (if `previous` is set) ended at `previous`, and the hidden
// entries above it down from entry `parent` (the visible parent) as hidden.
bool entry_matches(const TSTreeCursor& cursor, std::uint32_t parent, const TextLength* previous) {
  const CursorPath path = path_of(cursor);
  const TSNode node = ts_tree_cursor_current_node(&cursor);
  const CursorEntry& entry = path.entries[path.size - 1];
  const RuntimeSubtree subtree = RuntimeSubtree::at(entry.slot);
  if (entry.slot != node.id || !same_place(entry.position, node)) return false;
  const TextLength end = entry.position + subtree.size();
  if (end.bytes != ts_node_end_byte(node) || !same_point(end.extent, ts_node_end_point(node))) return false;
  if (previous != nullptr && (*previous + subtree.padding()).bytes != entry.position.bytes) return false;
  if (previous != nullptr && !same_point((*previous + subtree.padding()).extent, entry.position.extent)) return false;
  if (subtree.visible_child_count() != ts_node_child_count(node) || subtree.extra() != ts_node_is_extra(node)) {
    return false;
  }
  for (std::uint32_t at = parent + 1; at + 1 < path.size; ++at) {
    if (RuntimeSubtree::at(path.entries[at].slot).visible()) return false;
  }
  return subtree.visible() || RuntimeSubtree::at(path.entries[path.size - 2].slot).production_id() != 0;
}

}  // namespace

bool runtime_layout_holds(TSNode root) {
  TSTreeCursor cursor = ts_tree_cursor_new(root);
  bool holds = path_of(cursor).size == 1 && path_of(cursor).entries[0].slot == root.id &&
               same_place(path_of(cursor).entries[0].position, root);
  // The first nodes in text order, each checked where the cursor meets it.
  std::vector<std::uint32_t> parents;
  for (int visited = 0; holds && visited < 200; ++visited) {
    const CursorPath path = path_of(cursor);
    const CursorEntry left = path.entries[path.size - 1];
    const std::uint64_t* left_parent = path.size > 1 ? path.entries[path.size - 2].slot : nullptr;
    std::optional<TextLength> previous_end;
    if (ts_tree_cursor_goto_first_child(&cursor)) {
      parents.push_back(path.size - 1);
    } else {
      while (!ts_tree_cursor_goto_next_sibling(&cursor)) {
        if (parents.empty() || !ts_tree_cursor_goto_parent(&cursor)) {
          ts_tree_cursor_delete(&cursor);
          return holds;
        }
        parents.pop_back();
      }
      // A sibling next to the last one in the same parent begins one padding
      // after its end.
      const CursorPath now = path_of(cursor);
      if (now.size == path.size && now.entries[now.size - 2].slot == left_parent &&
          now.entries[now.size - 1].child_index == left.child_index + 1) {
        previous_end = left.position + RuntimeSubtree::at(left.slot).size();
      }
    }
    holds = entry_matches(cursor, parents.back(), previous_end ? &*previous_end : nullptr);
  }
  ts_tree_cursor_delete(&cursor);
  return holds;
}

}  // namespace nivora_widget_text_editor_core::highlight::detalle

#endif
