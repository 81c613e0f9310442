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
// than a cursor step at a time (highlight_shared_items.hpp). Which subtree
// the parse reused shows only in the runtime's own data, read where the
// build found the runtime whose layout it reads (highlight_runtime_data.hpp);
// without it every node of both trees is compared.
#pragma once

#include <tree_sitter/api.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace nivora_widget_text_editor_core::highlight::detalle {

// Whether the walk takes a node of kind `kind` with `children` children as
// one token: a leaf, or in Rust a token whose text the pinned grammar keeps
// in hidden or partial children (a comment's body, a string's quotes around
// its content), coloured whole.
[[nodiscard]] bool is_token(std::string_view kind, std::uint32_t children, bool rust);

// Whether this build reads the runtime's own data at all.
inline constexpr bool kReadsRuntimeData = HIGHLIGHT_READS_RUNTIME_DATA != 0;

// What a comparison took from the runtime's own data: the nodes it passed
// whole because both trees hold the same subtree there, and the runs of
// items both share in a long list that it passed (highlight_shared_items.hpp).
struct RuntimeDataUse {
  std::size_t shared_subtrees = 0;
  std::size_t shared_runs = 0;
};

// Calls `changed` with the bytes [start, end) of every token of either tree
// whose span may differ from the other tree's at the same place: a token of
// one tree that the other lacks, or one that differs in kind, parent kind,
// field name or extent. Tokens outside those bytes colour the text alike in
// both trees. The edited bytes are the caller's to walk again: a token there
// with the same kind and extent, whose text changed, goes unreported.
//
// Shared subtrees and runs of items are passed by reading the runtime's data
// where this build reads it and its layout holds at run time; otherwise, or
// with `read_runtime_data` false, every node of both trees is compared
// through the public calls, which reports the same at the cost of the whole
// text. The result says what was read.
RuntimeDataUse diff_tokens(TSNode old_root, TSNode new_root, bool rust,
                           const std::function<void(std::uint32_t, std::uint32_t)>& changed,
                           bool read_runtime_data = true);

}  // namespace nivora_widget_text_editor_core::highlight::detalle
