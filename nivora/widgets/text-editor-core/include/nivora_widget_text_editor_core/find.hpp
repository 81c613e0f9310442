// Plain search and replace over a buffer.
//
// A match is a pair of character indices (start, end), start before end.
// Matches never overlap and come in document order: each search resumes right
// after the previous match ("aa" matches "aaaa" twice). An empty needle finds
// nothing. Without case sensitivity the text and the needle are compared by
// the full Unicode lowercase mapping of each character (U+0130 İ lowers to
// "i" + U+0307, U+212A KELVIN SIGN to "k"; ß and final ς lower to themselves);
// matches are still counted in the document's own characters and always
// cover whole characters.
//
// Every call reads the text afresh, chunk by chunk where it lies (the text is
// never copied whole), and stops at the match it needs: the next match after
// the caret is searched from the caret when the matches before it cannot
// change which one comes next. Nothing is kept between calls.
// Replacements are one `EditDelta` each, so one undo reverts them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nivora_widget_text_editor_core/buffer.hpp"
#include "nivora_widget_text_editor_core/cursor.hpp"
#include "nivora_widget_text_editor_core/delta.hpp"
#include "nivora_widget_text_editor_core/ops.hpp"

namespace nivora_widget_text_editor_core::find {

using buffer::Buffer;
using buffer::Position;
using cursor::Cursor;
using ops::EditDelta;

struct FindQuery {
  std::string needle;
  bool case_sensitive = false;
};

// Every match of the query, in document order.
[[nodiscard]] std::vector<std::pair<std::size_t, std::size_t>> all_matches(const Buffer& buffer,
                                                                           const FindQuery& query);

// The first match starting at or after the caret, else the first of the
// document; as (line, column) positions.
[[nodiscard]] std::optional<std::pair<Position, Position>> find_next(const Buffer& buffer, const FindQuery& query,
                                                                     const Cursor& cursor);

// The last match ending strictly before the caret, else the last of the
// document.
[[nodiscard]] std::optional<std::pair<Position, Position>> find_prev(const Buffer& buffer, const FindQuery& query,
                                                                     const Cursor& cursor);

// Selects the next match (as `find_next` finds it) and replaces it: the caret
// ends after the replacement, with no anchor. None when nothing matches.
[[nodiscard]] std::optional<EditDelta> replace_next(Buffer& buffer, const FindQuery& query, Cursor& cursor,
                                                    std::string_view replacement);

// Replaces every match in one step, over the region from the first match's
// start to the last one's end; the caret ends after the new region, with no
// anchor. The delta and the number of matches replaced; none when nothing
// matches.
[[nodiscard]] std::optional<std::pair<EditDelta, std::size_t>> replace_all(Buffer& buffer, const FindQuery& query,
                                                                           Cursor& cursor,
                                                                           std::string_view replacement);

}  // namespace nivora_widget_text_editor_core::find
