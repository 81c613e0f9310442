#include "highlight_tree_rows.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

#include "highlight_span_splice.hpp"
#include "highlight_tree_diff.hpp"
#include "highlight_tree_walk.hpp"
#include "plat/base/invariant.hpp"
#include "plat/base/utf8.hpp"

namespace nivora_widget_text_editor_core::highlight::detalle {

namespace {

constexpr std::size_t kUnknown = std::numeric_limits<std::size_t>::max();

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
  state_[row] = State::Part;
  add_part(row, start, end);
}

void TreeRows::add_part(std::size_t row, std::uint32_t start, std::uint32_t end) {
  std::vector<Part>& parts = parts_[row];
  // The parts [first, last) meet or touch the new bytes.
  const auto first = std::ranges::partition_point(parts, [&](const Part& part) { return part.to < start; });
  const auto last = std::partition_point(first, parts.end(), [&](const Part& part) { return part.from <= end; });
  if (first != last) {
    start = std::min(start, first->from);
    end = std::max(end, (last - 1)->to);
    // Already inside one part: nothing grows.
    if (last - first == 1 && first->from == start && first->to == end) return;
  }
  parts.insert(parts.erase(first, last), Part{start, end});
  parts_grew_ = true;
}

void TreeRows::choose_bytes(std::uint32_t start, std::uint32_t end) {
  const std::size_t last = line_of(end > start ? end - 1 : start);
  for (std::size_t row = line_of(start); row <= last; ++row) choose_in(row, start, end);
}

template <class Visit>
void TreeRows::for_each_token(TSNode root, std::span<const ByteWindow> windows, Visit&& visit) {
  walk_tree(
      root,
      [&](const VisitedNode& visited) {
        if (!is_token(visited.kind, ts_node_child_count(visited.node), rust_)) return true;
        visit(visited);
        return false;
      },
      windows);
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
    // Widening changes the parts: first note those to widen (in byte order,
    // apart from one another), then widen them in one walk of each tree;
    // what they grow into is met in the next pass.
    std::vector<ByteWindow> unsettled;
    for (auto& [row, parts] : parts_) {
      if (state_[row] != State::Part) continue;
      for (Part& part : parts) {
        if (part.settled) continue;
        part.settled = true;
        unsettled.push_back({part.from, part.to});
      }
    }
    for (const std::optional<TSNode>& root : {std::optional<TSNode>(root_), other_}) {
      if (!root) continue;
      for_each_token(*root, unsettled, [&](const VisitedNode& visited) {
        choose_bytes(ts_node_start_byte(visited.node), ts_node_end_byte(visited.node));
      });
    }
  }
}

void TreeRows::walk_parts() {
  walking_parts_ = true;
  std::vector<ByteWindow> windows;
  // Where each part begins, with its row and column, in byte order.
  struct Start {
    std::uint32_t byte;
    std::size_t row;
    std::size_t column;
  };
  std::vector<Start> starts;
  for (auto& [row, parts] : parts_) {
    if (state_[row] != State::Part) continue;
    // In byte order, so that each column is counted on from the last.
    for (Part& part : parts) {
      part.from_column = column(row, part.from - line_start(row));
      part.to_column = column(row, part.to - line_start(row));
      windows.push_back({part.from, part.to});
      starts.push_back({part.from, row, part.from_column});
    }
  }
  auto next = starts.begin();
  const Start* part = nullptr;
  for_each_token(root_, windows, [&](const VisitedNode& visited) {
    // A token lies inside its part: count its columns on from the part's
    // start, unless the count already stands between the two.
    const std::uint32_t at = ts_node_start_byte(visited.node);
    while (next != starts.end() && next->byte <= at) part = &*next++;
    if (part != nullptr && (column_row_ != part->row || line_start(part->row) + column_byte_ < part->byte ||
                            line_start(part->row) + column_byte_ > at)) {
      column_row_ = part->row;
      column_byte_ = part->byte - line_start(part->row);
      column_chars_ = part->column;
    }
    classify_and_add(visited);
  });
}

void TreeRows::widen(TSNode root, std::size_t first, std::size_t last) {
  walk_tree(
      root,
      [&](const VisitedNode& visited) {
        if (ts_node_child_count(visited.node) > 0) return true;
        choose_bytes(ts_node_start_byte(visited.node), ts_node_end_byte(visited.node));
        return false;
      },
      line_start(first), last + 1 < starts_.size() ? line_start(last + 1) : std::numeric_limits<std::uint32_t>::max());
}

void TreeRows::walk_rows(std::size_t first, std::size_t last) {
  const std::uint32_t from = line_start(first);
  const std::uint32_t to = last + 1 < starts_.size() ? line_start(last + 1) : std::numeric_limits<std::uint32_t>::max();
  const ByteWindow window{from, to};
  for_each_token(root_, std::span(&window, 1), [&](const VisitedNode& visited) { classify_and_add(visited); });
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

void TreeRows::take_part(std::size_t row, std::vector<Span>& line, std::optional<Edited> edited,
                         std::vector<Span>& spare) {
  std::vector<Span>& spans = work(row).spans;
  std::stable_sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
  // The kept spans end where the line ended before the edit. The part that
  // holds the edit begins before it, or where it begins, and ends at or
  // after its end: its end, and every column of the parts after it, moved
  // by what the edit added or removed. (Where bytes were only removed, start
  // and end are one byte: a part that ends there, at the line's end, holds
  // the removed characters and must take them out.)
  const std::size_t now = length(row);
  const std::size_t before = line.back().end;
  INVARIANT(edited || now == before, "a line in part that changed length where nothing was edited");
  const auto old_from = [&](std::uint32_t byte, std::size_t column) {
    return edited && byte > edited->start ? column + before - now : column;
  };
  const auto old_to = [&](std::uint32_t byte, std::size_t column) {
    return edited && byte >= edited->end ? column + before - now : column;
  };
  std::vector<ReplacedColumns> replaced;
  auto next = spans.begin();
  for (const Part& part : parts_.at(row)) {
    const std::size_t from = part.from_column;
    const std::size_t to = part.to_column;
    const auto end = std::partition_point(next, spans.end(), [&](const Span& span) { return span.start < to; });
    std::vector<Span> inside;
    for (; next != end; ++next) inside.push_back({next->start - from, next->end - from, next->kind});
    std::vector<Span> middle = fill_gaps(std::move(inside), to - from);
    for (Span& span : middle) {
      span.start += from;
      span.end += from;
    }
    replaced.push_back({old_from(part.from, from), old_to(part.to, to), from, to, std::move(middle)});
  }
  splice_columns(line, replaced, spare);
}

}  // namespace nivora_widget_text_editor_core::highlight::detalle
