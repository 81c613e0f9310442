/*
 * Runs a text input on top of an editor core: edits, masking, key, IME and pointer events, and the
 * scroll offset that keeps the caret inside the box. Events enter through handle, which adds the
 * current time, and handle_at sends them on to the editor. Pointer positions become columns
 * through the same prefix widths that scrolling uses. Direct edits raise editor.revision, which
 * the cached accessible text compares to notice that it is stale. Metrics shared between threads
 * sit behind a small spin lock.
 */
#include "nivora_widget_text_input/state.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

#include "nivora_widget_text_editor_core/ops.hpp"
#include "nivora_widget_text_input/measure.hpp"
#include "plat/base/utf8.hpp"
#include "prefix.hpp"

namespace nivora_widget_text_input {
namespace {

using nivora_widget_text_editor::state::DispatchResult;
using nivora_widget_text_editor::state::EditorOptions;

// The multi-line input starts from these options too and clears only single_line, so a change here
// reaches both kinds.
EditorOptions one_line() { return EditorOptions{"//", 2, 12, true, true, true}; }

// Ctrl or Meta with C or X: what would put the text on the clipboard.
bool copies_text(const nivora_entrada::KeyEvent& key) {
  if (key.released || !(key.modifiers.ctrl || key.modifiers.meta)) return false;
  const auto character = key.key.caracter();
  return character && character->size() == 1 &&
         ((*character)[0] == 'c' || (*character)[0] == 'C' || (*character)[0] == 'x' || (*character)[0] == 'X');
}

}  // namespace

// The copy is made while the lock is held, so a reader cannot see the family of one value with the
// size of another.
Metricas MetricasCell::get() const {
  lock();
  Metricas copy = value_;
  unlock();
  return copy;
}

// Comparing and writing under one lock keeps the answer exact: when two threads set the same new
// value, only the first gets true.
bool MetricasCell::set(const Metricas& value) {
  lock();
  const bool differs = !(value_ == value);
  if (differs) value_ = value;
  unlock();
  return differs;
}

// Not reentrant: a thread that locks again before unlocking spins forever, so the work between the
// two calls must stay short and must not come back to this cell.
void MetricasCell::lock() const noexcept {
  bool expected = false;
  while (!busy_.compare_exchange_weak(expected, true, std::memory_order_acquire, std::memory_order_relaxed)) {
    // A failed exchange stores the value it found, true, in expected. Without this reset the next
    // try would match a lock that is still held and appear to take it.
    expected = false;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
  }
}

TextInputState::TextInputState() : editor(one_line()) {}

TextInputState TextInputState::masked() {
  TextInputState state;
  state.mask = true;
  return state;
}

TextInputState TextInputState::multiline() {
  TextInputState state;
  EditorOptions options = one_line();
  options.single_line = false;
  state.editor = EditorState(options);
  return state;
}

void TextInputState::push_str(std::string_view s) { set_text(text() + std::string(s)); }

std::optional<char32_t> TextInputState::pop() {
  std::string all = text();
  if (all.empty()) return std::nullopt;
  // Removes one code point, not one byte: a final "é" stored as a single code point takes two
  // bytes with it, while a separate combining accent goes alone and leaves its letter.
  const plat::base::Decoded last = plat::base::decode_utf8_before(all, all.size());
  all.resize(all.size() - last.length);
  set_text(all);
  return last.code_point;
}

void TextInputState::insertar(std::string_view s) {
  // An empty string leaves the selection and the revision as they were; removing the selected text
  // is the job of borrar_seleccion.
  if (s.empty()) return;
  editor.replace_primary_selection(s);
  ++editor.revision;
}

bool TextInputState::borrar_seleccion() {
  if (!editor.selected_text()) return false;
  editor.replace_primary_selection("");
  ++editor.revision;
  return true;
}

std::string TextInputState::display_text() const {
  if (!mask) return text();
  std::string bullets;
  // One bullet for each character keeps the columns of the shown text equal to those of the
  // buffer, which caret and pointer positions rely on. Each bullet takes 3 bytes in UTF-8, hence
  // the reserve: 4 characters need 12.
  const std::size_t n = editor.buffer.len_chars();
  bullets.reserve(n * 3);
  for (std::size_t i = 0; i < n; ++i) bullets += "\u2022";
  return bullets;
}

std::shared_ptr<const std::string> TextInputState::texto_accesible() const {
  const auto& buffer = editor.buffer;
  // The two lengths back up the revision, catching an edit that changed the size without raising
  // it. A caller still holding the earlier pointer keeps its string after the cache is replaced.
  if (accesible_ && accesible_->revision == editor.revision && accesible_->bytes == buffer.len_bytes() &&
      accesible_->chars == buffer.len_chars())
    return accesible_->texto;
  // The buffer holds well-formed UTF-8 only.
  accesible_ = TextoAccesible{editor.revision, buffer.len_bytes(), buffer.len_chars(),
                              std::make_shared<const std::string>(text())};
  return accesible_->texto;
}

DispatchResult TextInputState::dispatch_key(const nivora_entrada::KeyEvent& key, Clipboard& clipboard) {
  // Refused before the editor sees the key, so a masked text is neither copied nor cut, and
  // apply_key_with_clipboard reports false.
  if (mask && copies_text(key)) return DispatchResult::NotHandled;
  return editor.apply_key_with_clipboard(key, clipboard);
}

bool TextInputState::apply_key_with_clipboard(const nivora_entrada::KeyEvent& key, Clipboard& clipboard) {
  return dispatch_key(key, clipboard) != DispatchResult::NotHandled;
}

bool TextInputState::apply_key(const nivora_entrada::KeyEvent& key) {
  nivora_widget_text_editor_core::clipboard::NullClipboard none;
  return apply_key_with_clipboard(key, none);
}

bool TextInputState::apply_ime(const nivora_entrada::ImeEvent& event) {
  return editor.apply_ime_event(event) != DispatchResult::NotHandled;
}

bool TextInputState::handle(const TextInputEvent& event, Clipboard& clipboard) {
  return handle_at(event, clipboard, std::chrono::steady_clock::now());
}

bool TextInputState::handle_at(const TextInputEvent& event, Clipboard& clipboard, Instant at) {
  if (const auto* key = std::get_if<event::Key>(&event)) return apply_key_with_clipboard(key->key, clipboard);
  if (const auto* ime = std::get_if<event::Ime>(&event)) return apply_ime(ime->ime);
  if (const auto* click = std::get_if<event::Click>(&event)) {
    dragging = false;
    drag_anchor.x = click->x;
    editor.register_click_at(0, col_at_x(click->x), at);
    return true;
  }
  if (const auto* drag = std::get_if<event::Drag>(&event)) {
    // The first drag event sets the fixed end of the selection; later ones only add dx to the
    // anchor and their own x is ignored. Starting at x = 40 with dx = 3, the selection runs from
    // the column under 40 to the one under 43, and a next dx of 5 takes it to 48.
    if (!dragging) {
      editor.cursor.set_caret(editor.buffer, 0, col_at_x(drag->x));
      drag_anchor.x = drag->x;
      dragging = true;
    }
    drag_anchor.x += drag->dx;
    editor.extend_selection_to(0, col_at_x(drag_anchor.x));
    return true;
  }
  if (std::holds_alternative<event::DragEnd>(event)) dragging = false;
  return false;  // DragEnd and RightClick
}

void TextInputState::pointer_click(float x) { pointer_click_at(x, std::chrono::steady_clock::now()); }

void TextInputState::pointer_click_at(float x, Instant at) {
  // The measured text starts at column tramo.desde of the line, so the column found in it is
  // shifted by that much: 4 characters into a part that starts at 100 is column 104.
  const Tramo tramo = tramo_visible(true);
  editor.register_click_at(0, tramo.desde + col_from_x_pad_m(tramo.texto, x, 11.0F, Metricas{}), at);
}

void TextInputState::pointer_drag(float x) {
  const Tramo tramo = tramo_visible(true);
  editor.extend_selection_to(0, tramo.desde + col_from_x_pad_m(tramo.texto, x, 11.0F, Metricas{}));
}

std::size_t TextInputState::col_at_x(float x) const {
  const Partes partes = partes_visibles();
  if (partes.por_mapa) return columna_por_mapa(x);
  const Tramo& tramo = partes.logico;
  const std::size_t chars = detail::char_count(tramo.texto);
  const std::size_t n = editor.buffer.len_chars();
  if (mask || (tramo.desde == 0 && chars == n)) {
    return tramo.desde + col_from_x_pad_m(tramo.texto, x + partes.scroll, 11.0F, Metricas{});
  }
  // The search the whole text's would make, which probes the same prefixes
  // (the width of a prefix need not grow with it: letters that join change
  // form at its end), those of the part measured from its start: the part
  // holds everything the box shows and more on each side.
  const std::size_t desde = tramo.desde;
  // Infinite widths steer the search into the part without measuring anything outside it. For a
  // part covering columns 100 to 150, a probe at 60 counts as too far left and one at 180 as too
  // far right. A position beyond the part's measured width lands on its last column, 150.
  return detail::column_by_width<float>(n, std::fmax(x + partes.scroll - 11.0F, 0.0F), [&](std::size_t i) {
    if (i < desde) return -std::numeric_limits<float>::infinity();
    if (i > desde + chars) return std::numeric_limits<float>::infinity();
    return prefix_width_m(tramo.texto, i - desde, Metricas{});
  });
}

float TextInputState::scroll_x(std::string_view shown) const { return scroll_en(shown, editor.cursor.caret.column); }

float TextInputState::scroll_en(std::string_view texto, std::size_t caret) const {
  const float bw = *box_width;
  if (!(bw > 1.0F)) return 0.0F;
  const float avail = bw - 22.0F;
  const float total = prefix_width(texto, texto.size());  // every character
  // Written as negations so that a NaN width also gives no scroll. Past this line total exceeds
  // avail, which std::clamp needs for its bounds to be in order.
  if (!(avail > 1.0F) || !(total > avail)) return 0.0F;
  const std::size_t chars = detail::char_count(texto);
  const float caret_x = prefix_width(texto, std::min(caret, chars));
  // Keeps the caret 8 px inside the right edge where the text allows: with avail = 200, total =
  // 500 and the caret at 300 the scroll is 108. At the end of the text 308 is cut to 300, so no
  // empty space opens after the last character.
  return std::clamp(caret_x - avail + 8.0F, 0.0F, total - avail);
}

// Either condition is enough, so losing focus brings the target back to 0 only when the text is
// empty.
float float_target(bool focused, const TextInputState& state) { return focused || !state.is_empty() ? 1.0F : 0.0F; }

}  // namespace nivora_widget_text_input
