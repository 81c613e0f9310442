// Keys, the input method, clicks and drags.
#include <algorithm>
#include <cmath>

#include "chars.hpp"
#include "nivora_widget_text_editor/state.hpp"
#include "plat/base/numeric.hpp"
#include "plat/base/utf8.hpp"
#include "plat/unicode/properties.hpp"

namespace nivora_widget_text_editor::state {
namespace {

using nivora_entrada::KeyEvent;
using nivora_entrada::TeclaNombrada;
using plat::base::saturate_cast;
namespace ops = core::ops;

// Longest pause between two clicks of one run; a pause of exactly this length still continues it.
constexpr auto kRunWindow = std::chrono::milliseconds(450);

// Refuses the control characters, DEL and the 0x80 to 0x9F block included, so a tab or a line
// break cannot enter as typed text.
bool printable(char32_t c) noexcept { return c >= 0x20 && !(c >= 0x7F && c <= 0x9F); }

// No character, as at either end of the text, counts as not alphanumeric.
bool alphanumeric(std::optional<char32_t> c) { return c && plat::unicode::is_alphanumeric(*c); }

bool is_quote(char32_t c) noexcept { return c == U'"' || c == U'\'' || c == U'`'; }

// Quotes are absent because each closes itself; `type_text` pairs them under a stricter condition.
std::optional<char32_t> closing_of(char32_t c) noexcept {
  switch (c) {
    case U'(': return U')';
    case U'[': return U']';
    case U'{': return U'}';
    default: return std::nullopt;
  }
}

bool is_closing(char32_t c) noexcept { return c == U')' || c == U']' || c == U'}'; }

}  // namespace

// The clipboard object lives for this call only. A cut made through here still deletes the
// selection.
DispatchResult EditorState::apply_key(const KeyEvent& event) {
  core::clipboard::NullClipboard none;
  return apply_key_with_clipboard(event, none);
}

// Sends a press to one of the handlers by kind: Escape, named key, shortcut or typed text. A
// `Changed` result raises `revision` here, and the highlight cache compares that number, so an
// edit reported as anything else would leave old highlights in use.
DispatchResult EditorState::apply_key_with_clipboard(const KeyEvent& event, core::clipboard::Clipboard& clipboard) {
  if (event.released) return DispatchResult::NotHandled;
  const std::size_t line_before = cursor.caret.line;
  DispatchResult result = DispatchResult::NotHandled;
  const bool command = event.modifiers.ctrl || event.modifiers.meta;
  // Escape only drops the extra cursors. With none to drop it stays unhandled, so the caller can
  // give it another use.
  if (event.key == TeclaNombrada::Escape) {
    if (extra_cursors.empty()) return DispatchResult::NotHandled;
    extra_cursors.clear();
    result = DispatchResult::Handled;
  } else if (const auto named = event.key.nombrada()) {
    result = dispatch_named(event, *named);
  } else if (command) {
    result = dispatch_shortcut(event, *event.key.caracter(), clipboard);
  } else {
    result = type_text(event);
  }
  if (result == DispatchResult::NotHandled) return result;
  if (result == DispatchResult::Changed) ++revision;
  // Passes on the direction of the caret's movement by line: from 4 to 7 is 1, from 7 to 4 is -1,
  // the same line is 0. A selection is left alone.
  if (!guard_lines.empty() && !cursor.has_selection()) {
    const std::size_t now = cursor.caret.line;
    snap_off_guards(now > line_before ? 1 : (now < line_before ? -1 : 0));
  }
  return result;
}

// Edits go through `edit_row` and motions through `move_all`. Home, End, the page keys and the
// vertical arrows first try a motion by visual row, and fall back to one by buffer line when that
// returns false.
DispatchResult EditorState::dispatch_named(const KeyEvent& event, TeclaNombrada key) {
  const bool command = event.modifiers.ctrl || event.modifiers.meta;
  const bool alt = event.modifiers.alt;
  const bool extend = event.modifiers.shift;
  // Every motion leaves its caret off the lines closed folds hide.
  const auto move_all = [&](auto motion, bool horizontal = false) {
    // One layout serves all cursors, since a motion changes neither text nor folds. The line
    // before the motion is kept so that `salir_de_pliegue` can tell where the caret came from.
    const Disposicion layout = disposicion(EditorMetrics{});
    apply_move_all([&](const Buffer& b, Cursor& c) {
      const std::size_t before = c.caret.line;
      motion(b, c);
      salir_de_pliegue(layout, c, before, horizontal);
    });
    return DispatchResult::Handled;
  };
  switch (key) {
    case TeclaNombrada::Enter:
      // A one-line editor takes no break, and the unhandled key remains available to the caller.
      if (options.single_line) return DispatchResult::NotHandled;
      return edit_row([](Buffer& b, Cursor& c) { return std::optional(ops::insert_newline_auto_indent(b, c)); });
    case TeclaNombrada::Backspace:
      if (command) return edit_row([](Buffer& b, Cursor& c) { return ops::delete_word_backward(b, c); });
      return edit_row([](Buffer& b, Cursor& c) { return ops::delete_backward(b, c); });
    case TeclaNombrada::Delete:
      if (command) return edit_row([](Buffer& b, Cursor& c) { return ops::delete_word_forward(b, c); });
      return edit_row([](Buffer& b, Cursor& c) { return ops::delete_forward(b, c); });
    case TeclaNombrada::Tab: {
      const bool spaces = options.use_spaces;
      const std::size_t width = options.indent_width;
      if (extend) return edit_row([=](Buffer& b, Cursor& c) { return ops::dedent(b, c, spaces, width); });
      return edit_row(
          [=](Buffer& b, Cursor& c) { return std::optional(ops::indent_or_insert_tab(b, c, spaces, width)); });
    }
    case TeclaNombrada::Home:
      if (command) return move_all([&](const Buffer&, Cursor& c) { move_doc_start(c, extend); });
      if (borde_de_renglon(true, extend)) return DispatchResult::Handled;
      return move_all([&](const Buffer& b, Cursor& c) { c.move_home(b, extend); });
    case TeclaNombrada::End:
      if (command) return move_all([&](const Buffer& b, Cursor& c) { c.move_doc_end(b, extend); });
      if (borde_de_renglon(false, extend)) return DispatchResult::Handled;
      return move_all([&](const Buffer& b, Cursor& c) { c.move_end(b, extend); });
    case TeclaNombrada::PageUp: {
      const std::size_t page = options.page_lines;
      // The page size is capped before the cast, as a larger value would not fit the signed type;
      // the cap itself can still be negated.
      if (mover_renglones(-static_cast<std::int64_t>(std::min<std::size_t>(page, INT64_MAX)), extend))
        return DispatchResult::Handled;
      return move_all([&](const Buffer& b, Cursor& c) { c.move_page_up(b, extend, page); });
    }
    case TeclaNombrada::PageDown: {
      const std::size_t page = options.page_lines;
      if (mover_renglones(static_cast<std::int64_t>(std::min<std::size_t>(page, INT64_MAX)), extend))
        return DispatchResult::Handled;
      return move_all([&](const Buffer& b, Cursor& c) { c.move_page_down(b, extend, page); });
    }
    case TeclaNombrada::ArrowUp:
    case TeclaNombrada::ArrowDown: {
      const bool up = key == TeclaNombrada::ArrowUp;
      if (command && alt) {
        // The next visible line, passing over a closed fold.
        const Disposicion layout = disposicion(EditorMetrics{});
        // Going through the row gives the line actually shown there: for a caret inside a closed
        // fold, the fold's head.
        const std::size_t line = layout.linea_de_fila(layout.fila_de_linea(cursor.caret.line)).linea;
        if (up ? line == 0 : line + 1 >= line_count()) return DispatchResult::NotHandled;
        std::size_t target = up ? line - 1 : line + 1;
        if (const auto oculto = layout.pliegue_que_oculta(target)) {
          if (!up && oculto->second + 1 >= line_count()) return DispatchResult::NotHandled;
          target = up ? oculto->first - 1 : oculto->second + 1;
        }
        // Uses the preferred column rather than the current one, so crossing a short line does not
        // pull the new cursor to the left.
        add_cursor_at(target, cursor.preferred_col);
        return DispatchResult::Handled;
      }
      if (alt) {
        if (up) return edit_row([](Buffer& b, Cursor& c) { return ops::move_line_up(b, c); });
        return edit_row([](Buffer& b, Cursor& c) { return ops::move_line_down(b, c); });
      }
      if (mover_renglones(up ? -1 : 1, extend)) return DispatchResult::Handled;
      if (up) return move_all([&](const Buffer& b, Cursor& c) { c.move_up(b, extend); });
      return move_all([&](const Buffer& b, Cursor& c) { c.move_down(b, extend); });
    }
    case TeclaNombrada::ArrowLeft:
      if (command) return move_all([&](const Buffer& b, Cursor& c) { c.move_word_left(b, extend); }, true);
      return move_all([&](const Buffer& b, Cursor& c) { c.move_left(b, extend); }, true);
    case TeclaNombrada::ArrowRight:
      if (command) return move_all([&](const Buffer& b, Cursor& c) { c.move_word_right(b, extend); }, true);
      return move_all([&](const Buffer& b, Cursor& c) { c.move_right(b, extend); }, true);
    default:
      // Space, Insert, the modifiers, CapsLock, F1 to F12 and unnamed keys.
      if (command) return DispatchResult::NotHandled;
      // Keys such as Space insert whatever text the event carries; without text they stay
      // unhandled.
      return type_text(event);
  }
}

// Handles shortcuts of a single ASCII character; longer UTF-8 sequences are refused. Capitals are
// folded to lower case, so Shift and CapsLock do not change the letter matched, and redo reads
// Shift from the modifiers instead.
DispatchResult EditorState::dispatch_shortcut(const KeyEvent& event, std::string_view character,
                                              core::clipboard::Clipboard& clipboard) {
  if (character.size() != 1) return DispatchResult::NotHandled;
  char c = character[0];
  if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  const auto undo_or_redo = [&](bool redo) {
    // With nothing to undo or redo the key is unhandled, and `revision` does not rise.
    return (redo ? redo_primary() : undo_primary()) ? DispatchResult::Changed : DispatchResult::NotHandled;
  };
  switch (c) {
    case 'a':
      if (event.modifiers.alt) return DispatchResult::NotHandled;
      select_all();
      return DispatchResult::Handled;
    case 'c': {
      const auto text = selected_text();
      // Without a selection the clipboard keeps its contents.
      if (!text) return DispatchResult::NotHandled;
      clipboard.set(*text);
      return DispatchResult::Handled;
    }
    case 'x': {
      const auto text = selected_text();
      if (!text) return DispatchResult::NotHandled;
      // The copy is made before the replacement, which removes the text from the buffer.
      clipboard.set(*text);
      replace_primary_selection("");
      return DispatchResult::Changed;
    }
    case 'v': {
      auto text = clipboard.get();
      if (!text || text->empty()) return DispatchResult::NotHandled;
      replace_primary_selection(*text);  // a one-line editor's breaks become blanks there
      return DispatchResult::Changed;
    }
    case 'y': return undo_or_redo(true);
    case 'z': return undo_or_redo(event.modifiers.shift);
    case 'd':
      // A one-line editor holds one line: there is no line to put a copy on.
      if (options.single_line) return DispatchResult::NotHandled;
      return edit_row([](Buffer& b, Cursor& k) { return std::optional(ops::duplicate_line(b, k)); });
    case '/': {
      const std::string_view prefix = options.comment_prefix;
      return edit_row([prefix](Buffer& b, Cursor& k) { return ops::toggle_line_comment(b, k, prefix); });
    }
    default: return DispatchResult::NotHandled;
  }
}

// Inserts the event's text, closing a bracket or quote when that applies. The text is taken whole
// or not at all: one control character refuses all of it.
DispatchResult EditorState::type_text(const KeyEvent& event) {
  if (!event.text || event.text->empty()) return DispatchResult::NotHandled;
  const std::u32string chars = plat::base::decode_utf8_all(*event.text);
  if (!std::all_of(chars.begin(), chars.end(), printable)) return DispatchResult::NotHandled;
  // LS and PS are printable, but typed into a one-line editor they would
  // make it two lines: they are refused there, as Enter is (the other
  // breaks are control characters, refused everywhere).
  if (options.single_line && std::any_of(chars.begin(), chars.end(), detail::breaks_line)) {
    return DispatchResult::NotHandled;
  }
  const auto plainly = [&] {
    apply_edit_all_co(*event.text, extra_cursors.empty());
    return DispatchResult::Changed;
  };
  // Pairing needs a single typed character and a single caret without a selection; everything else
  // is inserted as it is.
  if (!options.auto_pairs || options.single_line || !extra_cursors.empty() || cursor.has_selection() ||
      chars.size() != 1)
    return plainly();

  const char32_t ch = chars[0];
  const std::size_t p = buffer.pos_to_offset(cursor.caret);
  const std::optional<char32_t> next = buffer.char_at(p);
  const std::optional<char32_t> prev = p > 0 ? buffer.char_at(p - 1) : std::nullopt;
  // Typing `)` in front of an existing `)` steps over it, with no edit and no new revision. This
  // comes before pairing because a quote both opens and closes: otherwise the second quote of a
  // pair would open another.
  if ((is_closing(ch) || is_quote(ch)) && next == ch) {
    cursor.move_right(buffer, false);
    return DispatchResult::Handled;
  }
  std::optional<char32_t> closing = closing_of(ch);
  // A quote after a letter or digit is taken as an apostrophe, so typing `don't` adds no second
  // one.
  if (is_quote(ch) && !alphanumeric(prev)) closing = ch;
  if (!closing) return plainly();
  // No closing character is added in front of a word: `(` typed before `name` gives `(name`, not
  // `()name`.
  if (alphanumeric(next) || next == U'_') return plainly();
  insert_pair(ch, *closing);
  return DispatchResult::Changed;
}

// Composition text lives in `preedit`, outside the buffer, so updating or cancelling it changes
// neither the text nor `revision`. Only a commit with text edits the buffer, at each cursor.
DispatchResult EditorState::apply_ime_event(const nivora_entrada::ImeEvent& event) {
  namespace ime = nivora_entrada::ime;
  if (std::holds_alternative<ime::Enabled>(event)) return DispatchResult::NotHandled;
  if (const auto* pre = std::get_if<ime::Preedit>(&event)) {
    if (!pre->text.empty()) {
      preedit = Preedit{pre->text, pre->cursor};
      return DispatchResult::Handled;
    }
    // An empty preedit ends the composition; it counts as handled only if there was one to remove.
    if (!preedit) return DispatchResult::NotHandled;
    preedit.reset();
    return DispatchResult::Handled;
  }
  if (std::holds_alternative<ime::Disabled>(event)) {
    if (!preedit) return DispatchResult::NotHandled;
    preedit.reset();
    return DispatchResult::Handled;
  }
  // Commit is the one alternative left after the tests above; `std::get` would throw for a further
  // one added to the variant.
  const auto& commit = std::get<ime::Commit>(event);
  const bool had_preedit = preedit.has_value();
  preedit.reset();
  if (commit.text.empty()) return had_preedit ? DispatchResult::Handled : DispatchResult::NotHandled;
  // Inserted as given, but a one-line editor holds one line, as a paste keeps it.
  const std::string text = detail::as_put_in(options.single_line, commit.text);
  if (!edit_each_cursor([&](Buffer& b, Cursor& c) { return std::optional(ops::replace_selection(b, c, text)); },
                        false))
    return DispatchResult::NotHandled;
  // This path does not pass through `apply_key_with_clipboard`, so it raises the revision itself.
  ++revision;
  return DispatchResult::Changed;
}

// Successive clicks on nearly the same spot place the caret, select the word, then select the
// paragraph; a fourth starts over at 1, since 3 % 3 + 1 = 1.
void EditorState::register_click_at(std::size_t line, std::size_t column, Instant at) {
  bool continues = false;
  if (last_click) {
    // A time earlier than the last click counts as no pause, which keeps the duration from being
    // negative.
    const auto elapsed = at > last_click->at ? at - last_click->at : Instant::duration::zero();
    // The larger column comes first because the values are unsigned. The comparison is with the
    // previous click, not the first of the run, so clicks at columns 4, 5 and 6 still form one
    // run.
    const std::size_t gap = column > last_click->column ? column - last_click->column : last_click->column - column;
    continues = elapsed <= kRunWindow && line == last_click->line && gap <= 1;
  }
  click_count = continues ? static_cast<std::uint8_t>(click_count % 3 + 1) : 1;
  last_click = LastClick{at, line, column};
  // Ends the current drag, so the next `pointer_drag` starts a new one even if pressed at the very
  // same point.
  drag.active = false;
  switch (click_count) {
    case 2: select_word_at(line, column); break;
    case 3: select_paragraph_at(line, column); break;
    default: set_caret_at(line, column); break;
  }
  rescatar_caret();
}

void EditorState::register_click(std::size_t line, std::size_t column) {
  register_click_at(line, column, std::chrono::steady_clock::now());
}

void EditorState::click_en_at(const Viewport& view, float x, float y, Instant at) {
  // The wrap is prepared for this view's width before the point is converted, since the row under
  // the point depends on it.
  preparar_ajuste(view.ancho, view.metricas);
  const Position p = pos_en(view, x, y);
  register_click_at(p.line, p.column, at);
}

void EditorState::click_en(const Viewport& view, float x, float y) {
  click_en_at(view, x, y, std::chrono::steady_clock::now());
}

// Only moves the end of the selection; the press that starts the drag must have placed the caret
// already.
void EditorState::arrastrar_a(const Viewport& view, float x, float y) {
  preparar_ajuste(view.ancho, view.metricas);
  const Position p = pos_en(view, x, y);
  extend_selection_to(p.line, p.column);
}

// `x`, `y` are the press point, repeated on each call, while `dx`, `dy` are the movement since the
// previous call and add up in `drag`. After a press at x = 50, steps of 5 and 3 put the pointer at
// 58.
void EditorState::pointer_drag(const EditorMetrics& metrics, float x, float y, float dx, float dy) {
  const std::size_t first = desplazamiento.fila;
  // Rows below closed folds show later lines: the line of a row comes from
  // the layout then, so that the caret never lands on a hidden line.
  const std::optional<Disposicion> layout = plegados.empty() ? std::nullopt : std::optional(disposicion(metrics));
  const auto line_at = [&](float py) {
    // With rows of 20 px, y = 47 gives (47 - 7) / 20 = 2 rows below the first. The addition
    // saturates instead of wrapping around.
    const std::size_t row = plat::base::saturating_add(
        first, saturate_cast<std::size_t>(std::floor(std::fmax(0.0F, py - viewport::kInsetTop) / metrics.line_height)));
    return layout ? layout->linea_de_fila(row).linea : row;
  };
  // Rounding halves up.
  const auto column_at = [&](float px) {
    return saturate_cast<std::size_t>(std::floor(std::fmax(0.0F, px - viewport::kInsetLeft) / metrics.char_width + 0.5F));
  };
  // The press point identifies the drag, so it is compared bit for bit and must be passed
  // unchanged on each call.
  const bool same_press = drag.active && plat::base::same_bits(drag.press_x, x) && plat::base::same_bits(drag.press_y, y);
  if (!same_press) {
    // A new press puts the caret down and moves it off guard lines before any extension, so the
    // selection starts from a permitted line.
    cursor.set_caret(buffer, line_at(y), column_at(x));
    snap_cursor_off_guards(cursor, 0);
    drag = Drag{true, x, y, 0.0F, 0.0F};
  }
  drag.dx += dx;
  drag.dy += dy;
  extend_selection_to(line_at(y + drag.dy), column_at(x + drag.dx));
}

}  // namespace nivora_widget_text_editor::state
