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
// box.
//
// A line that runs right to left (its paragraph level is 1) mirrors this:
// a cut is the start of a strongly right-to-left character at level 1 after
// a blank (so no letters join across it), and the text logically after the
// part lies to its left in the whole layout, all of it. So the part's layout
// sits, in the whole one, as far right as the text after it is wide, and the
// box, scrolled by the caret's logical width as in any line, shows the
// glyphs on the far side from the caret. Widths of the whole text come from
// pieces measured once per revision (`cortes`); the caret, the selection
// and clicks are measured in a second part around the caret, cut at any
// piece's end. Where no cut lies near (a long left-to-right stretch, an
// override left open) the part reaches to the next one, at worst the whole
// text.
//
// Levels come from the bidirectional algorithm only where the text holds an
// explicit embedding, override or isolate: without one, every strong
// character lies at the level of its direction nearest the paragraph's.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>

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
// Pieces measured for a line that runs right to left are at least this many
// characters long, or four times as many when their start is not a cut.
constexpr std::size_t kPieza = 64;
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

  // Width of the white space that ends characters [0, hasta): a line that
  // runs right to left hangs it past its left edge.
  [[nodiscard]] float blancos_finales(std::size_t hasta) const {
    std::size_t desde = hasta;
    hacia_atras(buffer_, buffer_.char_to_byte(hasta), [&](char32_t c) {
      if (!plat::unicode::is_white_space(c)) return false;
      --desde;
      return true;
    });
    return desde < hasta ? ancho(desde, hasta) : 0.0F;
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

using detail::Medida;

// The last cut (a safe one when `seguro`) with at most `x` px before it, or
// the start.
std::size_t medida_antes(std::span<const Medida> medidas, float x, bool seguro) {
  auto it = std::upper_bound(medidas.begin(), medidas.end(), x, [](float v, const Medida& m) { return v < m.antes; });
  while (it != medidas.begin()) {
    --it;
    if (!seguro || it->seguro) return static_cast<std::size_t>(it - medidas.begin());
  }
  return 0;
}

// The first cut (a safe one when `seguro`) with at least `x` px before it,
// or the end.
std::size_t medida_despues(std::span<const Medida> medidas, float x, bool seguro) {
  auto it = std::lower_bound(medidas.begin(), medidas.end(), x, [](const Medida& m, float v) { return m.antes < v; });
  for (; it != medidas.end(); ++it) {
    if (!seguro || it->seguro) return static_cast<std::size_t>(it - medidas.begin());
  }
  return medidas.size() - 1;
}

// The pieces of a line that runs right to left, with the width before each
// cut, and its first strongly right-to-left character at level 1; a piece
// whose text `anteriores` holds keeps that width.
std::vector<Medida> medir_piezas(const Buffer& buffer, std::span<const std::uint8_t> niveles,
                                 const std::unordered_map<std::string, float>& anteriores,
                                 std::unordered_map<std::string, float>& anchos, std::size_t& primera_derecha) {
  const Lectura lectura(buffer, false);
  std::vector<Medida> medidas{Medida{}};
  const auto cerrar = [&](std::size_t hasta, bool seguro) {
    std::string pieza = lectura.texto(medidas.back().en, hasta);
    const auto visto = anteriores.find(pieza);
    const float ancho = visto != anteriores.end() ? visto->second : prefix_width(pieza, detail::char_count(pieza));
    medidas.push_back({hasta, medidas.back().antes + ancho, seguro});
    anchos.emplace(std::move(pieza), ancho);
  };
  std::size_t i = 0;
  char32_t previo = 0;
  primera_derecha = lectura.total();
  hacia_adelante(buffer, 0, [&](char32_t c) {
    const BidiCategory categoria = plat::unicode::bidi_category(c);
    if (categoria == BidiCategory::Right && primera_derecha > i && (niveles.empty() || (i < niveles.size() && niveles[i] == 1)))
      primera_derecha = i;
    if (previo == U' ' && (categoria == BidiCategory::Left || categoria == BidiCategory::Right)) {
      const bool seguro = categoria == BidiCategory::Right && (niveles.empty() || (i < niveles.size() && niveles[i] == 1));
      if (i - medidas.back().en >= (seguro ? kPieza : 4 * kPieza)) cerrar(i, seguro);
    }
    previo = c;
    ++i;
    return true;
  });
  if (lectura.total() > medidas.back().en) cerrar(lectura.total(), true);
  return medidas;
}

}  // namespace

TextInputState::Partes TextInputState::partes_visibles(bool desde_el_inicio) const {
  if (!mask && !cortes().a_la_izquierda) return partes_a_la_derecha(desde_el_inicio);
  Tramo tramo = tramo_visible(desde_el_inicio);
  const std::size_t caret = std::min(editor.cursor.caret.column, editor.buffer.len_chars());
  const float scroll = desde_el_inicio ? 0.0F : scroll_en(tramo.texto, caret - tramo.desde);
  Tramo glifos = tramo;
  return Partes{std::move(tramo), scroll, std::move(glifos), scroll};
}

namespace {

// Width of the first i characters of a line that runs right to left, from
// the width before the cut at or before i and the piece from there.
float ancho_hasta(const Lectura& lectura, std::span<const Medida> medidas, std::size_t i) {
  const auto pieza = std::prev(
      std::upper_bound(medidas.begin(), medidas.end(), i, [](std::size_t v, const Medida& m) { return v < m.en; }));
  return pieza->antes + (pieza->en == i ? 0.0F : lectura.ancho(pieza->en, i));
}

}  // namespace

TextInputState::Partes TextInputState::partes_a_la_derecha(bool desde_el_inicio) const {
  const Lectura lectura(editor.buffer, false);
  const std::size_t n = lectura.total();
  const std::span<const Medida> medidas = cortes().medidas;
  const float total = medidas.back().antes;
  const float avail = *box_width - 22.0F;
  const bool medida = *box_width > 1.0F && avail > 1.0F && std::isfinite(avail);
  const bool scrolls = medida && !desde_el_inicio;
  const std::size_t caret = scrolls ? std::min(editor.cursor.caret.column, n) : 0;
  const float visible = scrolls ? avail : std::fmax(medida ? avail : 0.0F, kAnchoSinCaja);

  // The caret's width from the start gives the whole text's scroll.
  const float caret_x = ancho_hasta(lectura, medidas, caret);
  const float scroll = scrolls && total > avail ? std::clamp(caret_x - avail + 8.0F, 0.0F, total - avail) : 0.0F;

  // What the box shows: the text whose widths from the end, not the start,
  // lie within the scrolled box, and more on each side.
  const Medida& g0 = medidas[medida_antes(medidas, total - scroll - visible - kHolgura, true)];
  std::size_t fin = medida_despues(medidas, total - scroll + kHolgura, true);
  // A part from the start runs right to left only if it holds the character
  // that makes the line do so.
  while (g0.en == 0 && fin + 1 < medidas.size() && medidas[fin].en <= cortes().primera_derecha) ++fin;
  const Medida& g1 = medidas[fin];
  if (g0.en == 0 && g1.en == n) {
    // No cut near: the whole text, measured as it is.
    Tramo todo{0, lectura.texto(0, n)};
    const float s = scrolls ? scroll_en(todo.texto, caret) : 0.0F;
    Tramo glifos = todo;
    return Partes{std::move(todo), s, std::move(glifos), s};
  }
  // Around the caret, as far as the box shows and more on each side.
  const Medida& l0 = medidas[medida_antes(medidas, caret_x - visible - kHolgura, false)];
  const Medida& l1 = medidas[medida_despues(medidas, caret_x + visible + kHolgura, false)];
  // The whole layout sets the part as far right as the text after it is
  // wide; each layout hangs its own trailing white space past its left edge.
  const float colgado = lectura.blancos_finales(n) - lectura.blancos_finales(g1.en);
  return Partes{Tramo{l0.en, lectura.texto(l0.en, l1.en)}, scroll - l0.antes, Tramo{g0.en, lectura.texto(g0.en, g1.en)},
                scroll - (total - g1.antes) + colgado};
}

std::optional<std::size_t> TextInputState::columna_a_la_derecha(float x) const {
  if (mask || cortes().a_la_izquierda) return std::nullopt;
  const Partes partes = partes_a_la_derecha(false);
  if (partes.logico.desde == 0 && partes.logico.texto.size() == editor.buffer.len_bytes()) return std::nullopt;
  // The column the whole text's search finds, its widths read from the
  // measured pieces: the width of a prefix need not grow with it (letters
  // that join change form at its end), so the search must probe where the
  // whole text's would.
  const Lectura lectura(editor.buffer, false);
  const std::span<const Medida> medidas = cortes().medidas;
  const float scroll = partes.scroll + ancho_hasta(lectura, medidas, partes.logico.desde);
  return detail::column_by_width(lectura.total(), std::fmax(x + scroll - 11.0F, 0.0F),
                                 [&](std::size_t i) { return ancho_hasta(lectura, medidas, i); });
}

TextInputState::Tramo TextInputState::tramo_visible(bool desde_el_inicio) const {
  if (!mask && !cortes().a_la_izquierda) return partes_a_la_derecha(desde_el_inicio).logico;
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
  if (!c.a_la_izquierda) {
    const std::unordered_map<std::string, float> anteriores = cortes_ ? std::move(cortes_->anchos) : decltype(c.anchos){};
    c.medidas = medir_piezas(buffer, c.niveles, anteriores, c.anchos, c.primera_derecha);
  }
  cortes_ = std::move(c);
  return *cortes_;
}

}  // namespace nivora_widget_text_input
