#include "highlight_span_splice.hpp"

#include <algorithm>

#include "plat/base/invariant.hpp"

namespace nivora_widget_text_editor_core::highlight::detalle {

namespace {

// Appends `span` unless it is empty, joined to a Plain span it continues.
void append(std::vector<Span>& spans, Span span) {
  if (span.start >= span.end) return;
  if (!spans.empty() && spans.back().kind == TokenKind::Plain && span.kind == TokenKind::Plain &&
      spans.back().end == span.start) {
    spans.back().end = span.end;
    return;
  }
  spans.push_back(span);
}

}  // namespace

void splice_columns(std::vector<Span>& line, std::size_t from, std::size_t old_to, std::size_t new_to,
                    const std::vector<Span>& middle) {
  INVARIANT(!line.empty() && from <= old_to && old_to <= line.back().end, "columns inside a gap-filled line");
  // The spans from the one that ends at or reaches past `from` (a Plain span
  // ending there may join the middle) to the one that holds or begins at
  // `old_to` are joined anew; those after them only move.
  const auto first = std::ranges::partition_point(line, [&](const Span& span) { return span.end < from; });
  const auto after = std::partition_point(first, line.end(), [&](const Span& span) { return span.start <= old_to; });
  INVARIANT(first != after, "spans around the replaced columns");
  const Span left = *first;
  const Span right = *(after - 1);
  std::vector<Span> joined;
  joined.reserve(middle.size() + 2);
  append(joined, {left.start, std::min(left.end, from), left.kind});
  for (const Span& span : middle) append(joined, span);
  append(joined, {std::max(right.start, old_to) - old_to + new_to, right.end - old_to + new_to, right.kind});
  for (auto moved = after; moved != line.end(); ++moved) {
    moved->start = moved->start - old_to + new_to;
    moved->end = moved->end - old_to + new_to;
  }
  // Over the replaced spans, moving the tail of a long line at most once.
  const auto replaced = static_cast<std::size_t>(after - first);
  if (joined.size() <= replaced) {
    line.erase(std::copy(joined.begin(), joined.end(), first), after);
  } else {
    const auto rest = joined.begin() + static_cast<std::ptrdiff_t>(replaced);
    std::copy(joined.begin(), rest, first);
    line.insert(after, rest, joined.end());
  }
}

}  // namespace nivora_widget_text_editor_core::highlight::detalle
