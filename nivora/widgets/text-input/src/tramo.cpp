// The part of the shown text that a frame lays out (`tramo_visible`).
//
// A part stands for the whole text in the box only if nothing outside it
// could show there or move what does. So its ends grow, by measured width,
// until they lie `kHolgura` px beyond what the box can show: shaping looks
// across an end no farther than one cluster, and a mark left out past an end
// belongs to a base that lies beyond the box too. And they are ends the
// bidirectional algorithm does not look across: the last character before
// each end that has a direction runs left to right, the part begins left to
// right, and nothing before its end embeds, overrides or isolates. A text
// whose line runs right to left, or that holds such controls before the end
// of the part, is shown whole.
#include <algorithm>
#include <cmath>

#include "nivora_widget_text_input/measure.hpp"
#include "nivora_widget_text_input/state.hpp"
#include "plat/base/utf8.hpp"
#include "plat/unicode/properties.hpp"
#include "prefix.hpp"

namespace nivora_widget_text_input {
namespace {

using nivora_widget_text_editor_core::buffer::Buffer;
using plat::unicode::BidiCategory;

// Ends fall on multiples of this many characters where they can, so that
// nearby carets share their measurements in the layout caches.
constexpr std::size_t kBloque = 64;
// How far past what the box shows a part reaches, in px: farther than a
// character is wide at the input's size.
constexpr float kHolgura = 128.0F;
// How far from the start the part of an input that does not scroll reaches
// at least, in px: its box may be wider than when it was last measured, or
// was never measured.
constexpr float kAnchoSinCaja = 4096.0F;

std::size_t bloque_abajo(std::size_t n) { return n / kBloque * kBloque; }
std::size_t bloque_arriba(std::size_t n) { return bloque_abajo(n) + (n % kBloque != 0 ? kBloque : 0); }

// How many characters to try next after `paso` of them measured `ancho` px
// and did not do: as many as that width says reach `alcance`, and a quarter
// more, but at least twice and at most sixteen times as many.
std::size_t siguiente_paso(std::size_t paso, float ancho, float alcance) {
  const double factor = ancho > 0.0F ? std::clamp(double{alcance} / ancho * 1.25, 2.0, 16.0) : 16.0;
  return bloque_arriba(static_cast<std::size_t>(static_cast<double>(paso) * factor));
}

// The first explicit embedding, override or isolate in `s`, or its end:
// LRE, RLE, PDF, LRO, RLO (U+202A to U+202E) and LRI, RLI, FSI, PDI (U+2066
// to U+2069), that is E2 80 AA..AE and E2 81 A6..A9.
std::size_t primer_control_explicito(std::string_view s) {
  for (std::size_t i = 0; i + 2 < s.size(); ++i) {
    if (static_cast<unsigned char>(s[i]) != 0xE2) continue;
    const auto b1 = static_cast<unsigned char>(s[i + 1]);
    const auto b2 = static_cast<unsigned char>(s[i + 2]);
    if ((b1 == 0x80 && b2 >= 0xAA && b2 <= 0xAE) || (b1 == 0x81 && b2 >= 0xA6 && b2 <= 0xA9)) return i;
  }
  return s.size();
}

// Calls `sigue(character)` for the characters of bytes [desde, hasta) of the
// buffer, read where they lie, in order (or from the last, backwards) until
// it returns false.
template <class F>
void hacia_adelante(const Buffer& buffer, std::size_t desde, std::size_t hasta, F&& sigue) {
  for (std::size_t byte = desde; byte < hasta;) {
    const auto trozo = buffer.chunk_at_byte(byte);
    if (trozo.text.empty()) return;
    const std::string_view t = trozo.text.substr(0, std::min(trozo.text.size(), hasta - trozo.start));
    for (std::size_t at = byte - trozo.start; at < t.size();) {
      const plat::base::Decoded d = plat::base::decode_utf8(t, at);
      at += d.length;
      if (!sigue(d.code_point)) return;
    }
    byte = trozo.start + trozo.text.size();
  }
}

template <class F>
void hacia_atras(const Buffer& buffer, std::size_t hasta, F&& sigue) {
  for (std::size_t byte = hasta; byte > 0;) {
    const auto trozo = buffer.chunk_at_byte(byte - 1);
    const std::string_view t = trozo.text.substr(0, byte - trozo.start);
    for (std::size_t end = t.size(); end > 0;) {
      const plat::base::Decoded d = plat::base::decode_utf8_before(t, end);
      end -= d.length;
      if (!sigue(d.code_point)) return;
    }
    byte = trozo.start;
  }
}

// Reads the shown text of one input: the buffer's, or one bullet per
// character when masked (bullets have no direction and never join).
class Lectura {
 public:
  Lectura(const Buffer& buffer, bool mask) : buffer_(buffer), mask_(mask), n_(buffer.len_chars()) {}

  [[nodiscard]] std::size_t total() const { return n_; }

  [[nodiscard]] std::string texto(std::size_t desde, std::size_t hasta) const {
    if (!mask_) return buffer_.slice(desde, hasta);
    std::string bullets;
    bullets.reserve((hasta - desde) * 3);
    for (std::size_t i = desde; i < hasta; ++i) bullets += "\u2022";
    return bullets;
  }

  // Width of characters [desde, hasta), trailing blanks counted.
  [[nodiscard]] float ancho(std::size_t desde, std::size_t hasta) const {
    const std::string t = texto(desde, hasta);
    return prefix_width(t, detail::char_count(t));
  }

  // Whether the last character before i that has a direction runs left to
  // right (an Arabic number counts as running right to left), or none has.
  [[nodiscard]] bool izquierda_antes(std::size_t i) const {
    bool izquierda = true;
    if (!mask_) {
      hacia_atras(buffer_, buffer_.char_to_byte(i), [&](char32_t c) {
        const BidiCategory categoria = plat::unicode::bidi_category(c);
        izquierda = categoria == BidiCategory::Left || categoria == BidiCategory::Other;
        return categoria == BidiCategory::Other;
      });
    }
    return izquierda;
  }

  // Whether the first character of [desde, hasta) with a strong direction
  // is left to right, or none has (an Arabic number is not strong), with no
  // explicit control before it: a line of those characters runs left to
  // right.
  [[nodiscard]] bool empieza_a_la_izquierda(std::size_t desde, std::size_t hasta) const {
    bool izquierda = true;
    if (!mask_) {
      hacia_adelante(buffer_, buffer_.char_to_byte(desde), buffer_.char_to_byte(hasta), [&](char32_t c) {
        const BidiCategory categoria = plat::unicode::bidi_category(c);
        izquierda = categoria != BidiCategory::Right && categoria != BidiCategory::Explicit;
        return categoria == BidiCategory::Other || categoria == BidiCategory::ArabicNumber;
      });
    }
    return izquierda;
  }

 private:
  const Buffer& buffer_;
  bool mask_;
  std::size_t n_;
};

}  // namespace

TextInputState::Tramo TextInputState::tramo_visible(bool desde_el_inicio) const {
  const Lectura lectura(editor.buffer, mask);
  const std::size_t n = lectura.total();
  const float avail = *box_width - 22.0F;
  const bool medida = *box_width > 1.0F && avail > 1.0F && std::isfinite(avail);
  const bool scrolls = medida && !desde_el_inicio;
  const std::size_t caret = scrolls ? std::min(editor.cursor.caret.column, n) : 0;
  const float alcance = (scrolls ? avail : std::fmax(medida ? avail : 0.0F, kAnchoSinCaja)) + kHolgura;

  // After the caret: from the block after it, until the part is that wide.
  const std::size_t c1 = std::min(n, bloque_arriba(caret));
  std::size_t hasta = n;
  for (std::size_t paso = kBloque; c1 < n;) {
    const std::size_t h = std::min(n, c1 + paso);
    if (h >= n) break;
    const float ancho = lectura.ancho(c1, h);
    if (ancho >= alcance && lectura.izquierda_antes(h)) {
      hasta = h;
      break;
    }
    paso = siguiente_paso(paso, ancho, alcance);
  }
  // Before it: to the block before it, as wide.
  const std::size_t c0 = bloque_abajo(caret);
  std::size_t desde = 0;
  for (std::size_t paso = kBloque; c0 > 0;) {
    const std::size_t d = c0 > paso ? c0 - paso : 0;
    if (d == 0) break;
    const float ancho = lectura.ancho(d, c0);
    if (ancho >= alcance && lectura.izquierda_antes(d) && lectura.empieza_a_la_izquierda(d, hasta)) {
      desde = d;
      break;
    }
    paso = siguiente_paso(paso, ancho, alcance);
  }
  if ((desde > 0 || hasta < n) && !mask) {
    const Direccion& direccion_del_texto = direccion();
    if (!direccion_del_texto.a_la_izquierda || direccion_del_texto.primer_control < editor.buffer.char_to_byte(hasta)) {
      desde = 0;
      hasta = n;
    }
  }
  return Tramo{desde, lectura.texto(desde, hasta)};
}

const TextInputState::Direccion& TextInputState::direccion() const {
  const Buffer& buffer = editor.buffer;
  if (direccion_ && direccion_->revision == editor.revision && direccion_->bytes == buffer.len_bytes())
    return *direccion_;
  Direccion d{.revision = editor.revision, .bytes = buffer.len_bytes()};
  d.a_la_izquierda = Lectura(buffer, false).empieza_a_la_izquierda(0, buffer.len_chars());
  d.primer_control = d.bytes;
  std::size_t visto = 0;
  for (const std::string_view trozo : buffer.chunks()) {
    // A character lies whole in one piece.
    const std::size_t en = primer_control_explicito(trozo);
    if (en < trozo.size()) {
      d.primer_control = visto + en;
      break;
    }
    visto += trozo.size();
  }
  direccion_ = d;
  return *direccion_;
}

}  // namespace nivora_widget_text_input
