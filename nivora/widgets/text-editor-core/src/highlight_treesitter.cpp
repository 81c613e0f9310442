// The syntax-tree walk: parse with the thread's parser and cached tree, visit
// every node once with a tree cursor, and turn classified leaves into spans
// per line.
#include <algorithm>
#include <utility>

#include "nivora_widget_text_editor_core/highlight/highlighter.hpp"
#include "nivora_widget_text_editor_core/highlight/syntax_tree.hpp"
#include "nivora_widget_text_editor_core/highlight/treesitter.hpp"
#include "plat/base/utf8.hpp"

namespace nivora_widget_text_editor_core::highlight {

namespace {

class Cursor {
 public:
  explicit Cursor(TSNode root) : cursor_(ts_tree_cursor_new(root)) {}
  ~Cursor() { ts_tree_cursor_delete(&cursor_); }
  Cursor(const Cursor&) = delete;
  Cursor& operator=(const Cursor&) = delete;
  TSTreeCursor* operator->() { return &cursor_; }
  TSTreeCursor* get() { return &cursor_; }

 private:
  TSTreeCursor cursor_;
};

// Rust tokens whose text the pinned grammar keeps in hidden or partial
// children (a comment's body, a string's quotes around its content): each is
// one span over its whole range, its children unvisited.
bool rust_whole_token(std::string_view kind) {
  for (std::string_view whole : {"line_comment", "block_comment", "char_literal", "string_literal",
                                 "raw_string_literal", "byte_string_literal"}) {
    if (kind == whole) return true;
  }
  return false;
}

// Character columns of the lines from byte columns. Leaves arrive in text
// order, so each answer starts from the last one on the same line: a long
// line is walked once, not once per token.
class Columns {
 public:
  explicit Columns(const std::vector<std::string_view>& lines) : lines_(lines) {
    lengths_.reserve(lines.size());
    for (std::string_view line : lines) lengths_.push_back(chars_before(line, line.size()).second);
  }

  [[nodiscard]] std::size_t length(std::size_t row) const { return lengths_[row]; }

  // The number of characters of `row` that begin before byte `column`.
  std::size_t at(std::size_t row, std::size_t column) {
    const std::string_view line = lines_[row];
    if (column >= line.size()) return lengths_[row];
    if (row != row_ || column < byte_) {
      row_ = row;
      byte_ = 0;
      chars_ = 0;
    }
    const auto [byte, chars] = chars_before(line.substr(byte_), column - byte_);
    byte_ += byte;
    chars_ += chars;
    return chars_;
  }

 private:
  // (the first character boundary at or after `column`, the characters that
  // begin before it), counting each bad byte as one character.
  static std::pair<std::size_t, std::size_t> chars_before(std::string_view line, std::size_t column) {
    std::size_t at = 0;
    std::size_t chars = 0;
    while (at < column) {
      const auto c = static_cast<unsigned char>(line[at]);
      at += c < 0x80 ? 1 : plat::base::decode_utf8(line, at).length;
      ++chars;
    }
    return {at, chars};
  }

  const std::vector<std::string_view>& lines_;
  std::vector<std::size_t> lengths_;
  std::size_t row_ = 0;
  std::size_t byte_ = 0;
  std::size_t chars_ = 0;
};

// The node's text, empty when its range is reversed or cuts a character.
std::string_view leaf_text(TSNode node, std::string_view text) {
  const std::uint32_t start = ts_node_start_byte(node);
  const std::uint32_t end = ts_node_end_byte(node);
  if (start > end || end > text.size()) return {};
  if (!plat::base::is_char_boundary(text, start) || !plat::base::is_char_boundary(text, end)) return {};
  return text.substr(start, end - start);
}

}  // namespace

std::optional<std::string_view> VisitedNode::field() const {
  const char* name = ts_tree_cursor_current_field_name(cursor);
  if (name == nullptr) return std::nullopt;
  return std::string_view(name);
}

void walk_tree(TSNode root, const std::function<bool(const VisitedNode&)>& visit) {
  Cursor cursor(root);
  // The kinds of the nodes above the cursor; the root's parent kind is "".
  std::vector<std::string_view> parents{std::string_view()};
  for (;;) {
    const TSNode node = ts_tree_cursor_current_node(cursor.get());
    const VisitedNode visited{node, ts_node_type(node), parents.back(), cursor.get()};
    if (visit(visited) && ts_tree_cursor_goto_first_child(cursor.get())) {
      parents.push_back(visited.kind);
      continue;
    }
    while (!ts_tree_cursor_goto_next_sibling(cursor.get())) {
      if (parents.size() == 1 || !ts_tree_cursor_goto_parent(cursor.get())) return;
      parents.pop_back();
    }
  }
}

std::vector<std::vector<Span>> Highlighter::highlight_treesitter(Language language, std::string_view text,
                                                                 Classifier classify, TreeOwner owner) {
  const std::optional<SyntaxTree> tree = parse_with_cache(language, text, owner);
  if (!tree) return plain_lines(text);
  const std::vector<std::string_view> lines = iterate_lines(text);
  Columns columns(lines);
  std::vector<std::vector<Span>> spans(lines.size());

  const auto add = [&](TSNode node, TokenKind kind) {
    const TSPoint from = ts_node_start_point(node);
    const TSPoint to = ts_node_end_point(node);
    if (from.row >= lines.size() || to.row < from.row) return;
    const std::size_t last = std::min<std::size_t>(to.row, lines.size() - 1);
    for (std::size_t row = from.row; row <= last; ++row) {
      const std::size_t start = row == from.row ? columns.at(row, from.column) : 0;
      const std::size_t end = row == to.row ? columns.at(row, to.column) : columns.length(row);
      if (start < end) spans[row].push_back({start, end, kind});
    }
  };
  const bool rust = language == Language::Rust;
  walk_tree(tree->root(), [&](const VisitedNode& visited) {
    if (ts_node_child_count(visited.node) > 0 && !(rust && rust_whole_token(visited.kind))) return true;
    // Both classifiers read the field name of identifiers only, so no other
    // leaf pays for looking it up.
    const auto field = visited.kind == "identifier" ? visited.field() : std::nullopt;
    if (const auto kind = classify(visited.kind, visited.parent, field, leaf_text(visited.node, text))) {
      add(visited.node, *kind);
    }
    return false;
  });

  for (std::size_t row = 0; row < lines.size(); ++row) {
    std::stable_sort(spans[row].begin(), spans[row].end(),
                     [](const Span& a, const Span& b) { return a.start < b.start; });
    spans[row] = fill_gaps(std::move(spans[row]), columns.length(row));
  }
  return spans;
}

}  // namespace nivora_widget_text_editor_core::highlight
