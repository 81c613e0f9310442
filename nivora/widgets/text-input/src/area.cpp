/*
 * Turns pointer positions and keys into caret and selection moves over the rows a text wraps into.
 * Moves and hit tests lay the text out afresh through lay_out, find a row there and hand the
 * editor a line and a column. Events enter at handle_area_at, which makes the row moves itself and
 * passes other keys to the editor. Calls share goal_x, the x that vertical moves aim for and other
 * moves clear, and the drag state in dragging and drag_anchor.
 */
#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include "nivora_widget_text_input/area.hpp"
#include "plat/base/numeric.hpp"
#include "prefix.hpp"

namespace nivora_widget_text_input::area {
namespace {

using nivora_entrada::TeclaNombrada;
using nivora_widget_text_editor::state::DispatchResult;

// What every operation starts from: the text, its rows and the metrics.
struct Laid {
  std::string text;
  Metricas metricas;
  // Zero when there is no width to wrap to, and then each line is one row.
  float ancho = 0.0F;
  std::vector<VisualRow> rows;
};

Laid lay_out(const TextInputState& state) {
  Laid laid{state.text(), state.metricas(), ancho_ajuste(state), {}};
  laid.rows = visual_layout(laid.text, laid.ancho, laid.metricas);
  return laid;
}

// The characters a row shows.
std::string_view segment(std::string_view text, const VisualRow& row) {
  const std::string_view line = nth_line(text, row.line);
  const std::string_view head = detail::first_chars(line, row.start);
  return detail::first_chars(line.substr(head.size()), row.end - row.start);
}

// The column of the row under x, clamped to the row.
std::size_t column_in_row(const Laid& laid, const VisualRow& row, float x) {
  const std::size_t column =
      col_from_x_pad_m(segment(laid.text, row), x, laid.metricas.pad_left, laid.metricas);
  // The column found counts from the row's start: 3 in a row of columns 10 to 18 is 13, and an x
  // past the row's text gives at most 18.
  return std::min(row.end, row.start + column);
}

void move_to(TextInputState& state, Position to, bool extend) {
  if (extend) {
    state.editor.extend_selection_to(to.line, to.column);
  } else {
    state.editor.set_caret_at(to.line, to.column);
  }
}

std::size_t caret_row(const Laid& laid, const TextInputState& state) {
  const Position caret = state.editor.cursor.caret;
  return caret_vrow(laid.rows, caret.line, caret.column);
}

}  // namespace

float ancho_ajuste(const TextInputState& state) {
  const float box = *state.box_width;
  // Written so that a NaN width also counts as none.
  if (!(box > 1.0F)) return 0.0F;
  const Metricas m = state.metricas();
  return std::fmax(box - m.pad_left - m.pad_right, 0.0F);
}

void fijar_ancho_caja(TextInputState& state, float w) { *state.box_width = w > 0.0F ? w : 0.0F; }

Position line_col_at(const TextInputState& state, float x, float y) {
  const Laid laid = lay_out(state);
  // From the box to the text: y 30 with 40 scrolled and 6 of padding is 64, row 4 when rows are 16
  // high. Above the text counts as row 0.
  const float top = std::fmax(y + *state.scroll_y - laid.metricas.pad_top, 0.0F);
  const auto index = plat::base::saturate_cast<std::size_t>(std::floor(top / laid.metricas.line_height));
  // Below the last row the last one is taken. The layout holds at least one row even for an empty
  // text, so the subtraction cannot wrap.
  const VisualRow& row = laid.rows[std::min(index, laid.rows.size() - 1)];
  return Position{row.line, column_in_row(laid, row, x)};
}

void set_caret_2d(TextInputState& state, float x, float y) {
  state.goal_x.reset();
  const Position at = line_col_at(state, x, y);
  state.editor.set_caret_at(at.line, at.column);
}

void extend_sel_2d(TextInputState& state, float x, float y) {
  state.goal_x.reset();
  const Position at = line_col_at(state, x, y);
  state.editor.extend_selection_to(at.line, at.column);
}

void place_caret_2d(TextInputState& state, float x, float y) {
  place_caret_2d_at(state, x, y, std::chrono::steady_clock::now());
}

void place_caret_2d_at(TextInputState& state, float x, float y, Instant at) {
  state.goal_x.reset();
  const Position to = line_col_at(state, x, y);
  state.editor.register_click_at(to.line, to.column, at);
}

// The goal is the width from the row's start to the caret, measured when none is kept and stored
// in goal_x for the next vertical move. From 40 in, through a row 12 wide, the caret aims for 40
// again on a longer row. Past the first or last row it goes to the text's start or end and the
// goal is dropped. Returns true even when the caret stays where it was.
bool move_vertical_visual(TextInputState& state, int direction, bool extend) {
  const Laid laid = lay_out(state);
  const std::size_t i = caret_row(laid, state);
  const Position caret = state.editor.cursor.caret;
  const float goal = state.goal_x.value_or(
      seg_width(nth_line(laid.text, caret.line), laid.rows[i].start, caret.column, laid.metricas));
  const auto target = static_cast<std::ptrdiff_t>(i) + direction;
  if (target < 0) {
    move_to(state, Position{0, 0}, extend);
    state.goal_x.reset();
  } else if (static_cast<std::size_t>(target) >= laid.rows.size()) {
    const VisualRow& last = laid.rows.back();
    move_to(state, Position{last.line, last.end}, extend);
    state.goal_x.reset();
  } else {
    const VisualRow& row = laid.rows[static_cast<std::size_t>(target)];
    // The goal leaves the padding out, and column_in_row expects it in x.
    move_to(state, Position{row.line, column_in_row(laid, row, laid.metricas.pad_left + goal)}, extend);
    state.goal_x = goal;
  }
  return true;
}

bool move_horizontal_visual(TextInputState& state, bool to_end, bool extend) {
  const Laid laid = lay_out(state);
  const VisualRow& row = laid.rows[caret_row(laid, state)];
  std::size_t column = to_end ? row.end : row.start;
  if (to_end) {
    // Before the space a wrapped row ends with, so the caret stays on the row.
    const std::string_view line = nth_line(laid.text, row.line);
    // In "hola mundo" cut into 0 to 5 and 5 to 10, End on the first row gives 4, since caret_vrow
    // counts 5 as the second row's. The first test keeps back() off an empty row.
    if (row.start < row.end && row.end < detail::char_count(line) &&
        segment(laid.text, row).back() == ' ') {
      column = row.end - 1;
    }
  }
  move_to(state, Position{row.line, column}, extend);
  state.goal_x.reset();
  return true;
}

std::size_t vrow_del_caret(const TextInputState& state) { return caret_row(lay_out(state), state); }

bool en_primer_renglon_visual(const TextInputState& state) { return vrow_del_caret(state) == 0; }

bool en_ultimo_renglon_visual(const TextInputState& state) {
  const Laid laid = lay_out(state);
  return caret_row(laid, state) + 1 >= std::max<std::size_t>(laid.rows.size(), 1);
}

std::size_t renglones_visuales(const TextInputState& state) { return lay_out(state).rows.size(); }

std::size_t renglones_visuales_de(const TextInputState& state, std::string_view text) {
  return visual_layout(text, ancho_ajuste(state), state.metricas()).size();
}

float ancho_caracter(const TextInputState& state) { return medir_crudo("0", state.metricas()); }

std::size_t avance_en_renglon(const TextInputState& state) {
  const Laid laid = lay_out(state);
  if (laid.rows.size() < 2) return laid.rows.empty() ? 0 : laid.rows.front().end - laid.rows.front().start;
  // How many zeros fit: 200 wide with a zero of 7.5 gives 26. The divisor is at least 1, so a
  // measured width of zero is never divided by.
  const float per = std::floor(laid.ancho / std::fmax(medir_crudo("0", laid.metricas), 1.0F));
  return std::max<std::size_t>(1, plat::base::saturate_cast<std::size_t>(per));
}

bool handle_area(TextInputState& state, const TextInputEvent& event, Clipboard& clipboard) {
  return handle_area_at(state, event, clipboard, std::chrono::steady_clock::now());
}

bool handle_area_at(TextInputState& state, const TextInputEvent& event, Clipboard& clipboard, Instant at) {
  if (const auto* key = std::get_if<event::Key>(&event)) {
    const nivora_entrada::KeyEvent& k = key->key;
    if (!k.released && !k.modifiers.ctrl && !k.modifiers.alt) {
      const bool shift = k.modifiers.shift;
      switch (k.key.nombrada().value_or(TeclaNombrada::Other)) {
        case TeclaNombrada::ArrowUp: return move_vertical_visual(state, -1, shift);
        case TeclaNombrada::ArrowDown: return move_vertical_visual(state, +1, shift);
        case TeclaNombrada::Home: return move_horizontal_visual(state, false, shift);
        case TeclaNombrada::End: return move_horizontal_visual(state, true, shift);
        default: break;
      }
    }
    state.goal_x.reset();
    return state.editor.apply_key_with_clipboard(k, clipboard) != DispatchResult::NotHandled;
  }
  if (const auto* ime = std::get_if<event::Ime>(&event)) {
    state.goal_x.reset();
    return state.editor.apply_ime_event(ime->ime) != DispatchResult::NotHandled;
  }
  if (const auto* click = std::get_if<event::Click>(&event)) {
    state.dragging = false;
    state.drag_anchor = Point{click->x, click->y};
    place_caret_2d_at(state, click->x, click->y, at);
    return true;
  }
  if (const auto* drag = std::get_if<event::Drag>(&event)) {
    if (!state.dragging) {
      // The first event of a drag puts the caret where it began, and the selection is extended
      // from there. Later events are read only for dx and dy, added up in drag_anchor, which is
      // thus the moving end: from x 10, steps of 3 and 4 extend to 13, then 17.
      set_caret_2d(state, drag->x, drag->y);
      state.drag_anchor = Point{drag->x, drag->y};
      state.dragging = true;
    }
    state.drag_anchor.x += drag->dx;
    state.drag_anchor.y += drag->dy;
    extend_sel_2d(state, state.drag_anchor.x, state.drag_anchor.y);
    return true;
  }
  // Reported as not handled even though it ends the drag; the next Drag then places a new caret.
  if (std::holds_alternative<event::DragEnd>(event)) state.dragging = false;
  return false;  // DragEnd and RightClick
}

}  // namespace nivora_widget_text_input::area
