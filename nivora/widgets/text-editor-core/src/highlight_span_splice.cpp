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

void splice_columns(std::vector<Span>& line, const std::vector<ReplacedColumns>& parts, std::vector<Span>& spare) {
  INVARIANT(!line.empty(), "a gap-filled line");
  if (parts.empty()) return;
  // The spans that end before the first part stay where they are; the rest
  // of the line is written into `spare` and put back behind them.
  const auto untouched =
      std::ranges::partition_point(line, [&](const Span& span) { return span.end < parts.front().old_from; });
  std::size_t middles = 0;
  for (const ReplacedColumns& part : parts) middles += part.middle.size();
  std::vector<Span>& out = spare;
  out.clear();
  out.reserve(static_cast<std::size_t>(line.end() - untouched) + middles + 2);
  // Old columns at or past the last part's end sit at `old + new_at - old_at`
  // in the line as it is now.
  std::size_t old_at = 0;
  std::size_t new_at = 0;
  const auto moved = [&](std::size_t old) { return old - old_at + new_at; };
  // The old span still to place, or what is left of it past the last part (a
  // span may reach over several parts).
  auto next = untouched;
  Span rest = next != line.end() ? *next : Span{};
  const auto advance = [&] {
    if (++next != line.end()) rest = *next;
  };
  for (const ReplacedColumns& part : parts) {
    INVARIANT(old_at <= part.old_from && part.old_from <= part.old_to && part.old_to <= line.back().end &&
                  moved(part.old_from) == part.new_from,
              "parts in column order inside a gap-filled line");
    // The spans before the part, the one reaching into it cut at its start.
    for (; next != line.end() && rest.end <= part.old_from; advance())
      append(out, {moved(rest.start), moved(rest.end), rest.kind});
    if (next != line.end() && rest.start < part.old_from) append(out, {moved(rest.start), part.new_from, rest.kind});
    for (const Span& span : part.middle) append(out, span);
    // The spans under the part go; the one reaching past it keeps its end.
    while (next != line.end() && rest.end <= part.old_to) advance();
    if (next != line.end() && rest.start < part.old_to) rest.start = part.old_to;
    old_at = part.old_to;
    new_at = part.new_to;
  }
  // The first span after the last part may join it; the others only move,
  // by one offset, which they take where they lie: a long line's tail is
  // read and written once, not copied out and back.
  auto tail = line.end();
  if (next != line.end()) {
    append(out, {moved(rest.start), moved(rest.end), rest.kind});
    tail = next + 1;
  }
  const auto head = static_cast<std::size_t>(untouched - line.begin());
  const auto tail_from = static_cast<std::size_t>(tail - line.begin());
  const std::size_t tail_size = line.size() - tail_from;
  const std::size_t tail_to = head + out.size();
  if (tail_to < tail_from) {
    std::copy(line.begin() + static_cast<std::ptrdiff_t>(tail_from), line.end(),
              line.begin() + static_cast<std::ptrdiff_t>(tail_to));
    line.resize(tail_to + tail_size);
  } else if (tail_to > tail_from) {
    line.resize(tail_to + tail_size);
    std::copy_backward(line.begin() + static_cast<std::ptrdiff_t>(tail_from),
                       line.begin() + static_cast<std::ptrdiff_t>(tail_from + tail_size), line.end());
  }
  for (auto span = line.begin() + static_cast<std::ptrdiff_t>(tail_to); span != line.end(); ++span) {
    span->start = moved(span->start);
    span->end = moved(span->end);
  }
  std::ranges::copy(out, line.begin() + static_cast<std::ptrdiff_t>(head));
  if (line.empty()) line.push_back({0, 0, TokenKind::Plain});
}

}  // namespace nivora_widget_text_editor_core::highlight::detalle
