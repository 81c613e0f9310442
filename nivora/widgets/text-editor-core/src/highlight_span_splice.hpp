// Part of a line's spans replaced by spans found again for that part, so
// that a long line whose edit touched a few of its tokens keeps the rest.
#pragma once

#include <cstddef>
#include <vector>

#include "nivora_widget_text_editor_core/highlight/span.hpp"

namespace nivora_widget_text_editor_core::highlight::detalle {

// `line` holds the gap-filled spans of a line; columns [from, old_to) of it
// become `middle`, the gap-filled spans of columns [from, new_to) of the line
// as it is now, and the spans after `old_to` move by new_to - old_to. A span
// cut at either end keeps its part outside, and two Plain spans that meet at
// either end become one, as a gap filling of the whole line would have them.
void splice_columns(std::vector<Span>& line, std::size_t from, std::size_t old_to, std::size_t new_to,
                    const std::vector<Span>& middle);

}  // namespace nivora_widget_text_editor_core::highlight::detalle
