// Stepping two trees past the run of items they share in a long list.
//
// The runtime keeps a node's many children (a block's statements, a file's
// items) under hidden list nodes, and rebuilds those on every reparse: the
// items outside an edit are the same subtrees in both trees, but the hidden
// nodes above them are not, so a public cursor steps through such a run an
// item at a time, reading every item and hidden node of both trees. Here the
// run is read from the runtime's data instead (highlight_runtime_data.hpp,
// and compiled only where that is): both lists in step, a subtree the two
// hold in the same place passed whole without reading it, a hidden node they
// do not share gone into, until the first place where they differ.
#pragma once

#if !HIGHLIGHT_READS_RUNTIME_DATA
#error "the shared items are read from the runtime's own data, which this build does not read"
#endif

#include <tree_sitter/api.h>

#include <cstdint>

namespace nivora_widget_text_editor_core::highlight::detalle {

// `old` and `fresh` stand on one subtree in the same place, under hidden
// nodes below their visible parents (entries `old_parent` and `fresh_parent`
// of their paths) that give their children no alias and no field name. Moves
// each cursor onto the last node of the run that follows in both lists, the
// node they stand on first: stepping past it goes on where the two lists
// part, or past the list's end. False, the cursors left as they were, when
// the run cannot be read so (a list under other hidden nodes, no room for
// the path) or holds only the node they stand on.
[[nodiscard]] bool pass_shared_items(TSTreeCursor& old, std::uint32_t old_parent, TSTreeCursor& fresh,
                                     std::uint32_t fresh_parent);

}  // namespace nivora_widget_text_editor_core::highlight::detalle
