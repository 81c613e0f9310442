// The model of the toolkit's text input: an editor configured for one line,
// plus what the input's view needs between frames (the width of the box as
// last painted, the drag anchor, the mask switch) and its text metrics.
//
// The application owns one state per input, feeds it the `TextInputEvent`s
// its view and key routing produce, and reads the text back. The shared cells
// (`box_width`, `scroll_y`, `metricas`, `actividad`) are reference-counted:
// copies of a state, and the view's painter, share them. UI thread only; the
// metrics cell is guarded by a spin lock.
//
// A masked input never hands its text to the clipboard: its key handling
// answers "not handled" to Ctrl or Meta with C or X.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "nivora_entrada/ime_event.hpp"
#include "nivora_entrada/key_event.hpp"
#include "nivora_widget_text_editor/state.hpp"
#include "nivora_widget_text_editor_core/clipboard.hpp"
#include "nivora_widget_text_input/mapa.hpp"
#include "nivora_widget_text_input/metricas.hpp"

namespace nivora_widget_text_input {

using nivora_widget_text_editor::state::EditorState;
using nivora_widget_text_editor::state::Instant;
using nivora_widget_text_editor_core::clipboard::Clipboard;

namespace event {
struct Key {
  nivora_entrada::KeyEvent key;
};
struct Ime {
  nivora_entrada::ImeEvent ime;
};
// Positions are relative to the input's box. The single-line input reads
// only the horizontal components; the multi-line area reads both.
struct Click {
  float x = 0;  // from the left edge of the input's box
  float y = 0;  // from its top edge
};
struct Drag {
  float x = 0;   // the press position
  float dx = 0;  // movement since the previous drag event
  float y = 0;
  float dy = 0;
};
struct DragEnd {};
struct RightClick {
  float x = 0;  // window point
  float y = 0;
};
}  // namespace event

using TextInputEvent = std::variant<event::Key, event::Ime, event::Click, event::Drag, event::DragEnd, event::RightClick>;

// The metrics cell: a value behind a spin lock.
class MetricasCell {
 public:
  explicit MetricasCell(Metricas value) : value_(std::move(value)) {}
  [[nodiscard]] Metricas get() const;
  // Replaces the value when a field differs; false when it was equal.
  bool set(const Metricas& value);

 private:
  void lock() const noexcept;
  void unlock() const noexcept { busy_.store(false, std::memory_order_release); }
  mutable std::atomic<bool> busy_{false};
  Metricas value_;
};

struct Point {
  float x = 0;
  float y = 0;
};

class TextInputState {
 public:
  TextInputState();  // one line, pairs on, default metrics, unmasked
  [[nodiscard]] static TextInputState masked();
  [[nodiscard]] static TextInputState multiline();

  // --- text
  [[nodiscard]] std::string text() const { return editor.text(); }
  [[nodiscard]] bool is_empty() const noexcept { return editor.is_empty(); }
  void set_text(std::string_view text) { editor.set_text(text); }
  void clear() { set_text(""); }
  void push_str(std::string_view s);
  // Removes and returns the last character; none for an empty text.
  std::optional<char32_t> pop();
  // Replaces the selection (or inserts at the caret) as one undoable edit.
  void insertar(std::string_view s);
  // Deletes a non-empty selection as one undoable edit; false without one.
  bool borrar_seleccion();
  void select_all() { editor.select_all(); }
  // The text, or one "•" per character when masked.
  [[nodiscard]] std::string display_text() const;
  // The text as the accessibility tree reads it, made once for each
  // revision of it.
  [[nodiscard]] std::shared_ptr<const std::string> texto_accesible() const;

  // --- events
  // True when the event changed the text, the caret or the selection.
  bool handle(const TextInputEvent& event, Clipboard& clipboard);
  bool handle_at(const TextInputEvent& event, Clipboard& clipboard, Instant at);
  bool apply_key(const nivora_entrada::KeyEvent& key);
  bool apply_key_with_clipboard(const nivora_entrada::KeyEvent& key, Clipboard& clipboard);
  bool apply_ime(const nivora_entrada::ImeEvent& event);
  // The editor's result for a key, with copy and cut refused when masked.
  nivora_widget_text_editor::state::DispatchResult dispatch_key(const nivora_entrada::KeyEvent& key,
                                                                Clipboard& clipboard);
  void pointer_click(float x);
  void pointer_click_at(float x, Instant at);
  void pointer_drag(float x);

  // --- geometry
  // The part of the shown text a frame lays out and measures, from character
  // `desde` on. A long text is not measured whole: the part holds the caret
  // and, on each side of it, all that the box can show and more, by
  // measured width, with ends that change nothing of what shows (see
  // tramo.cpp), so that what the box shows, the scroll and the columns found
  // within it are those of the whole text. Short texts are shown whole.
  struct Tramo {
    std::size_t desde = 0;
    std::string texto;
  };
  // Around the caret; from the text's start when the input does not scroll
  // (no width yet, a box too narrow) or `desde_el_inicio` is set, and then
  // at least as wide as any screen.
  [[nodiscard]] Tramo tramo_visible(bool desde_el_inicio = false) const;
  // What one frame shows and where. The caret, the selection and clicks are
  // measured in `logico` (the part `tramo_visible` gives), which the whole
  // text's scroll moves `scroll` px left; the box draws the glyphs of
  // `glifos`, its layout moved `desplazamiento` px left (right when
  // negative). In a line that runs left to right both are one part; in one
  // that runs right to left the box shows the glyphs on the far side of the
  // line from the caret, as a layout of the whole text places them.
  struct Partes {
    Tramo logico;
    float scroll = 0;
    Tramo glifos;
    float desplazamiento = 0;
    bool por_mapa = false;  // found from the whole line's map (see tramo.cpp)
    // The levels `glifos` is laid out with, those the whole line gave its
    // characters; none when it is laid out by its own.
    nivora_text::GivenBidiLevels niveles;
  };
  [[nodiscard]] Partes partes_visibles(bool desde_el_inicio = false) const;
  // The column of the shown text under x of the box.
  [[nodiscard]] std::size_t col_at_x(float x) const;
  // Horizontal scroll that keeps the caret visible in the box.
  [[nodiscard]] float scroll_x(std::string_view shown) const;
  // The same for a part of the shown text holding `caret` characters before
  // the caret.
  [[nodiscard]] float scroll_en(std::string_view texto, std::size_t caret) const;
  [[nodiscard]] Metricas metricas() const { return metricas_->get(); }
  void set_metricas(const Metricas& value) { metricas_->set(value); }
  void aplicar_metricas(const Metricas& value) { set_metricas(value); }
  [[nodiscard]] std::uint64_t actividad_ms() const { return *actividad; }
  void marcar_actividad(std::uint64_t ms) { *actividad = ms; }

  EditorState editor;
  std::optional<float> goal_x;
  std::shared_ptr<float> box_width = std::make_shared<float>(0.0F);
  std::shared_ptr<float> scroll_y = std::make_shared<float>(0.0F);
  std::shared_ptr<std::uint64_t> actividad = std::make_shared<std::uint64_t>(0);
  Point drag_anchor;
  bool dragging = false;
  bool mask = false;

 private:
  // What the bidirectional algorithm makes of the whole text, as far as
  // `tramo_visible` asks: whether its line runs left to right, whether it
  // holds any right-to-left character or explicit control, and, when it
  // holds an explicit embedding, override or isolate, the characters where
  // it goes from lying at level 0 to not, or back; the line's map (mapa.hpp)
  // once a frame needs it. Found once for each revision of the text.
  struct Cortes {
    std::uint64_t revision = 0;
    std::size_t bytes = 0;
    std::size_t chars = 0;
    bool a_la_izquierda = true;
    bool bidireccional = false;
    std::vector<detail::Borde> bordes;
    // `bordes` came from what is open, not from the levels: an edit that
    // puts in and takes out no control moves them.
    bool bordes_de_pilas = false;
    // The levels, when finding `bordes` took them, until the map takes them.
    mutable std::optional<detail::Niveles> resueltos;
    mutable std::optional<detail::Mapa> mapa;
  };
  [[nodiscard]] const Cortes& cortes() const;
  [[nodiscard]] const detail::Mapa& mapa() const;
  // Whether a frame shows the line by its map.
  [[nodiscard]] bool usa_mapa(bool desde_el_inicio) const;
  // The part around the caret with ends at cuts the bidirectional algorithm
  // does not look across; none when a bidirectional line has none near.
  [[nodiscard]] std::optional<Tramo> tramo_por_cortes(bool desde_el_inicio) const;
  [[nodiscard]] Partes partes_por_mapa(bool desde_el_inicio) const;
  // The column under x of the box, found by the map's widths.
  [[nodiscard]] std::size_t columna_por_mapa(float x) const;

  std::shared_ptr<MetricasCell> metricas_ = std::make_shared<MetricasCell>(Metricas{});
  mutable std::optional<Cortes> cortes_;
  struct TextoAccesible {
    std::uint64_t revision = 0;
    std::size_t bytes = 0;
    std::size_t chars = 0;
    std::shared_ptr<const std::string> texto;
  };
  mutable std::optional<TextoAccesible> accesible_;
  // The map of the revision before `cortes_`'s, until the next map is made
  // from it.
  mutable std::optional<detail::Mapa> mapa_previo_;
  // The widths of the map's pieces by their text, kept across revisions.
  mutable detail::Anchos anchos_;
};

// 1 when the input is focused or holds text, else 0.
[[nodiscard]] float float_target(bool focused, const TextInputState& state);

}  // namespace nivora_widget_text_input
