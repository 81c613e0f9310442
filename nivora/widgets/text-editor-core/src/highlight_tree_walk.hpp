// The syntax-tree walk the highlighter classifies nodes with.
//
// The walk goes depth first in text order with a tree cursor (no recursion,
// every node visited once; field names come from the cursor, which names the
// right child also when comments sit among the children). Node kinds and
// field names are the grammar's static strings and outlive every call.
#pragma once

#include <tree_sitter/api.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string_view>

namespace nivora_widget_text_editor_core::highlight {

// One node as the walk meets it; `parent` is empty for the root. Valid only
// during the visit.
struct VisitedNode {
  TSNode node;
  std::string_view kind;
  std::string_view parent;
  const TSTreeCursor* cursor;

  // The node's field name in its parent, if any. Looked up on demand: it
  // climbs through the hidden nodes above, which costs more than the rest of
  // the visit.
  [[nodiscard]] std::optional<std::string_view> field() const;
};

// A stretch of bytes [from, to) the walk visits.
struct ByteWindow {
  std::uint32_t from = 0;
  std::uint32_t to = std::numeric_limits<std::uint32_t>::max();
};

// Visits every node under and including `root` in text order; `visit`
// returns whether to go into the node's children. With a byte window, only
// the nodes that reach into [from, to) are visited: a node that ends at or
// before `from` (when `from` is past 0) is skipped with its children, and the
// walk stops at the first node that starts at or after `to`.
void walk_tree(TSNode root, const std::function<bool(const VisitedNode&)>& visit, std::uint32_t from = 0,
               std::uint32_t to = std::numeric_limits<std::uint32_t>::max());

// The same over several windows, in byte order and apart from one another,
// in one walk: from the end of one window the walk climbs only as far as the
// node that reaches the next and goes down from there, so that windows far
// apart in a deeply nested text cost each the path between them, not a
// descent from the root.
void walk_tree(TSNode root, const std::function<bool(const VisitedNode&)>& visit, std::span<const ByteWindow> windows);

}  // namespace nivora_widget_text_editor_core::highlight
