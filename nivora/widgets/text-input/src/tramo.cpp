// The part of the shown text that a frame lays out (`tramo_visible`).
//
// A part stands for the whole text in the box only if nothing outside it
// could show there or move what does. So its ends lie, by measured width,
// `kHolgura` px beyond what the box can show around the caret (shaping looks
// across an end no farther than one cluster, and whatever an end changes lies
// beyond the box), and they are cuts the bidirectional algorithm does not
// look across: each end is the start of a strongly left-to-right character
// at the paragraph's level 0 in a line that runs left to right. Such a
// character resolves the same with or without what lies before it, stops
// every rule that looks for the next or the previous strong type, and no
// reversed run reaches across it; so the part resolves the levels the whole
// text gives it, and the whole text shows the part as it is, after all that
// comes before it. The nearest such cut beyond the reach is taken on each
// side, so a part holds all of any right-to-left run that reaches into the
// box. A line that runs right to left has no such cut and is shown whole.
//
// Levels come from the bidirectional algorithm only where the text holds an
// explicit embedding, override or isolate: without one, every strong
// left-to-right character of a left-to-right line lies at level 0.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>

#include "nivora_widget_text_input/measure.hpp"
#include "nivora_widget_text_input/state.hpp"
#include "plat/base/utf8.hpp"
#include "plat/unicode/bidi.hpp"
#include "plat/unicode/properties.hpp"
#include "prefix.hpp"

namespace nivora_widget_text_input {
namespace {

using nivora_widget_text_editor_core::buffer::Buffer;
using plat::unicode::BidiCategory;

// Reach targets fall on multiples of this many characters, so that nearby
// carets share their parts and measurements in the layout caches.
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

// Whether `s` holds an explicit embedding, override or isolate, or the end
// of one: LRE, RLE, PDF, LRO, RLO (U+202A to U+202E) and LRI, RLI, FSI, PDI
// (U+2066 to U+2069), that is E2 80 AA..AE and E2 81 A6..A9.
bool tiene_control_explicito(std::string_view s) {
  for (std::size_t i = s.find('\xE2'); i != std::string_view::npos && i + 2 < s.size(); i = s.find('\xE2', i + 1)) {
    const auto b1 = static_cast<unsigned char>(s[i + 1]);
    const auto b2 = static_cast<unsigned char>(s[i + 2]);
    if ((b1 == 0x80 && b2 >= 0xAA && b2 <= 0xAE) || (b1 == 0x81 && b2 >= 0xA6 && b2 <= 0xA9)) return true;
  }
  return false;
}

// Calls `sigue(character)` for the characters of the buffer from byte
// `desde` on, read where they lie, in order (or from the one before byte
// `hasta`, backwards) until it returns false.
template <class F>
void hacia_adelante(const Buffer& buffer, std::size_t desde, F&& sigue) {
  for (std::size_t byte = desde; byte < buffer.len_bytes();) {
    const auto trozo = buffer.chunk_at_byte(byte);
    if (trozo.text.empty()) return;
    for (std::size_t at = byte - trozo.start; at < trozo.text.size();) {
      const plat::base::Decoded d = plat::base::decode_utf8(trozo.text, at);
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

// Where a part of a text may end, as far as its direction goes: its line
// runs left to right, and the level of each character when the text holds
// explicit controls (empty otherwise).
struct Direcciones {
  bool a_la_izquierda = true;
  std::span<const std::uint8_t> niveles;
};

// Reads the shown text of one input: the buffer's, or one bullet per
// character when masked (bullets have no direction and never join, so
// masked text may be cut anywhere).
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

  // The first cut at or after character i (0 < i < n), or the text's end.
  [[nodiscard]] std::size_t corte_desde(std::size_t i, const Direcciones& dir) const {
    if (mask_) return i;
    if (!dir.a_la_izquierda) return n_;
    std::size_t at = i;
    hacia_adelante(buffer_, buffer_.char_to_byte(i), [&](char32_t c) {
      if (es_corte(c, at, dir)) return false;
      ++at;
      return true;
    });
    return std::min(at, n_);
  }

  // The last cut at or before character i (0 < i < n), or the text's start.
  [[nodiscard]] std::size_t corte_hasta(std::size_t i, const Direcciones& dir) const {
    if (mask_) return i;
    if (!dir.a_la_izquierda) return 0;
    if (es_corte(buffer_.char_at(i).value_or(0), i, dir)) return i;
    std::size_t at = i;
    hacia_atras(buffer_, buffer_.char_to_byte(i), [&](char32_t c) {
      --at;
      return at > 0 && !es_corte(c, at, dir);
    });
    return at;
  }

 private:
  // Whether the start of character `at`, which is `c`, is a cut.
  static bool es_corte(char32_t c, std::size_t at, const Direcciones& dir) {
    if (plat::unicode::bidi_category(c) != BidiCategory::Left) return false;
    return dir.niveles.empty() || (at < dir.niveles.size() && dir.niveles[at] == 0);
  }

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
    if (ancho >= alcance) {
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
    if (ancho >= alcance) {
      desde = d;
      break;
    }
    paso = siguiente_paso(paso, ancho, alcance);
  }
  if (!mask && (desde > 0 || hasta < n)) {
    const Cortes& c = cortes();
    const Direcciones dir{c.a_la_izquierda, c.niveles};
    if (desde > 0) desde = lectura.corte_hasta(desde, dir);
    if (hasta < n) hasta = lectura.corte_desde(hasta, dir);
  }
  return Tramo{desde, lectura.texto(desde, hasta)};
}

const TextInputState::Cortes& TextInputState::cortes() const {
  const Buffer& buffer = editor.buffer;
  if (cortes_ && cortes_->revision == editor.revision && cortes_->bytes == buffer.len_bytes() &&
      cortes_->chars == buffer.len_chars())
    return *cortes_;
  Cortes c{.revision = editor.revision, .bytes = buffer.len_bytes(), .chars = buffer.len_chars()};
  bool controles = false;
  for (const std::string_view trozo : buffer.chunks()) {
    // A character lies whole in one piece.
    if (tiene_control_explicito(trozo)) {
      controles = true;
      break;
    }
  }
  if (controles) {
    plat::unicode::BidiLevels niveles = plat::unicode::bidi_levels(buffer.slice(0, c.chars));
    c.a_la_izquierda = niveles.paragraph == 0;
    c.niveles = std::move(niveles.levels);
  } else {
    // The paragraph's direction is that of its first strong character.
    hacia_adelante(buffer, 0, [&](char32_t ch) {
      const BidiCategory categoria = plat::unicode::bidi_category(ch);
      c.a_la_izquierda = categoria != BidiCategory::Right;
      return categoria != BidiCategory::Left && categoria != BidiCategory::Right;
    });
  }
  cortes_ = std::move(c);
  return *cortes_;
}

}  // namespace nivora_widget_text_input
