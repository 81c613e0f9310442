// Parts of a line's spans replaced by spans found again for those parts, so
// that a long line whose edit touched a few of its tokens keeps the rest.
#pragma once

#include <cstddef>
#include <vector>

#include "nivora_widget_text_editor_core/highlight/span.hpp"

namespace nivora_widget_text_editor_core::highlight::detalle {

// Columns [old_from, old_to) of a line's kept spans, to become `middle`: the
// gap-filled spans of columns [new_from, new_to) of the line as it is now.
struct ReplacedColumns {
  std::size_t old_from = 0;
  std::size_t old_to = 0;
  std::size_t new_from = 0;
  std::size_t new_to = 0;
  std::vector<Span> middle;
};

// `line` holds the gap-filled spans of a line; each of `parts` (in column
// order, apart from one another) puts its middle in place of its old
// columns, and the spans between and after them move by what the parts
// before them added or removed. A span cut at either end of a part keeps its
// part outside, and two Plain spans that meet at either end become one, as a
// gap filling of the whole line would have them. The spans before the first
// part stay in place; those from it up to the first span past the last part
// are written, however many parts, into `spare` and copied back (a spare kept
// from one splice to the next spares a keystroke fresh pages), and those
// after it are moved where they lie.
void splice_columns(std::vector<Span>& line, const std::vector<ReplacedColumns>& parts, std::vector<Span>& spare);

}  // namespace nivora_widget_text_editor_core::highlight::detalle
