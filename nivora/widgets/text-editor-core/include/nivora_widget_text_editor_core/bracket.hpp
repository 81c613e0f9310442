// Bracket matching: the partner of the bracket at or just before a cursor's
// caret, for highlighting matching brackets.
//
// The brackets are ( ), [ ] and { }, nothing else. Only brackets of the same
// kind count for the nesting depth, so brackets of other kinds in between are
// ignored, and brackets inside strings or comments count like any other
// character: the search knows no language.
//
// The scan reads the text in blocks from the caret outwards and stops at the
// partner; an unmatched bracket costs one pass to the start or the end of the
// text. Nothing fails: the caret is clamped to the text.
#pragma once

#include <optional>
#include <utility>

#include "nivora_widget_text_editor_core/buffer.hpp"
#include "nivora_widget_text_editor_core/cursor.hpp"

namespace nivora_widget_text_editor_core::bracket {

using buffer::Buffer;
using buffer::Position;
using cursor::Cursor;

// (the bracket next to the caret, its partner), or none.
//
// The bracket on the caret (character i) is tried first; when it is not a
// bracket or has no partner, the bracket just before the caret (i - 1) is.
// An opening bracket looks forward, a closing one backward.
[[nodiscard]] std::optional<std::pair<Position, Position>> find_bracket_pair(const Buffer& buffer,
                                                                            const Cursor& cursor);

}  // namespace nivora_widget_text_editor_core::bracket
