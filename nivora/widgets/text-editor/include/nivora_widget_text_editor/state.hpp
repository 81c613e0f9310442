// The model of one text editor: the text, a primary cursor and any number of
// extra cursors, the undo history, the options, and what views and input
// handlers share (guard lines, diagnostics, closed folds, soft wrap, scroll,
// click and drag tracking, the input method's composition, the revision, the
// syntax-tree edits not yet handed to the highlighter and its cache).
//
// A plain value with one owner, used on the UI thread; every operation
// clamps positions to the text and none fails. Positions are (line, column)
// pairs counting characters.
//
// Every change of the text goes through this type and is recorded for the
// syntax tree: one `InputEdit` per change in `pending_edits`, or, when a
// change cannot be described that way (the whole text replaced, or more
// changes than `kMaxPendingEdits` waiting), `tree_stale` is set and the
// highlighter must parse afresh. Each state has its own `editor_id` for the
// syntax-tree cache; a copy gets a new one (its text goes its own way), a
// move keeps it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nivora_widget_text_editor/viewport.hpp"
#include "nivora_entrada/ime_event.hpp"
#include "nivora_entrada/key_event.hpp"
#include "nivora_widget_text_editor/geometria.hpp"
#include "nivora_widget_text_editor/input_edit.hpp"
#include "nivora_widget_text_editor_core/buffer.hpp"
#include "nivora_widget_text_editor_core/clipboard.hpp"
#include "nivora_widget_text_editor_core/cursor.hpp"
#include "nivora_widget_text_editor_core/delta.hpp"
#include "nivora_widget_text_editor_core/find.hpp"
#include "nivora_widget_text_editor_core/highlight/language.hpp"
#include "nivora_widget_text_editor_core/highlight/span.hpp"
#include "nivora_widget_text_editor_core/ops.hpp"
#include "nivora_widget_text_editor_core/plegado.hpp"
#include "nivora_widget_text_editor_core/undo.hpp"

namespace nivora_widget_text_editor::state {

namespace core = nivora_widget_text_editor_core;
using core::buffer::Buffer;
using core::buffer::Position;
using core::cursor::Cursor;
using core::ops::EditDelta;
using input_edit::InputEdit;
using geometria::Disposicion;
using geometria::EditorMetrics;
using viewport::Viewport;

// What a key or input-method handler did with an event.
enum class DispatchResult : std::uint8_t {
  Changed = 0,     // the text changed; the revision rose by 1
  Handled = 1,     // consumed without changing the text
  NotHandled = 2,  // nothing changed; the caller may use the event otherwise
};

struct EditorOptions {
  std::string_view comment_prefix = "//";  // static text
  std::size_t indent_width = 2;
  std::size_t page_lines = 12;
  bool use_spaces = true;
  bool single_line = false;  // one line: Enter and Ctrl+D refused, breaks put in by any edit become spaces, no pairs
  bool auto_pairs = true;
  friend bool operator==(const EditorOptions&, const EditorOptions&) = default;
};

// The input method's composition; `text` is never empty while stored.
struct Preedit {
  std::string text;
  std::optional<std::pair<std::size_t, std::size_t>> cursor_range;  // bytes into text
  friend bool operator==(const Preedit&, const Preedit&) = default;
};

// A diagnostic shown by views over the range [start, end).
struct Diagnostic {
  Position start;
  Position end;
  std::uint8_t severity = 0;  // 0 error, 1 warning, 2 information, 3 hint
  std::string message;
  friend bool operator==(const Diagnostic&, const Diagnostic&) = default;
};

struct HighlightCache {
  std::optional<core::highlight::LineSpans> spans;  // one list per line
  std::uint64_t revision = 0;
  core::highlight::Language language;
};

using Instant = std::chrono::steady_clock::time_point;

struct LastClick {
  Instant at;
  std::size_t line = 0;
  std::size_t column = 0;
};

struct Drag {
  bool active = false;
  float press_x = 0.0F;
  float press_y = 0.0F;
  float dx = 0.0F;  // movement accumulated since the press
  float dy = 0.0F;
};

// What a soft-wrap map was built for.
struct ClaveAjuste {
  std::size_t columnas = 0;
  std::uint64_t revision = 0;
  std::size_t lineas = 0;
  friend bool operator==(const ClaveAjuste&, const ClaveAjuste&) = default;
};

// An edit counted in lines, as closed folds and the soft-wrap map follow it:
// it starts on line `linea` (at its first column or not), removes
// `quitadas` line breaks and puts `puestas` in their place;
// `quitadas_enteras` when the removed text ends with a break.
struct CambioDeLineas {
  std::size_t linea = 0;
  bool desde_inicio = false;
  std::size_t quitadas = 0;
  bool quitadas_enteras = false;
  std::size_t puestas = 0;
};

// An editor's identity for the syntax-tree cache: unique per process; a copy
// draws a new one, a move hands it over (and renews the source's).
class EditorId {
 public:
  EditorId() noexcept : value_(next()) {}
  EditorId(const EditorId&) noexcept : value_(next()) {}
  EditorId& operator=(const EditorId& other) noexcept {
    if (this != &other) value_ = next();
    return *this;
  }
  EditorId(EditorId&& other) noexcept : value_(other.value_) { other.value_ = next(); }
  EditorId& operator=(EditorId&& other) noexcept {
    if (this != &other) {
      value_ = other.value_;
      other.value_ = next();
    }
    return *this;
  }
  ~EditorId() = default;
  [[nodiscard]] std::uint64_t value() const noexcept { return value_; }

 private:
  static std::uint64_t next() noexcept;
  std::uint64_t value_;
};

class EditorState {
 public:
  // Past this many waiting tree edits the list is dropped and the tree is
  // parsed afresh: an editor that is never highlighted would grow it forever.
  static constexpr std::size_t kMaxPendingEdits = 1024;

  EditorState();  // the options of `new`
  explicit EditorState(EditorOptions options);
  [[nodiscard]] static EditorState with_options(EditorOptions options) { return EditorState(options); }

  // --- text
  // Replaces the whole text (each line break a space in a one-line editor):
  // guard lines and the history emptied, the primary caret at the end without
  // selection, the revision raised, the syntax trees of the parsed languages
  // dropped.
  void set_text(std::string_view text);
  [[nodiscard]] std::string text() const { return buffer.text(); }
  [[nodiscard]] bool is_empty() const noexcept { return buffer.is_empty(); }
  [[nodiscard]] std::size_t line_count() const noexcept { return buffer.len_lines(); }
  // That line with its break, or none past the last line.
  [[nodiscard]] std::optional<std::string> linea_o_nada(std::size_t line) const;

  // --- primary cursor and selection
  void select_all();
  void set_caret_at(std::size_t line, std::size_t column);
  void extend_selection_to(std::size_t line, std::size_t column);
  [[nodiscard]] bool has_selection() const noexcept { return cursor.has_selection(); }
  // None when there is no selection or its range is empty.
  [[nodiscard]] std::optional<std::string> selected_text() const;
  void select_word_at(std::size_t line, std::size_t column);
  void select_paragraph_at(std::size_t line, std::size_t column);
  // Removes extra cursors whose caret repeats the primary or an earlier one.
  void dedupe_cursors();

  // --- guard lines and diagnostics
  void set_guard_lines(std::vector<std::size_t> lines);
  [[nodiscard]] bool is_guard_line(std::size_t line) const;
  // The guard snap of every cursor, primary first.
  void snap_off_guards(std::int32_t direction);
  // The guard snap of one cursor (nothing without guard lines).
  void snap_cursor_off_guards(Cursor& target, std::int32_t direction) const;
  void set_diagnostics(std::vector<Diagnostic> list) { diagnostics = std::move(list); }

  // --- replace commands and recorded edits
  [[nodiscard]] std::size_t reemplazar_todo(const core::find::FindQuery& query, std::string_view replacement);
  [[nodiscard]] bool reemplazar_siguiente(const core::find::FindQuery& query, std::string_view replacement);
  // Records an edit already applied to the buffer: tree edit, undo entry
  // (never merged), revision.
  void registrar_edicion(EditDelta delta);

  // --- multi-cursor editing
  void add_cursor_at(std::size_t line, std::size_t column);
  // The primary cursor, then the extra cursors in list order.
  [[nodiscard]] std::vector<Cursor> all_cursors() const;
  // Runs `op` at every cursor, highest caret first; each change becomes one
  // tree edit, and all of them one undo step (never merged). Afterwards every
  // cursor sits at the (line, column) of its character index, a cursor whose
  // text an edit removed at that edit's end. True when the text changed.
  using EditOp = std::function<std::optional<EditDelta>(Buffer&, Cursor&)>;
  bool apply_edit_all(const EditOp& op) { return edit_each_cursor(op, false); }
  // Inserts `text` at every cursor (replacing selections); with one cursor the
  // undo entry merges with the previous typed run when `merge` is set.
  void apply_edit_all_co(std::string_view text, bool merge);
  // Runs `motion` on the primary cursor, then every extra cursor, then merges.
  template <class Motion>
  void apply_move_all(Motion&& motion) {
    motion(buffer, cursor);
    for (Cursor& extra : extra_cursors) motion(buffer, extra);
    dedupe_cursors();
  }
  // Start of the document for one cursor.
  static void move_doc_start(Cursor& target, bool extend);

  // --- single-cursor changes of the primary cursor, each recorded for the
  // tree; the extra cursors follow them by their character indices
  // Undo / redo into the primary cursor; false when the history is empty.
  bool undo_primary();
  bool redo_primary();
  // Replaces the primary selection (or inserts at the caret); pushed unmerged.
  // A one-line editor holds one line: each line break becomes a blank.
  void replace_primary_selection(std::string_view text);
  // Inserts `open` and `close` at the primary caret, the caret between them.
  void insert_pair(char32_t open, char32_t close);

  // --- key, input-method and pointer input
  // Ctrl or Meta is the command modifier; Shift extends every motion. Copy,
  // cut, paste, undo and redo act on the primary cursor only.
  DispatchResult apply_key_with_clipboard(const nivora_entrada::KeyEvent& event, core::clipboard::Clipboard& clipboard);
  // With a clipboard that holds nothing.
  DispatchResult apply_key(const nivora_entrada::KeyEvent& event);
  DispatchResult apply_ime_event(const nivora_entrada::ImeEvent& event);
  // A click with multi-click counting: 450 ms and one column of slack.
  void register_click_at(std::size_t line, std::size_t column, Instant at);
  void register_click(std::size_t line, std::size_t column);
  void click_en_at(const Viewport& view, float x, float y, Instant at);
  void click_en(const Viewport& view, float x, float y);
  // Extends the primary selection to the position under a view point.
  void arrastrar_a(const Viewport& view, float x, float y);
  // Line-based drag from a press point by the movement since the last call.
  void pointer_drag(const EditorMetrics& metrics, float x, float y, float dx, float dy);

  // --- soft wrap and row layout
  void set_ajuste(bool on);
  bool alternar_ajuste();
  // Wrapping is active when it is switched on and a map exists.
  [[nodiscard]] bool ajuste_activo() const noexcept { return ajuste && mapa_ajuste != nullptr; }
  // Rebuilds the soft-wrap map when the width, the text or the lines changed.
  void preparar_ajuste(float ancho, const EditorMetrics& metrics);
  [[nodiscard]] Disposicion disposicion(const EditorMetrics& metrics) const;
  // Every cursor to its visual row's start or end; false when not wrapping.
  bool borde_de_renglon(bool to_start, bool extend);
  // Every cursor by `rows` visual rows; false when not wrapping.
  bool mover_renglones(std::int64_t rows, bool extend);

  // --- viewport and scrolling
  [[nodiscard]] Position pos_en(const Viewport& view, float x, float y) const;
  void desplazar_px(const Viewport& view, float dy);
  void asegurar_caret_visible(const Viewport& view);
  // Line-based: ignore folds and wrapping.
  void scroll_by(std::int32_t lines);
  void ensure_caret_visible(std::size_t visible_lines);

  // --- folding
  // A closed fold keeps the lines it hid when it was closed: edits above it
  // move it, an edit that removes its header line or reaches into its hidden
  // lines opens it. So the layout reads each fold's range without walking
  // the text.
  bool alternar_pliegue(std::size_t line);
  void plegar_todo();
  [[nodiscard]] bool esta_plegado(std::size_t line) const;
  // Hidden line ranges (header + 1, end) of the closed folds.
  [[nodiscard]] std::vector<std::pair<std::size_t, std::size_t>> tramos_plegados() const;
  [[nodiscard]] std::vector<core::plegado::Pliegue> plegables() const;
  [[nodiscard]] bool hay_plegable_en(std::size_t line) const;
  [[nodiscard]] std::optional<core::plegado::Pliegue> plegable_en_linea(std::size_t line) const;
  // The innermost `count` headers of the blocks around `line`, outermost first.
  [[nodiscard]] std::vector<std::size_t> lineas_pegajosas(std::size_t line, std::size_t count) const;
  void revelar(std::size_t line);
  void revelar_caret() { revelar(cursor.caret.line); }
  // Moves the primary caret out of a closed fold onto its header.
  void rescatar_caret();
  // Moves a caret that a motion left on a hidden line out of its fold: onto
  // the header when it came from below, else onto the line after the fold
  // (the header's end when the fold reaches the last line). A vertical motion
  // keeps the preferred column; a horizontal one lands on the header's end or
  // the next line's start.
  void salir_de_pliegue(const Disposicion& layout, Cursor& target, std::size_t line_before, bool horizontal) const;

  // --- syntax-tree records
  // Records one tree edit, or drops the list and marks the tree stale when it
  // is full.
  void push_pending_edit(const InputEdit& edit);
  // Hands the waiting edits to the highlighter and empties the list; a set
  // `tree_stale` is returned in the same step and cleared.
  struct PendingTreeWork {
    std::vector<InputEdit> edits;
    bool reparse = false;  // drop the cached tree, parse afresh
    std::uint64_t since = 0;  // the revision the first edit applies to
  };
  [[nodiscard]] PendingTreeWork take_pending_edits();

  // --- highlighting
  // One span list per line of the text in `language`, from the highlight
  // cache when it holds this revision in this language; otherwise the waiting
  // tree edits go to the syntax-tree cache, the whole text is highlighted and
  // the result cached. Plain text gives an empty list and leaves the cache.
  // The result shares its lines with the cache (both are immutable).
  [[nodiscard]] core::highlight::LineSpans highlighted_spans(core::highlight::Language language);

  [[nodiscard]] std::uint64_t editor_id() const noexcept { return editor_id_.value(); }

  // --- fields
  Cursor cursor;
  std::vector<Cursor> extra_cursors;
  Buffer buffer;
  core::undo::UndoStack undo;
  EditorOptions options;
  std::optional<Preedit> preedit;
  std::vector<Diagnostic> diagnostics;
  std::vector<std::size_t> guard_lines;  // sorted, no duplicates
  std::vector<std::size_t> plegados;     // closed fold headers, sorted
  std::optional<LastClick> last_click;
  std::uint8_t click_count = 0;  // 1 to 3; 0 before the first click
  Drag drag;
  viewport::Desplazamiento desplazamiento;
  bool ajuste = false;
  std::shared_ptr<const geometria::MapaAjuste> mapa_ajuste;
  std::optional<ClaveAjuste> clave_ajuste;
  std::uint64_t revision = 0;
  std::vector<InputEdit> pending_edits;
  std::uint64_t pending_since = 0;  // the revision the first of pending_edits applies to
  bool tree_stale = false;  // pending_edits cannot bring the cached tree in step
  HighlightCache highlight_cache;

 private:
  bool edit_each_cursor(const EditOp& op, bool merge);
  // Every change of the text comes here, with the buffer as the change left
  // it: the tree edit, the closed folds and the soft-wrap map follow it.
  void anotar_cambio(std::size_t start, std::string_view removed, std::string_view inserted);
  [[nodiscard]] CambioDeLineas cambio_en(std::size_t start, std::string_view removed, std::string_view inserted) const;
  void seguir_pliegues(const CambioDeLineas& cambio);
  void seguir_ajuste(const CambioDeLineas& cambio);
  // The range of the closed fold at header `h`, from the ranges kept since it
  // was closed (a header set directly is looked up once and kept).
  [[nodiscard]] std::optional<core::plegado::Pliegue> alcance_de(std::size_t h) const;
  // The fold at header `h` read from the text, remembered in `leido_`.
  [[nodiscard]] std::optional<core::plegado::Pliegue> leer_pliegue(std::size_t h) const;
  DispatchResult dispatch_named(const nivora_entrada::KeyEvent& event, nivora_entrada::TeclaNombrada key);
  DispatchResult dispatch_shortcut(const nivora_entrada::KeyEvent& event, std::string_view character,
                                   core::clipboard::Clipboard& clipboard);
  DispatchResult type_text(const nivora_entrada::KeyEvent& event);
  DispatchResult edit_row(const EditOp& op) {
    return apply_edit_all(op) ? DispatchResult::Changed : DispatchResult::NotHandled;
  }
  // Drops the cached trees of the parsed languages and the waiting edits.
  void drop_syntax_trees();
  EditorId editor_id_;
  // The ranges of the closed folds by header, sorted; see `alcance_de`.
  mutable std::vector<core::plegado::Pliegue> alcances_;
  // The fold read from the text last, while no edit has come since: what
  // `plegable_desde` gives for its header now.
  mutable std::optional<core::plegado::Pliegue> leido_;
  // The soft-wrap map of every line (`mapa_ajuste` is this map when some
  // line wraps), and the lines changed since it was built: its lines
  // [desde, hasta_mapa) are now the text's [desde, hasta_texto). Absent after
  // a whole new text, which rebuilds it all.
  struct LineasCambiadas {
    std::size_t desde = 0;
    std::size_t hasta_mapa = 0;
    std::size_t hasta_texto = 0;
  };
  std::shared_ptr<const geometria::MapaAjuste> mapa_entero_;
  std::optional<LineasCambiadas> cambiadas_;
};

}  // namespace nivora_widget_text_editor::state
