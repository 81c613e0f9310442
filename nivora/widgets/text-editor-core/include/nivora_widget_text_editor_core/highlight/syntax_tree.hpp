// What an editor hands the highlighter's syntax trees: the records of its
// changes and the two operations that keep the cached trees in step with its
// text. The trees themselves, their parsers and their cache are the
// highlighter's own and stay out of sight.
//
// Each thread keeps at most one parser and one tree per language. A cached
// tree belongs to one editor's text: it remembers the editor and the revision
// of the text it describes (the one it was parsed at, or the one the edits
// applied to it since lead to), and a highlight reuses it only for that editor
// at that revision. Any other text parses from scratch and the cached tree is
// dropped: another editor's, and this editor's at a revision the tree was not
// brought to (its edits went to the tree of another language, highlighted in
// between), so a tree is reused only with every edit made since it was parsed.
// The text of an editor whose parse ran out of its budget is cached the same
// way, without a tree, so that its edits do not parse it again.
//
// Calling order for an editor: record one `InputEdit` per change; before
// highlighting, hand the whole pending list to `apply_pending_edits` with the
// revisions it leads from and to, then highlight with the editor's id and
// current revision. Replacing the whole text: `invalidate_tree_cache`.
//
// Using the per-thread state while the thread is ending, or re-entering it
// while it is in use, is a broken invariant and stops the program.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "nivora_widget_text_editor_core/highlight/language.hpp"

namespace nivora_widget_text_editor_core::highlight {

// A position as a parser counts it: rows by LF alone, columns in bytes since
// the last LF.
struct TreePoint {
  std::uint32_t row = 0;
  std::uint32_t column = 0;
  friend bool operator==(const TreePoint&, const TreePoint&) = default;
};

// One change of a text as a syntax tree needs it: byte offsets and points of
// its start, old end and new end.
struct InputEdit {
  std::uint32_t start_byte = 0;
  std::uint32_t old_end_byte = 0;
  std::uint32_t new_end_byte = 0;
  TreePoint start_point;
  TreePoint old_end_point;
  TreePoint new_end_point;
  friend bool operator==(const InputEdit&, const InputEdit&) = default;
};

// Whose text a tree was parsed from. Each editor text has an id of its own
// (not 0); its revision grows with every change. The default, editor 0, is a
// text of no editor (a one-shot highlight): it never reuses a cached tree.
struct TreeOwner {
  std::uint64_t editor = 0;
  std::uint64_t revision = 0;
  friend bool operator==(const TreeOwner&, const TreeOwner&) = default;
};

// Applies `edits`, in order, to this thread's cached tree of `language`: the
// changes that took the text of editor `from.editor` from revision
// `from.revision` to revision `to`. The tree then describes that revision. A
// cached tree of any other text (another editor's, or this one's at another
// revision) is dropped instead; with none cached the edits are dropped.
void apply_pending_edits(Language language, std::vector<InputEdit> edits, TreeOwner from, std::uint64_t to);

// Removes and releases this thread's cached tree of `language`, if any (or
// its record of a text whose parse ran out of its budget).
void invalidate_tree_cache(Language language);

// Outlines of syntax trees, to check that recorded edits keep a tree in step
// with its text: every node in pre-order, one per line, with its kind ("!"
// after a node the parser made up), byte range and start and end points.
// None when parsing fails.
//
// `tree_outline(language, text)` parses `text` from scratch;
// `tree_outline(language, text, before, edits)` parses `text` reusing the
// tree of `before` with `edits` applied to it; `cached_tree_outline` parses
// `text` with this thread's cached tree, as a highlight of `owner` does.
[[nodiscard]] std::optional<std::string> tree_outline(Language language, std::string_view text);
[[nodiscard]] std::optional<std::string> tree_outline(Language language, std::string_view text, std::string_view before,
                                                      std::span<const InputEdit> edits);
[[nodiscard]] std::optional<std::string> cached_tree_outline(Language language, std::string_view text, TreeOwner owner);

// A syntax tree kept in step with a text as an editor's cached tree is: each
// parse reuses the last tree with the edits made since. Error recovery may
// make such a tree differ from a parse from scratch of the same text; this
// tells where it does.
class IncrementalTree {
 public:
  IncrementalTree(Language language, std::string_view text);
  IncrementalTree(IncrementalTree&&) noexcept;
  IncrementalTree& operator=(IncrementalTree&&) noexcept;
  ~IncrementalTree();

  // Parses `text`, which `edits` led to from the last text, with the last
  // tree; whether the new tree is the one a parse from scratch gives. Always
  // false for a language without a grammar or a text that does not parse.
  [[nodiscard]] bool follow(std::span<const InputEdit> edits, std::string_view text);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace nivora_widget_text_editor_core::highlight
