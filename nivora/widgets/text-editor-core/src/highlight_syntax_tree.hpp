// The highlighter's syntax trees: the tree-sitter parsers of Rust and
// Python, one parser pool and one tree cache per thread (created on first use
// and released when the thread ends; nothing crosses threads, and nothing
// locks), and what the highlighter keeps beside an editor's cached tree. What
// editors see of them is in the public syntax_tree.hpp.
//
// Beside an editor's cached tree the highlighter may keep its memo: the text
// that tree was parsed from and the spans it gave. The memo lives and dies
// with its tree (a parse that replaces the tree, or invalidating it, drops
// the memo), so it always describes the tree's text before the edits applied
// to it since.
//
// An editor's text whose parse ran out of its budget is cached without a
// tree: the record of its size then stands in for the tree, follows the same
// edits, and keeps the memo of its plain lines. Until the text shrinks to
// half that size, or is replaced, it is not parsed again.
#pragma once

#include <tree_sitter/api.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nivora_widget_text_editor_core/highlight/language.hpp"
#include "nivora_widget_text_editor_core/highlight/span.hpp"
#include "nivora_widget_text_editor_core/highlight/syntax_tree.hpp"

namespace nivora_widget_text_editor_core::highlight {

// Owns one tree-sitter tree. Copies are cheap and independent: editing one
// leaves the others alone.
class SyntaxTree {
 public:
  explicit SyntaxTree(TSTree* tree);  // takes ownership; never null
  SyntaxTree(const SyntaxTree& other);
  SyntaxTree& operator=(const SyntaxTree& other);
  SyntaxTree(SyntaxTree&& other) noexcept;
  SyntaxTree& operator=(SyntaxTree&& other) noexcept;
  ~SyntaxTree();

  void edit(const InputEdit& edit);
  [[nodiscard]] TSNode root() const;
  [[nodiscard]] const TSTree* get() const { return tree_; }

 private:
  TSTree* tree_;
};

// Why a text has no tree.
enum class Unparsed : std::uint8_t {
  NoGrammar,    // a bare parser
  TooLong,      // 4 GiB or more
  TooDeep,      // brackets nest deeper than the runtime releases safely
  OutOfBudget,  // the parse ran out of its budget
};

struct Reparse;
struct PlainText;

// Owns one tree-sitter parser, with or without a grammar set.
class Parser {
 public:
  // How much processor time of the calling thread one parse may take before
  // the text is left unparsed (and shown plain): far beyond a full parse of
  // any source file a person edits (a 10,000-line file takes about 0.1 s),
  // far below what a pathological text, such as megabytes on one line, could
  // hold the thread for. Processor time, not wall time: a loaded machine
  // makes a parse slower, not more costly, and must not cost a text its
  // colours.
  static constexpr std::chrono::microseconds kParseBudget = std::chrono::seconds(1);

  explicit Parser(std::chrono::microseconds budget = kParseBudget);
  Parser(Parser&& other) noexcept;
  Parser& operator=(Parser&& other) noexcept;
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;
  ~Parser();

  // Sets the grammar; false when the runtime refuses it (a grammar of an ABI
  // this runtime does not read).
  [[nodiscard]] bool set_language(const TSLanguage* language);
  [[nodiscard]] bool has_language() const;
  void set_budget(std::chrono::microseconds budget) { budget_ = budget; }
  // Parses the whole UTF-8 `text`, reusing `old` (edited to match `text`)
  // where it can. No tree without a grammar, for a text of 4 GiB or more, for
  // one whose brackets ("(", "[" and "{") nest more than 4,096 deep (which the
  // runtime cannot release safely), or when the parse takes more processor
  // time than its budget.
  [[nodiscard]] std::expected<SyntaxTree, Unparsed> parse(std::string_view text, const SyntaxTree* old);

 private:
  friend std::expected<Reparse, PlainText> reparse_with_cache(Language language, std::string_view text,
                                                              TreeOwner owner);
  // `parse` for a text already known to nest no deeper than the runtime
  // allows.
  [[nodiscard]] std::expected<SyntaxTree, Unparsed> parse_shallow(std::string_view text, const SyntaxTree* old);

  TSParser* parser_;
  std::chrono::microseconds budget_;
};

// The outline of `tree`, as `tree_outline` of a text gives it.
[[nodiscard]] std::string tree_outline(const SyntaxTree& tree);

// A new parser with the Rust grammar for Rust and the Python grammar for
// Python; none for any other language, or when the grammar cannot be set.
[[nodiscard]] std::optional<Parser> make_ts_parser(Language language);

// Parses `text` with this thread's parser for `language` (made on first use;
// a language whose grammar cannot be set keeps a bare parser and never
// parses). The cached tree serves as the old tree when it is the text of
// `owner` (that editor at that revision). A successful parse replaces the
// cached tree and returns a copy of it; one that ran out of its budget gives
// none and leaves the record of an unparsed text in its place; any other
// failure gives none and leaves the cache as it was (less a tree of another
// editor, which is always dropped).
[[nodiscard]] std::optional<SyntaxTree> parse_with_cache(Language language, std::string_view text, TreeOwner owner);

// One stretch of a text that covers a run of edits: bytes [start, old_end)
// of the text before them became bytes [start, new_end) after them; the
// bytes before the stretch stayed where they were, those after it moved by
// new_end - old_end.
struct EditedStretch {
  std::uint32_t start = 0;
  std::uint32_t old_end = 0;
  std::uint32_t new_end = 0;

  // The stretch that covers this one and then `edit`, which is given in the
  // text as it is after this one.
  [[nodiscard]] EditedStretch then(const InputEdit& edit) const;
};

// What the highlighter made of a tree's text: that text, its span lists, the
// stretch that covers the edits applied to the tree since, a bound on how
// deep the text's brackets nest and where its lines begin (so that a small
// edit need not scan the whole text again). The span lists are shared with
// the highlights handed out, and may change in place only while nothing else
// holds them.
struct HighlightMemo {
  std::string text;
  std::shared_ptr<LineSpans::Lines> spans;
  std::optional<EditedStretch> edited;
  std::size_t bracket_depth = 0;
  std::vector<std::uint32_t> line_starts;  // 0, then one past each LF of `text`
  std::vector<Span> spare;                 // storage the splice of a long line's spans reuses
};

// A parse that also hands back what the next highlight can reuse: when the
// cached tree served as the old tree, that tree (as edited to match `text`)
// and the memo kept beside it, taken out of the cache. The memo is handed
// back only when its text and edited stretch account for `text` (the bytes
// outside the stretch are the same). `bracket_depth` bounds how deep the
// brackets of `text` nest.
struct Reparse {
  SyntaxTree tree;
  std::optional<SyntaxTree> old;
  std::optional<HighlightMemo> memo;
  std::size_t bracket_depth = 0;
};

// A text left without a tree: why, and, for an editor's text that ran out of
// its budget now or before, the cache's record of it keeps the memo of its
// plain lines (handed back here when there is one that accounts for `text`).
struct PlainText {
  Unparsed why;
  bool recorded = false;
  std::optional<HighlightMemo> memo;
};

// `parse_with_cache`, keeping the old tree and its memo for the caller. A
// text of `owner` whose parse ran out of its budget is not parsed again,
// however it is edited, until it has shrunk to half the size that ran out.
[[nodiscard]] std::expected<Reparse, PlainText> reparse_with_cache(Language language, std::string_view text,
                                                                   TreeOwner owner);

// Sets the budget of this thread's parser of `language` (made on first use)
// for the parses that follow.
void set_parse_budget(Language language, std::chrono::microseconds budget);

// Keeps `memo` beside this thread's cached tree (or record of a text without
// one) of `language` when it belongs to `owner` at the same revision; dropped
// otherwise, and always for editor 0 (whose trees are never reused).
void remember_highlight(Language language, TreeOwner owner, HighlightMemo memo);

// The bytes of `node` in `text`, with its range clamped to the text (a tree
// that does not match its text never slices out of bounds).
[[nodiscard]] std::string_view node_bytes(TSNode node, std::string_view text);

}  // namespace nivora_widget_text_editor_core::highlight
