// The map of a line that holds right-to-left text, built once for each
// revision of it: the level of each character, the widths of its pieces and
// where each level run lies in the whole line's layout. From it, what a box
// shows of a long line is found without laying the line out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "nivora_text/typesetter.hpp"
#include "nivora_widget_text_editor_core/buffer.hpp"

namespace nivora_widget_text_input::detail {

// The start of a piece of the line measured alone: a letter after a blank,
// or after a letter that joins nothing after it, which shaping does not look
// across and whose script is its own (digits and signs take the script of
// the letters before them), so that the widths of the pieces add up to the
// width of the line.
struct Pieza {
  std::size_t en = 0;  // the character the piece starts with
  double antes = 0;    // the width of all the text before it, in px
};

// A run of characters at one level, placed as the line's layout places it.
struct Corrida {
  std::size_t desde = 0;
  std::size_t hasta = 0;
  std::uint8_t nivel = 0;  // odd: its characters run right to left
  double x = 0;            // its left edge: the widths of the runs left of it
  double antes = 0;        // the width of all the text before it
  double ancho = 0;
};

// An explicit embedding, override or isolate, or the end of one.
struct Control {
  std::size_t en = 0;
  char32_t c = 0;
};

struct Mapa {
  bool a_la_izquierda = true;         // the line's paragraph runs left to right
  std::vector<std::uint8_t> niveles;  // one per character
  std::vector<Pieza> piezas;          // from {0, 0} to {n, the line's width}
  std::vector<Corrida> corridas;      // left to right
  std::vector<Control> controles;     // in the text's order
  // The opening characters of the embeddings, overrides and isolates open
  // at the start of each piece, outermost first.
  std::vector<std::string> pilas;
};

// The map of the buffer's text. `anchos` keeps the width of each piece by its
// text from one revision to the next, so that an edit measures only the
// pieces it changed.
[[nodiscard]] Mapa construir_mapa(const nivora_widget_text_editor_core::buffer::Buffer& buffer,
                                  std::unordered_map<std::string, std::vector<float>>& anchos);

// `texto` laid out as the input's text node lays it out (size 13, default
// face, line height 1.2, unwrapped), with this thread's measuring typesetter.
[[nodiscard]] nivora_text::Layout disponer(std::string_view texto);

// Width of the text before character i: the pieces before it, and the rest
// of its piece measured from the piece's start.
[[nodiscard]] double ancho_hasta(const Mapa& mapa, const nivora_widget_text_editor_core::buffer::Buffer& buffer,
                                 std::size_t i);

// The last piece that starts at most `x` px in, and the first that starts at
// least `x` px in (the last when none does).
[[nodiscard]] std::size_t pieza_antes(const Mapa& mapa, double x);
[[nodiscard]] std::size_t pieza_despues(const Mapa& mapa, double x);

// The embeddings, overrides and isolates open before character i, outermost
// first, as their opening characters.
[[nodiscard]] std::u32string abiertos_antes(const Mapa& mapa, std::size_t i);

}  // namespace nivora_widget_text_input::detail
