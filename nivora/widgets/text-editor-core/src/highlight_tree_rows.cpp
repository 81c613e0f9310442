#include "highlight_tree_rows.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

#include "highlight_span_splice.hpp"
#include "highlight_tree_walk.hpp"
#include "plat/base/invariant.hpp"
#include "plat/base/utf8.hpp"

namespace nivora_widget_text_editor_core::highlight::detalle {

namespace {

constexpr std::size_t kUnknown = std::numeric_limits<std::size_t>::max();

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

// (the first character boundary at or after byte `column` of `line`, the
// characters that begin before it), counting each bad byte as one character.
std::pair<std::size_t, std::size_t> chars_before(std::string_view line, std::size_t column) {
  std::size_t at = 0;
  std::size_t chars = 0;
  while (at < column) {
    const auto c = static_cast<unsigned char>(line[at]);
    at += c < 0x80 ? 1 : plat::base::decode_utf8(line, at).length;
    ++chars;
  }
  return {at, chars};
}

// The node's text, empty when its range is reversed or cuts a character.
std::string_view leaf_text(TSNode node, std::string_view text) {
  const std::uint32_t start = ts_node_start_byte(node);
  const std::uint32_t end = ts_node_end_byte(node);
  if (start > end || end > text.size()) return {};
  if (!plat::base::is_char_boundary(text, start) || !plat::base::is_char_boundary(text, end)) return {};
  return text.substr(start, end - start);
}

// Appends where a line begins after each LF in bytes [from, to) of `text`.
void push_starts_after_lfs(std::string_view text, std::size_t from, std::size_t to, std::vector<std::uint32_t>& out) {
  for (std::size_t lf = text.find('\n', from); lf < to; lf = text.find('\n', lf + 1))
    out.push_back(static_cast<std::uint32_t>(lf + 1));
}

}  // namespace

std::vector<std::uint32_t> line_starts(std::string_view text) {
  std::vector<std::uint32_t> starts{0};
  push_starts_after_lfs(text, 0, text.size(), starts);
  return starts;
}

void splice_line_starts(std::vector<std::uint32_t>& starts, std::string_view text, std::uint32_t start,
                        std::uint32_t old_end, std::uint32_t new_end) {
  // Lines that begin after an LF in the replaced bytes go; those after an LF
  // behind them move; the new bytes' LFs begin lines of their own.
  const auto gone = std::upper_bound(starts.begin(), starts.end(), start);
  const auto moved = std::upper_bound(gone, starts.end(), old_end);
  std::vector<std::uint32_t> added;
  push_starts_after_lfs(text, start, new_end, added);
  for (auto at = moved; at != starts.end(); ++at) *at = *at - old_end + new_end;
  const auto from = starts.erase(gone, moved);
  starts.insert(from, added.begin(), added.end());
}

std::size_t line_of(const std::vector<std::uint32_t>& starts, std::size_t offset) {
  return static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin()) - 1;
}

std::string_view line_at(std::string_view text, const std::vector<std::uint32_t>& starts, std::size_t row) {
  const std::size_t start = starts[row];
  if (row + 1 == starts.size()) return text.substr(start);
  std::size_t end = starts[row + 1] - 1;
  if (end > start && text[end - 1] == '\r') --end;
  return text.substr(start, end - start);
}

TreeRows::TreeRows(std::string_view text, const std::vector<std::uint32_t>& starts, TSNode root, Classifier classify,
                   bool rust)
    : text_(text),
      starts_(starts),
      root_(root),
      classify_(classify),
      rust_(rust),
      state_(starts.size(), State::Kept),
      slots_(starts.size(), 0) {}

TreeRows::Work& TreeRows::work(std::size_t row) {
  if (slots_[row] == 0) {
    work_.push_back(Work{{}, kUnknown});
    slots_[row] = static_cast<std::uint32_t>(work_.size());
  }
  return work_[slots_[row] - 1];
}

void TreeRows::choose(std::size_t first, std::size_t last) {
  last = std::min(last, starts_.size() - 1);
  if (first == 0 && last + 1 == starts_.size()) work_.reserve(starts_.size());
  for (std::size_t row = first; row <= last; ++row) {
    if (state_[row] == State::Kept || state_[row] == State::Part) {
      INVARIANT(!walking_parts_, "parts walked once everything has settled");
      state_[row] = State::Chosen;
      chosen_ = true;
    }
  }
}

std::uint32_t TreeRows::line_end(std::size_t row) const {
  return row + 1 < starts_.size() ? starts_[row + 1] : static_cast<std::uint32_t>(text_.size());
}

void TreeRows::choose_in(std::size_t row, std::uint32_t start, std::uint32_t end) {
  if (state_[row] != State::Kept && state_[row] != State::Part) return;
  const std::uint32_t first = line_start(row);
  const std::uint32_t last = line_end(row);
  if (last - first < kLongLine) {
    choose(row, row);
    return;
  }
  INVARIANT(!walking_parts_, "parts walked once everything has settled");
  if (start >= end) {
    start = start > 0 ? start - 1 : 0;
    end = start + 2;
  }
  start = std::clamp(start, first, last);
  end = std::clamp(end, first, last);
  // Whole characters: the same bytes follow `end` in the text the kept spans
  // were found in, and there they begin a character too.
  while (start > first && !plat::base::is_char_boundary(text_, start)) --start;
  while (end < last && !plat::base::is_char_boundary(text_, end)) ++end;
  if (start >= end) {
    choose(row, row);
    return;
  }
  if (state_[row] == State::Kept) {
    state_[row] = State::Part;
    parts_[row] = Part{start, end};
    parts_grew_ = true;
    return;
  }
  Part& part = parts_[row];
  if (start < part.from || end > part.to) {
    part = Part{std::min(start, part.from), std::max(end, part.to)};
    parts_grew_ = true;
  }
}

void TreeRows::choose_bytes(std::uint32_t start, std::uint32_t end) {
  const std::size_t last = line_of(end > start ? end - 1 : start);
  for (std::size_t row = line_of(start); row <= last; ++row) choose_in(row, start, end);
}

template <class Visit>
void TreeRows::for_each_token(TSNode root, std::uint32_t from, std::uint32_t to, Visit&& visit) {
  walk_tree(
      root,
      [&](const VisitedNode& visited) {
        if (ts_node_child_count(visited.node) > 0 && !(rust_ && rust_whole_token(visited.kind))) return true;
        visit(visited);
        return false;
      },
      from, to);
}

void TreeRows::walk() {
  for (;;) {
    settle_parts();
    if (!chosen_) break;
    chosen_ = false;
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    for (std::size_t row = 0; row < state_.size(); ++row) {
      if (state_[row] != State::Chosen) continue;
      state_[row] = State::Walking;
      if (!runs.empty() && runs.back().second + 1 == row) {
        runs.back().second = row;
      } else {
        runs.emplace_back(row, row);
      }
    }
    // Only a splice widens: when every line is chosen there is nothing to add.
    for (const auto& [first, last] : runs) {
      if (!other_) break;
      widen(root_, first, last);
      widen(*other_, first, last);
    }
    for (const auto& [first, last] : runs) walk_rows(first, last);
    for (const auto& [first, last] : runs) {
      std::fill(state_.begin() + static_cast<std::ptrdiff_t>(first),
                state_.begin() + static_cast<std::ptrdiff_t>(last) + 1, State::Walked);
    }
  }
  walk_parts();
}

void TreeRows::settle_parts() {
  while (parts_grew_) {
    parts_grew_ = false;
    // Parts added or grown meanwhile are met in this pass or the next one.
    for (auto& [row, part] : parts_) {
      if (state_[row] != State::Part || part.settled) continue;
      part.settled = true;
      const std::uint32_t from = part.from;
      const std::uint32_t to = part.to;
      for (const std::optional<TSNode>& root : {std::optional<TSNode>(root_), other_}) {
        if (!root) continue;
        for_each_token(*root, from, to, [&](const VisitedNode& visited) {
          choose_bytes(ts_node_start_byte(visited.node), ts_node_end_byte(visited.node));
        });
        widen_to_holder(*root, from, to);
      }
    }
  }
}

void TreeRows::walk_parts() {
  walking_parts_ = true;
  for (auto& [row, part] : parts_) {
    if (state_[row] == State::Part) part.from_column = column(row, part.from - line_start(row));
  }
  for (const auto& [row, part] : parts_) {
    if (state_[row] != State::Part) continue;
    for_each_token(root_, part.from, part.to, [&](const VisitedNode& visited) { classify_and_add(visited); });
  }
}

void TreeRows::widen(TSNode root, std::size_t first, std::size_t last) {
  // The text of the lines (without the white space around it, trimmed below).
  const std::uint32_t from = line_start(first);
  const std::uint32_t to = static_cast<std::uint32_t>(line_start(last) + line(last).size());
  walk_tree(
      root,
      [&](const VisitedNode& visited) {
        if (ts_node_child_count(visited.node) > 0) return true;
        choose_bytes(ts_node_start_byte(visited.node), ts_node_end_byte(visited.node));
        return false;
      },
      line_start(first), last + 1 < starts_.size() ? line_start(last + 1) : std::numeric_limits<std::uint32_t>::max());
  widen_to_holder(root, from, to);
}

void TreeRows::widen_to_holder(TSNode root, std::uint32_t from, std::uint32_t to) {
  while (from < to && (text_[from] == ' ' || text_[from] == '\t' || text_[from] == '\n' || text_[from] == '\r')) ++from;
  while (to > from && (text_[to - 1] == ' ' || text_[to - 1] == '\t' || text_[to - 1] == '\r')) --to;
  // Blank lines hold no node of their own (a token across them widened just
  // now); the smallest node around them could be the whole text.
  if (from >= to) return;
  // Down from the root to the smallest node that holds that text, noting the
  // outermost error on the way: error recovery reshapes what lies around it.
  TSTreeCursor cursor = ts_tree_cursor_new(root);
  std::optional<TSNode> holder;
  std::optional<TSNode> error;
  for (;;) {
    const TSNode node = ts_tree_cursor_current_node(&cursor);
    if (ts_node_start_byte(node) > from || ts_node_end_byte(node) < to) break;
    holder = node;
    if (!error && std::string_view(ts_node_type(node)) == "ERROR") error = node;
    if (ts_tree_cursor_goto_first_child_for_byte(&cursor, from) < 0) break;
  }
  ts_tree_cursor_delete(&cursor);
  for (const std::optional<TSNode>& node : {holder, error}) {
    if (node) choose_bytes(ts_node_start_byte(*node), ts_node_end_byte(*node));
  }
}

void TreeRows::walk_rows(std::size_t first, std::size_t last) {
  const std::uint32_t from = line_start(first);
  const std::uint32_t to = last + 1 < starts_.size() ? line_start(last + 1) : std::numeric_limits<std::uint32_t>::max();
  for_each_token(root_, from, to, [&](const VisitedNode& visited) { classify_and_add(visited); });
}

void TreeRows::classify_and_add(const VisitedNode& visited) {
  // Both classifiers read the field name of identifiers only, so no other
  // leaf pays for looking it up.
  const auto field = visited.kind == "identifier" ? visited.field() : std::nullopt;
  if (const auto kind = classify_(visited.kind, visited.parent, field, leaf_text(visited.node, text_))) {
    add(visited.node, *kind);
  }
}

void TreeRows::add(TSNode node, TokenKind kind) {
  const TSPoint from = ts_node_start_point(node);
  const TSPoint to = ts_node_end_point(node);
  if (from.row >= starts_.size() || to.row < from.row) return;
  const std::size_t last = std::min<std::size_t>(to.row, starts_.size() - 1);
  for (std::size_t row = from.row; row <= last; ++row) {
    if (state_[row] == State::Walked) continue;
    const std::size_t start = row == from.row ? column(row, from.column) : 0;
    const std::size_t end = row == to.row ? column(row, to.column) : length(row);
    if (start >= end) continue;
    if (state_[row] == State::Walking || (state_[row] == State::Part && walking_parts_)) {
      work(row).spans.push_back({start, end, kind});
    } else {
      choose_in(row, ts_node_start_byte(node), ts_node_end_byte(node));
    }
  }
}

std::size_t TreeRows::length(std::size_t row) {
  Work& row_work = work(row);
  if (row_work.length == kUnknown) {
    const std::string_view text = line(row);
    row_work.length = chars_before(text, text.size()).second;
  }
  return row_work.length;
}

std::size_t TreeRows::column(std::size_t row, std::size_t byte) {
  const std::string_view text = line(row);
  if (byte >= text.size()) return length(row);
  if (row != column_row_ || byte < column_byte_) {
    column_row_ = row;
    column_byte_ = 0;
    column_chars_ = 0;
  }
  const auto [at, chars] = chars_before(text.substr(column_byte_), byte - column_byte_);
  column_byte_ += at;
  column_chars_ += chars;
  return column_chars_;
}

std::vector<Span> TreeRows::take(std::size_t row) {
  const std::size_t chars = length(row);
  std::vector<Span>& spans = work(row).spans;
  std::stable_sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
  return fill_gaps(std::move(spans), chars);
}

void TreeRows::take_part(std::size_t row, std::vector<Span>& line) {
  const Part& part = parts_.at(row);
  const std::size_t from = part.from_column;
  const std::size_t to = column(row, part.to - line_start(row));
  // The characters after the part are the same as those after it in the
  // line the kept spans were found in.
  const std::size_t old_to = to + line.back().end - length(row);
  std::vector<Span>& spans = work(row).spans;
  std::stable_sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
  for (Span& span : spans) {
    span.start -= from;
    span.end -= from;
  }
  std::vector<Span> middle = fill_gaps(std::move(spans), to - from);
  for (Span& span : middle) {
    span.start += from;
    span.end += from;
  }
  splice_columns(line, from, old_to, to, middle);
}

}  // namespace nivora_widget_text_editor_core::highlight::detalle
