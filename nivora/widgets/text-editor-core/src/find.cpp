#include "nivora_widget_text_editor_core/find.hpp"

#include <algorithm>

#include "chars.hpp"
#include "find_text.hpp"
#include "plat/base/invariant.hpp"

namespace nivora_widget_text_editor_core::find {
namespace {

using Range = std::pair<std::size_t, std::size_t>;

std::pair<Position, Position> positions(const Buffer& buffer, const Range& match) {
  return {buffer.offset_to_pos(match.first), buffer.offset_to_pos(match.second)};
}

std::size_t caret_index(const Buffer& buffer, const Cursor& cursor) { return buffer.pos_to_offset(cursor.caret); }

// Hands the matches of `query` in `buffer`, in order, to `on_match` until it
// returns false; the text is read chunk by chunk, never copied.
void scan(const Buffer& buffer, const FindQuery& query, const detail::MatchScanner::OnMatch& on_match) {
  if (query.needle.empty()) return;
  detail::MatchScanner scanner(query.needle, query.case_sensitive, on_match);
  for (const std::string_view chunk : buffer.chunks()) {
    if (!scanner.feed(chunk)) return;
  }
}

// `scan` from character `from` on, until the piece that holds byte
// `until_byte`, for a needle whose occurrences cannot overlap (the matches
// before `from` cannot change which ones follow).
void scan_from(const Buffer& buffer, const FindQuery& query, std::size_t from,
               const detail::MatchScanner::OnMatch& on_match, std::size_t until_byte) {
  detail::MatchScanner scanner(query.needle, query.case_sensitive, on_match, from);
  for (std::size_t at = buffer.char_to_byte(from); at < std::min(until_byte, buffer.len_bytes());) {
    const auto chunk = buffer.chunk_at_byte(at);
    INVARIANT(chunk.start <= at && at < chunk.start + chunk.text.size(), "find: the piece that holds a byte");
    if (!scanner.feed(chunk.text.substr(at - chunk.start))) return;
    at = chunk.start + chunk.text.size();
  }
}

// The first match at or after the caret, else the first of the document: the
// scan stops at the first match it needs, and begins at the caret when the
// matches before it cannot change which one comes next.
std::optional<Range> next_match(const Buffer& buffer, const FindQuery& query, const Cursor& cursor) {
  const std::size_t caret = caret_index(buffer, cursor);
  if (caret > 0 && !query.needle.empty() && !detail::overlaps_itself(query.needle, query.case_sensitive)) {
    const auto take = [](std::optional<Range>& found) {
      return [&found](const Range& match) {
        found = match;
        return false;
      };
    };
    std::optional<Range> next;
    scan_from(buffer, query, caret, take(next), buffer.len_bytes());
    if (next) return next;
    // None from the caret on: the first match of the document, if any,
    // begins before the caret. It covers at most one character of the text
    // per byte of the compared needle (whose lowering has at most 12 bytes
    // for each byte of the needle), of at most 4 bytes each: the scan ends
    // that far past the caret.
    std::optional<Range> first;
    scan_from(buffer, query, 0, take(first), buffer.char_to_byte(caret) + 48 * query.needle.size());
    return first;
  }
  std::optional<Range> first;
  std::optional<Range> next;
  scan(buffer, query, [&](const Range& match) {
    if (!first) first = match;
    if (match.first < caret) return true;
    next = match;
    return false;
  });
  return next ? next : first;
}

}  // namespace

std::vector<std::pair<std::size_t, std::size_t>> all_matches(const Buffer& buffer, const FindQuery& query) {
  std::vector<Range> matches;
  scan(buffer, query, [&matches](const Range& match) {
    matches.push_back(match);
    return true;
  });
  return matches;
}

std::optional<std::pair<Position, Position>> find_next(const Buffer& buffer, const FindQuery& query,
                                                       const Cursor& cursor) {
  const auto match = next_match(buffer, query, cursor);
  if (!match) return std::nullopt;
  return positions(buffer, *match);
}

std::optional<std::pair<Position, Position>> find_prev(const Buffer& buffer, const FindQuery& query,
                                                       const Cursor& cursor) {
  // The last match that ends before the caret: the scan stops at the first
  // one that does not, unless none does (then the last of the document).
  const std::size_t caret = caret_index(buffer, cursor);
  std::optional<Range> before;
  std::optional<Range> last;
  scan(buffer, query, [&](const Range& match) {
    if (match.second >= caret && before) return false;
    (match.second < caret ? before : last) = match;
    return true;
  });
  if (!before && !last) return std::nullopt;
  return positions(buffer, before ? *before : *last);
}

std::optional<EditDelta> replace_next(Buffer& buffer, const FindQuery& query, Cursor& cursor,
                                      std::string_view replacement) {
  const auto match = next_match(buffer, query, cursor);
  if (!match) return std::nullopt;
  const auto [start, end] = positions(buffer, *match);
  cursor.anchor = start;
  cursor.caret = end;
  return ops::replace_selection(buffer, cursor, replacement);
}

std::optional<std::pair<EditDelta, std::size_t>> replace_all(Buffer& buffer, const FindQuery& query, Cursor& cursor,
                                                             std::string_view replacement) {
  const std::vector<Range> matches = all_matches(buffer, query);
  if (matches.empty()) return std::nullopt;
  const std::size_t region_start = matches.front().first;
  const std::size_t region_end = matches.back().second;
  const std::string removed = buffer.slice(region_start, region_end);
  // The delta must hold what enters the buffer, which mends bad UTF-8.
  const std::string replacement_text = chars::valid_utf8(replacement);

  std::string inserted;
  std::size_t copied_to = region_start;
  for (const Range& match : matches) {
    inserted += buffer.slice(copied_to, match.first);
    inserted += replacement_text;
    copied_to = match.second;
  }

  const Cursor before = cursor;
  buffer.delete_range(region_start, region_end);
  buffer.insert(region_start, inserted);
  const std::size_t caret = std::min(region_start + chars::count(inserted), buffer.len_chars());
  cursor.caret = buffer.offset_to_pos(caret);
  cursor.preferred_col = cursor.caret.column;
  cursor.anchor.reset();
  EditDelta delta{.before = before, .after = cursor, .removed = removed, .inserted = std::move(inserted),
                  .start = region_start};
  return std::pair{std::move(delta), matches.size()};
}

}  // namespace nivora_widget_text_editor_core::find
