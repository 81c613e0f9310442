#include "nivora_widget_text_editor_core/find.hpp"

#include <algorithm>

#include "chars.hpp"
#include "find_text.hpp"

namespace nivora_widget_text_editor_core::find {
namespace {

using Range = std::pair<std::size_t, std::size_t>;

std::pair<Position, Position> positions(const Buffer& buffer, const Range& match) {
  return {buffer.offset_to_pos(match.first), buffer.offset_to_pos(match.second)};
}

std::size_t caret_index(const Buffer& buffer, const Cursor& cursor) { return buffer.pos_to_offset(cursor.caret); }

std::optional<Range> next_match(const Buffer& buffer, const FindQuery& query, const Cursor& cursor) {
  const std::vector<Range> matches = all_matches(buffer, query);
  if (matches.empty()) return std::nullopt;
  const std::size_t caret = caret_index(buffer, cursor);
  const auto found = std::find_if(matches.begin(), matches.end(), [caret](const Range& m) { return m.first >= caret; });
  return found != matches.end() ? *found : matches.front();
}

}  // namespace

std::vector<std::pair<std::size_t, std::size_t>> all_matches(const Buffer& buffer, const FindQuery& query) {
  if (query.needle.empty()) return {};
  return detail::matches_in(buffer.text(), query.needle, query.case_sensitive);
}

std::optional<std::pair<Position, Position>> find_next(const Buffer& buffer, const FindQuery& query,
                                                       const Cursor& cursor) {
  const auto match = next_match(buffer, query, cursor);
  if (!match) return std::nullopt;
  return positions(buffer, *match);
}

std::optional<std::pair<Position, Position>> find_prev(const Buffer& buffer, const FindQuery& query,
                                                       const Cursor& cursor) {
  const std::vector<Range> matches = all_matches(buffer, query);
  if (matches.empty()) return std::nullopt;
  const std::size_t caret = caret_index(buffer, cursor);
  const auto found = std::find_if(matches.rbegin(), matches.rend(), [caret](const Range& m) { return m.second < caret; });
  return positions(buffer, found != matches.rend() ? *found : matches.back());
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
