// The syntax-tree walk: parse with the thread's parser and cached tree, visit
// the nodes with a tree cursor, and turn classified leaves into spans per line.
//
// An editor's highlight keeps its text and spans beside its cached tree. The
// next highlight of that editor parses incrementally and re-walks only the
// lines whose text changed and those where a token of the new tree differs
// from the edited old one (of a long line, only the bytes around those
// tokens, however large the node that holds them); every
// other line keeps its spans, moved down or up by the lines the edit added
// or removed. A text left unparsed (its parse ran out of
// its budget) keeps its plain lines the same way: only the edited lines are
// made plain again.
#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "chars.hpp"
#include "highlight_syntax_tree.hpp"
#include "highlight_tree_diff.hpp"
#include "highlight_tree_rows.hpp"
#include "highlight_tree_walk.hpp"
#include "nivora_widget_text_editor_core/highlight/highlighter.hpp"
#include "nivora_widget_text_editor_core/highlight/treesitter.hpp"
#include "plat/base/invariant.hpp"

namespace nivora_widget_text_editor_core::highlight {

namespace {

using Lines = LineSpans::Lines;

class Cursor {
 public:
  explicit Cursor(TSNode root) : cursor_(ts_tree_cursor_new(root)) {}
  ~Cursor() { ts_tree_cursor_delete(&cursor_); }
  Cursor(const Cursor&) = delete;
  Cursor& operator=(const Cursor&) = delete;
  TSTreeCursor* get() { return &cursor_; }

 private:
  TSTreeCursor cursor_;
};

// Chooses the tokens that colour the text differently in `fresh` and in
// `old` (edited to line up with it): the lines that hold them, or of a long
// line the bytes around them.
void choose_changed(const SyntaxTree& old, const SyntaxTree& fresh, bool rust, detalle::TreeRows& rows) {
  detalle::diff_tokens(old.root(), fresh.root(), rust,
                       [&](std::uint32_t start, std::uint32_t end) { rows.choose_bytes(start, end); });
}

// The memo's lines, ready to change: in place when nothing else holds them,
// otherwise a copy, so that a highlight handed out never changes under its
// holder. The fence orders the changes after whatever a holder on another
// thread did with the lines before letting go of them.
Lines& own(std::shared_ptr<Lines>& lines) {
  if (lines.use_count() == 1) {
    std::atomic_thread_fence(std::memory_order_acquire);
  } else {
    lines = std::make_shared<Lines>(*lines);
  }
  return *lines;
}

// Where the edits of a memo went in the text they led to: bytes [start,
// end), on lines [first, last], which are left to be filled again. When the
// stretch lies on one line in both texts, that line keeps its old spans,
// which line up with it outside the stretch.
struct EditedLines {
  std::size_t first = 0;
  std::size_t last = 0;
  bool one_line = false;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  // On one line, between ASCII bytes that are no line break: the characters
  // the line gained (or, below zero, lost), counted on the stretch alone.
  std::optional<std::ptrdiff_t> chars_added;
};

// Whether byte `at` of `text` is ASCII but no CR or LF: a stretch between two
// such bytes (or the text's start) splits no character and leaves the line
// break after it as it was, so the characters of its line change by those
// of the stretch alone.
bool plain_ascii_at(std::string_view text, std::size_t at) {
  if (at >= text.size()) return false;
  const auto c = static_cast<unsigned char>(text[at]);
  return c < 0x80 && c != '\n' && c != '\r';
}

// Brings the memo's text, its line starts and its count of lines from the
// text before its edits to `text`, which they led to, and says where the
// edits went. Every line outside them keeps its spans (the lines after them
// moved by the lines the edits added or removed). None when nothing was
// edited.
std::optional<EditedLines> follow_edits(std::string_view text, HighlightMemo& memo, Lines& spans) {
  const std::optional<EditedStretch> edited = std::exchange(memo.edited, std::nullopt);
  if (!edited) return std::nullopt;
  detalle::splice_line_starts(memo.line_starts, text, edited->start, edited->old_end, edited->new_end);
  // Lines [first, last] hold the edited stretch now; before, it took lines
  // [first, old_last], and the lines after it are the same in both.
  const std::size_t lines = memo.line_starts.size();
  const std::size_t first = detalle::line_of(memo.line_starts, edited->start);
  const std::size_t last = detalle::line_of(memo.line_starts, edited->new_end);
  const std::size_t before = spans.size();
  INVARIANT(first + lines <= last + before && last < lines, "the edited lines in both texts");
  const std::size_t old_last = last + before - lines;
  // Only the difference in line count moves the lines after the stretch;
  // its own lines are filled again.
  const auto after = spans.begin() + static_cast<std::ptrdiff_t>(std::min(last, old_last)) + 1;
  if (old_last > last) {
    spans.erase(after, after + static_cast<std::ptrdiff_t>(old_last - last));
  } else {
    spans.insert(after, last - old_last, {});
  }
  const std::string_view removed = std::string_view(memo.text).substr(edited->start, edited->old_end - edited->start);
  const std::string_view added = text.substr(edited->start, edited->new_end - edited->start);
  EditedLines lines_edited{first, last, first == last && old_last == last, edited->start, edited->new_end};
  if (lines_edited.one_line && (edited->start == 0 || plain_ascii_at(text, edited->start - 1)) &&
      plain_ascii_at(text, edited->new_end)) {
    lines_edited.chars_added = static_cast<std::ptrdiff_t>(chars::count(added)) - static_cast<std::ptrdiff_t>(chars::count(removed));
  }
  memo.text.replace(edited->start, removed.size(), added);
  return lines_edited;
}

// Brings `memo` from the text the old tree was parsed from to `text`, which
// `tree` was parsed from: the lines the edits touched and those where the
// trees differ are walked again, the others keep their spans.
void splice(std::string_view text, const SyntaxTree& old, const SyntaxTree& tree, Classifier classify, bool rust,
            HighlightMemo& memo) {
  Lines& spans = own(memo.spans);
  const std::optional<EditedLines> edited = follow_edits(text, memo, spans);
  detalle::TreeRows rows(text, memo.line_starts, tree.root(), classify, rust);
  rows.widen_with(old.root());
  if (edited && edited->one_line) {
    // With the bytes on either side, so that the tokens that meet at the
    // edit are found again.
    rows.choose_in(edited->first, edited->start > 0 ? edited->start - 1 : 0, edited->end + 1);
  } else if (edited) {
    rows.choose(edited->first, edited->last);
  }
  choose_changed(old, tree, rust, rows);
  rows.walk();
  for (std::size_t row = 0; row < spans.size(); ++row) {
    if (rows.walked(row)) {
      spans[row] = rows.take(row);
    } else if (rows.walked_in_part(row)) {
      const bool edited_here = edited && edited->one_line && edited->first == row;
      rows.take_part(row, spans[row],
                     edited_here ? std::optional(detalle::TreeRows::Edited{edited->start, edited->end}) : std::nullopt,
                     memo.spare);
    }
  }
}

// One Plain span over line `row` of `text`, counted as `plain_lines` counts.
std::vector<Span> plain_line(std::string_view text, const std::vector<std::uint32_t>& starts, std::size_t row) {
  return {Span{0, chars::count(detalle::line_at(text, starts, row)), TokenKind::Plain}};
}

// Brings the memo of a text shown plain to `text`: the lines its edits took
// are plain again, every other line keeps its span.
void splice_plain(std::string_view text, HighlightMemo& memo) {
  Lines& spans = own(memo.spans);
  const std::optional<EditedLines> edited = follow_edits(text, memo, spans);
  if (!edited) return;
  if (edited->chars_added) {
    // Not the whole line counted again: in a megabyte on one line that
    // would be most of a keystroke's cost.
    Span& line = spans[edited->first].front();
    line.end = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(line.end) + *edited->chars_added);
    return;
  }
  for (std::size_t row = edited->first; row <= edited->last; ++row)
    spans[row] = plain_line(text, memo.line_starts, row);
}

// The memo of `text` shown plain.
HighlightMemo plain_whole(std::string_view text) {
  return HighlightMemo{std::string(text), std::make_shared<Lines>(plain_lines(text)), std::nullopt, 0,
                       detalle::line_starts(text)};
}

// The memo of a whole walk of `text`, which `tree` was parsed from.
HighlightMemo walk_whole(std::string_view text, const SyntaxTree& tree, Classifier classify, bool rust) {
  HighlightMemo memo{std::string(text), nullptr, std::nullopt, 0, detalle::line_starts(text)};
  detalle::TreeRows rows(text, memo.line_starts, tree.root(), classify, rust);
  rows.choose_all();
  rows.walk();
  memo.spans = std::make_shared<Lines>(rows.line_count());
  for (std::size_t row = 0; row < rows.line_count(); ++row) (*memo.spans)[row] = rows.take(row);
  return memo;
}

// Moves the cursor to the first child of its node that ends after byte
// `from`; false, the cursor left where it was, when none does. The runtime's
// own search is tried first: it skips whole runs of children at a time, but
// it gives up (-1) when the hidden node it went into ends after `from` while
// every visible node inside it ends before, though a later child of the
// node may reach past `from`; then the children are stepped through one by
// one.
bool goto_first_child_reaching(TSTreeCursor* cursor, std::uint32_t from) {
  const auto reaches = [&] { return ts_node_end_byte(ts_tree_cursor_current_node(cursor)) > from; };
  if (ts_tree_cursor_goto_first_child_for_byte(cursor, from) < 0 && !ts_tree_cursor_goto_first_child(cursor)) {
    return false;
  }
  while (!reaches()) {
    if (!ts_tree_cursor_goto_next_sibling(cursor)) {
      ts_tree_cursor_goto_parent(cursor);
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<std::string_view> VisitedNode::field() const {
  const char* name = ts_tree_cursor_current_field_name(cursor);
  if (name == nullptr) return std::nullopt;
  return std::string_view(name);
}

void walk_tree(TSNode root, const std::function<bool(const VisitedNode&)>& visit, std::uint32_t from,
               std::uint32_t to) {
  const ByteWindow window{from, to};
  walk_tree(root, visit, std::span(&window, 1));
}

void walk_tree(TSNode root, const std::function<bool(const VisitedNode&)>& visit, std::span<const ByteWindow> windows) {
  Cursor cursor(root);
  // The kinds of the nodes above the cursor; the root's parent kind is "".
  std::vector<std::string_view> parents{std::string_view()};
  auto window = windows.begin();
  for (;;) {
    TSNode node = ts_tree_cursor_current_node(cursor.get());
    // Windows that end at or before the node are done.
    while (window != windows.end() && window->to <= ts_node_start_byte(node)) ++window;
    if (window == windows.end()) return;
    const std::uint32_t from = window->from;
    bool into = false;
    if (from > 0 && ts_node_end_byte(node) <= from) {
      // Before the window: up to the nearest node above that reaches it (one
      // already visited and gone into), then down into its child that does.
      while (parents.size() > 1 && ts_node_end_byte(node) <= from) {
        ts_tree_cursor_goto_parent(cursor.get());
        parents.pop_back();
        node = ts_tree_cursor_current_node(cursor.get());
      }
      if (ts_node_end_byte(node) <= from) return;
      if (goto_first_child_reaching(cursor.get(), from)) {
        parents.push_back(ts_node_type(node));
        continue;
      }
    } else {
      const VisitedNode visited{node, ts_node_type(node), parents.back(), cursor.get()};
      // Into the first child that reaches the window, skipping those before
      // it without visiting them one by one.
      into = visit(visited) &&
             (from > 0 ? goto_first_child_reaching(cursor.get(), from) : ts_tree_cursor_goto_first_child(cursor.get()));
      if (into) parents.push_back(visited.kind);
    }
    if (into) continue;
    while (!ts_tree_cursor_goto_next_sibling(cursor.get())) {
      if (parents.size() == 1 || !ts_tree_cursor_goto_parent(cursor.get())) return;
      parents.pop_back();
    }
  }
}

LineSpans Highlighter::highlight_treesitter(Language language, std::string_view text, Classifier classify,
                                            TreeOwner owner) {
  std::expected<Reparse, PlainText> parsed = reparse_with_cache(language, text, owner);
  std::optional<HighlightMemo> memo;
  if (!parsed) {
    // Plain lines; an editor's text kept unparsed keeps them from one
    // highlight to the next, as it would keep its spans.
    if (!parsed.error().recorded) return LineSpans(plain_lines(text));
    memo = std::move(parsed.error().memo);
    if (memo) {
      splice_plain(text, *memo);
    } else {
      memo = plain_whole(text);
    }
  } else {
    const bool rust = language == Language::Rust;
    if (parsed->old) memo = std::move(parsed->memo);
    if (memo) {
      splice(text, *parsed->old, parsed->tree, classify, rust, *memo);
    } else {
      memo = walk_whole(text, parsed->tree, classify, rust);
    }
    memo->bracket_depth = parsed->bracket_depth;
  }
  LineSpans spans(memo->spans);
  remember_highlight(language, owner, std::move(*memo));
  return spans;
}

}  // namespace nivora_widget_text_editor_core::highlight
