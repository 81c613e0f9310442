// Where two syntax trees of one text colour it differently: an old tree,
// edited to line up with the text, and the tree parsed from it with that old
// tree. A token's span follows from its kind, its parent's kind, its field
// name (read for identifiers only), its bytes and its extent; a subtree the
// parse reused from the old tree is the same node in both trees, and so is
// everything under it. The comparison walks both trees in text order and
// steps over such shared subtrees whole, so that it costs what the parse
// rebuilt, not the size of the text: a keystroke in a block that holds a
// megabyte of statements compares the block's children, never their tokens,
// and reads the runs of them both trees share from the runtime's data rather
// than a cursor step at a time (highlight_shared_items.hpp).
#pragma once

#include <tree_sitter/api.h>

#include <cstdint>
#include <functional>
#include <string_view>

namespace nivora_widget_text_editor_core::highlight::detalle {

// Whether the walk takes a node of kind `kind` with `children` children as
// one token: a leaf, or in Rust a token whose text the pinned grammar keeps
// in hidden or partial children (a comment's body, a string's quotes around
// its content), coloured whole.
[[nodiscard]] bool is_token(std::string_view kind, std::uint32_t children, bool rust);

// Calls `changed` with the bytes [start, end) of every token of either tree
// whose span may differ from the other tree's at the same place: a token of
// one tree that the other lacks, or one that differs in kind, parent kind,
// field name or extent. Tokens outside those bytes colour the text alike in
// both trees. The edited bytes are the caller's to walk again: a token there
// with the same kind and extent, whose text changed, goes unreported.
//
// Runs of items both trees share in a long list are read from the runtime's
// data (highlight_shared_items.hpp); with `read_lists` false they are stepped
// through with the public cursor instead, which reports the same.
void diff_tokens(TSNode old_root, TSNode new_root, bool rust,
                 const std::function<void(std::uint32_t, std::uint32_t)>& changed, bool read_lists = true);

}  // namespace nivora_widget_text_editor_core::highlight::detalle
