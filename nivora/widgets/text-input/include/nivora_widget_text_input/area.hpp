// The multi-line text area: a `TextInputState` made with
// `TextInputState::multiline()`, whose text is wrapped into visual rows by
// measured width, with two-dimensional pointer positions and caret moves by
// visual row that keep the caret's horizontal position (`goal_x`).
//
// Lines are split at LF. Wrapping is proportional: widths are raw
// measurements (`medir_crudo`) of character ranges with the state's metrics.
// The wrap width W is `box_width` less the left and right paddings, never
// below 0, and 0 while the box is not wider than 1 px; a W not above 1 does
// not wrap. The area has no view here: its owner writes `box_width` (through
// `fijar_ancho_caja`) and `scroll_y`, and sends `Click` and `Drag` events with
// their vertical components, relative to the area's box.
//
// Nothing is cached: every operation lays the text out afresh, at O(log n)
// measurements per row of a line that does not fit (the measuring
// typesetter's layout cache absorbs repeats). No input is rejected; positions
// are clamped to the rows and to the text. UI thread only, like the state.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "nivora_widget_text_editor_core/buffer.hpp"
#include "nivora_widget_text_input/measure.hpp"
#include "nivora_widget_text_input/metricas.hpp"
#include "nivora_widget_text_input/state.hpp"

namespace nivora_widget_text_input::area {

using nivora_widget_text_editor_core::buffer::Position;

// One visual row: columns [start, end) of logical line `line`. Rows come in
// text order; every line has at least one; an empty text has (0, 0, 0).
struct VisualRow {
  std::size_t line = 0;
  std::size_t start = 0;
  std::size_t end = 0;
  friend bool operator==(const VisualRow&, const VisualRow&) = default;
};

// The width of a piece of text; `visual_layout` measures through one.
using Medidor = std::function<float(std::string_view)>;

// The rows of `text` wrapped at `ancho` px, widths by `medir_crudo` with
// `metricas`. A line that does not fit is cut row by row at the longest
// prefix that fits (found by galloping, then binary search), moved back to
// just after the last space (U+0020) in it when there is one; a row holds at
// least one character, so a word longer than the width is cut inside.
[[nodiscard]] std::vector<VisualRow> visual_layout(std::string_view text, float ancho, const Metricas& metricas);
// The same with widths from `medir`.
[[nodiscard]] std::vector<VisualRow> visual_layout_con(std::string_view text, float ancho, const Medidor& medir);

// The row holding a caret at (line, column): the row of the line with
// start <= column < end, else the line's row that ends at the column, else
// row 0. A caret at a wrap point is on the next row; at a line's end, on its
// last row.
[[nodiscard]] std::size_t caret_vrow(std::span<const VisualRow> rows, std::size_t line, std::size_t column);

// Raw width of characters [start, end) of a line; 0 when start >= end.
[[nodiscard]] float seg_width(std::string_view linea, std::size_t start, std::size_t end, const Metricas& metricas);
// Line n of the text split at LF; empty when there is none.
[[nodiscard]] std::string_view nth_line(std::string_view text, std::size_t n);
// Widths with a given typesetter (see measure.hpp).
using nivora_widget_text_input::measure_prefix;
using nivora_widget_text_input::medir_con;

// --- the area's operations on its state

// The wrap width W of the state's box.
[[nodiscard]] float ancho_ajuste(const TextInputState& state);
// `box_width` = w when w > 0, else 0.
void fijar_ancho_caja(TextInputState& state, float w);

// Keys (presses without Ctrl or Alt): the vertical arrows move by visual row
// and Home and End go to the row's edges, extending with Shift; every other
// key, and the input method, go to the editor. Click places the caret with
// multi-click counting, Drag selects from its press point, DragEnd ends the
// drag; RightClick is left to the owner. True when the event was used
// (DragEnd and RightClick: false). Every action but a vertical move forgets
// `goal_x`.
bool handle_area(TextInputState& state, const TextInputEvent& event, Clipboard& clipboard);
bool handle_area_at(TextInputState& state, const TextInputEvent& event, Clipboard& clipboard, Instant at);

// (line, column) under a point of the area's box.
[[nodiscard]] Position line_col_at(const TextInputState& state, float x, float y);
// The caret to the point, or the selection extended to it.
void set_caret_2d(TextInputState& state, float x, float y);
void extend_sel_2d(TextInputState& state, float x, float y);
// A click at the point, with the editor's multi-click counting.
void place_caret_2d(TextInputState& state, float x, float y);
void place_caret_2d_at(TextInputState& state, float x, float y, Instant at);

// The caret (or the selection's end) one visual row up (-1) or down (+1), as
// near as can be to `goal_x` (remembered from the first of a run of vertical
// moves); above the first row it goes to (0, 0), below the last to the end of
// the text. Always true.
bool move_vertical_visual(TextInputState& state, int direction, bool extend);
// To the start or the end of the caret's row; the end of a wrapped row that
// ends with a space is before that space. Always true.
bool move_horizontal_visual(TextInputState& state, bool to_end, bool extend);

[[nodiscard]] std::size_t vrow_del_caret(const TextInputState& state);
[[nodiscard]] bool en_primer_renglon_visual(const TextInputState& state);
[[nodiscard]] bool en_ultimo_renglon_visual(const TextInputState& state);
[[nodiscard]] std::size_t renglones_visuales(const TextInputState& state);
// Rows that `text` would take with the state's width and metrics.
[[nodiscard]] std::size_t renglones_visuales_de(const TextInputState& state, std::string_view text);
// Characters per row: the only row's length below two rows, else W over the
// width of "0" (at least 1 px), at least 1.
[[nodiscard]] std::size_t avance_en_renglon(const TextInputState& state);
// The width of "0" with the state's metrics.
[[nodiscard]] float ancho_caracter(const TextInputState& state);

}  // namespace nivora_widget_text_input::area
