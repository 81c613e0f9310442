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
// box. The glyphs' part ends with a left-to-right mark where the text goes
// on, as it does with such a character: its trailing blanks do not end the
// line.
//
// Where no such cut lies near (a line that runs right to left, an embedding
// or an isolate left open, a long run of right-to-left letters), the line is
// shown by its map (mapa.cpp), made once per revision: the levels of its
// characters, resolved over the whole line, the widths of its pieces and
// the place of each level run in the whole layout. The runs within the
// box's reach give the characters it shows; the stretches of them, widened
// by `kHolgura` px, are laid out one after the other with the levels the
// whole line gave their characters (a stretch resolved alone may take
// others: what follows it inside an isolate it leaves open, or what is open
// before it, decides how its neutrals resolve), a mark between two of them
// at the lowest level of what lies between in the line. Two characters of a
// line keep the text's order exactly when the lowest level from one to the
// other is even, so the stretches show in the order the whole line has
// them. What lies between stretches lies outside the box, and one character
// within it places the stretches' layout where the whole one has it. The
// caret, the selection and clicks are measured around the caret from the
// widths of the pieces, and by the prefix-width rule where those do not
// tell it (see ancho_hasta).
//
// Levels come from the bidirectional algorithm only where the text holds an
// explicit embedding, override or isolate, or is shown by its map: without
// one, every strong character lies at the level of its direction nearest
// the paragraph's.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>

#include "nivora_widget_text_input/mapa.hpp"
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
// How many characters past the reach a cut of a line that runs left to right
// is looked for; past that, a bidirectional line is shown by its map.
constexpr std::size_t kLejos = 256;

std::size_t bloque_abajo(std::size_t n) { return n / kBloque * kBloque; }
std::size_t bloque_arriba(std::size_t n) { return bloque_abajo(n) + (n % kBloque != 0 ? kBloque : 0); }

// How many characters to try next after `paso` of them measured `ancho` px
// and did not do: as many as that width says reach `alcance`, and a quarter
// more, but at least twice and at most sixteen times as many.
std::size_t siguiente_paso(std::size_t paso, float ancho, float alcance) {
  const double factor = ancho > 0.0F ? std::clamp(double{alcance} / ancho * 1.25, 2.0, 16.0) : 16.0;
  return bloque_arriba(static_cast<std::size_t>(static_cast<double>(paso) * factor));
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
// runs left to right, and the characters where it goes from lying at level
// 0 to not, or back, from its start at level 0 (none for a text without
// explicit controls).
struct Direcciones {
  bool a_la_izquierda = true;
  std::span<const detail::Borde> bordes;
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

  // The first cut at or after character i (0 < i < n), or the text's end;
  // the search gives up `lejos` characters on.
  [[nodiscard]] std::size_t corte_desde(std::size_t i, const Direcciones& dir, std::size_t lejos) const {
    if (mask_) return i;
    if (!dir.a_la_izquierda) return n_;
    std::size_t at = i;
    hacia_adelante(buffer_, buffer_.char_to_byte(i), [&](char32_t c) {
      if (es_corte(c, at, dir)) return false;
      ++at;
      return at < i + lejos;
    });
    return std::min(at, n_);
  }

  // The last cut at or before character i (0 < i < n), or the text's start;
  // the search gives up `lejos` characters back.
  [[nodiscard]] std::size_t corte_hasta(std::size_t i, const Direcciones& dir, std::size_t lejos) const {
    if (mask_) return i;
    if (!dir.a_la_izquierda) return 0;
    if (es_corte(buffer_.char_at(i).value_or(0), i, dir)) return i;
    std::size_t at = i;
    hacia_atras(buffer_, buffer_.char_to_byte(i), [&](char32_t c) {
      --at;
      return at > 0 && at + lejos > i && !es_corte(c, at, dir);
    });
    return at;
  }

 private:
  // Whether the start of character `at`, which is `c`, is a cut.
  static bool es_corte(char32_t c, std::size_t at, const Direcciones& dir) {
    if (plat::unicode::bidi_category(c) != BidiCategory::Left) return false;
    const auto tras = std::upper_bound(dir.bordes.begin(), dir.bordes.end(), at,
                                       [](std::size_t i, const detail::Borde& b) { return i < b.en; });
    return (tras - dir.bordes.begin()) % 2 == 0;
  }

  const Buffer& buffer_;
  bool mask_;
  std::size_t n_;
};

using detail::Corrida;
using detail::Mapa;

// The whole text's scroll, from its caret's width from the start.
double scroll_por_mapa(const Mapa& mapa, double caret_x, double avail) {
  const double total = mapa.piezas.back().antes;
  return total > avail ? std::clamp(caret_x - avail + 8.0, 0.0, total - avail) : 0.0;
}

// `texto` after a mark of the line's direction when it would run the other
// way alone.
std::string con_direccion(std::string texto, bool a_la_izquierda) {
  if ((plat::unicode::bidi_levels(texto).paragraph % 2 == 0) == a_la_izquierda) return texto;
  return (a_la_izquierda ? "\u200E" : "\u200F") + texto;
}

// A part of the line whose characters the box may show, [desde, hasta), and
// the width of the text before it as the whole layout lays it out, when it
// starts in the run `corrida`.
struct Intervalo {
  std::size_t desde = 0;
  std::size_t hasta = 0;
  double antes = 0;
  const Corrida* corrida = nullptr;
};

// The characters of each run whose place in the whole line's layout lies
// within [x0, x1), from the start of a piece or of the run.
std::vector<Intervalo> a_la_vista(const Mapa& mapa, double x0, double x1) {
  std::vector<Intervalo> out;
  auto it = std::partition_point(mapa.corridas.begin(), mapa.corridas.end(),
                                 [&](const Corrida& c) { return c.x + c.ancho < x0; });
  for (; it != mapa.corridas.end() && it->x <= x1; ++it) {
    const double lo = std::max(x0, it->x) - it->x;
    const double hi = std::min(x1, it->x + it->ancho) - it->x;
    // A run that runs right to left shows its end at its left edge.
    const double w0 = it->antes + (it->nivel % 2 == 0 ? lo : it->ancho - hi);
    const double w1 = it->antes + (it->nivel % 2 == 0 ? hi : it->ancho - lo);
    const detail::Pieza& p0 = mapa.piezas[detail::pieza_antes(mapa, w0)];
    const std::size_t hasta = std::min(mapa.piezas[detail::pieza_despues(mapa, w1)].en, it->hasta);
    const bool en_pieza = p0.en > it->desde;
    const std::size_t desde = std::min(en_pieza ? p0.en : it->desde, hasta);
    out.push_back(Intervalo{desde, hasta, en_pieza ? p0.antes : it->antes, &*it});
  }
  return out;
}

// The visual left edge of character i's glyphs in `layout` (its right edge
// when `derecha`), its first byte at `byte`; none when no glyph starts there.
std::optional<double> borde_de(const nivora_text::Layout& layout, std::size_t byte, bool derecha) {
  std::optional<double> borde;
  for (const auto& run : layout.runs) {
    for (const auto& g : run.glyphs) {
      if (g.cluster != byte) continue;
      const double x = derecha ? double{run.offset} + g.x + g.advance : double{run.offset} + g.x;
      borde = borde ? (derecha ? std::max(*borde, x) : std::min(*borde, x)) : x;
    }
  }
  return borde;
}

}  // namespace

TextInputState::Partes TextInputState::partes_visibles(bool desde_el_inicio) const {
  if (usa_mapa(desde_el_inicio)) return partes_por_mapa(desde_el_inicio);
  Tramo tramo = *tramo_por_cortes(desde_el_inicio);
  const std::size_t caret = std::min(editor.cursor.caret.column, editor.buffer.len_chars());
  const float scroll = desde_el_inicio ? 0.0F : scroll_en(tramo.texto, caret - tramo.desde);
  Tramo glifos = tramo;
  // A part that ends before the text does ends where the text goes on with
  // a strong left-to-right character outside everything: so it does with a
  // mark of that direction, which takes no width. Ending the line there,
  // its trailing blanks and isolates' ends would take the paragraph's level
  // (rule L1), where the text has them resolved by what they lie in.
  if (!mask && glifos.desde + detail::char_count(glifos.texto) < editor.buffer.len_chars()) glifos.texto += "\u200E";
  return Partes{std::move(tramo), scroll, std::move(glifos), scroll};
}

bool TextInputState::usa_mapa(bool desde_el_inicio) const {
  if (mask) return false;
  const Cortes& c = cortes();
  if (!c.a_la_izquierda) return true;
  return c.bidireccional && !tramo_por_cortes(desde_el_inicio).has_value();
}

const detail::Mapa& TextInputState::mapa() const {
  const Cortes& c = cortes();
  if (!c.mapa) {
    c.mapa = detail::construir_mapa(editor.buffer, anchos_, std::exchange(mapa_previo_, std::nullopt),
                                    std::exchange(c.resueltos, std::nullopt));
  }
  return *c.mapa;
}

TextInputState::Partes TextInputState::partes_por_mapa(bool desde_el_inicio) const {
  const Buffer& buffer = editor.buffer;
  const Lectura lectura(buffer, false);
  const Mapa& m = mapa();
  const std::size_t n = lectura.total();
  const float avail = *box_width - 22.0F;
  const bool medida = *box_width > 1.0F && avail > 1.0F && std::isfinite(avail);
  const bool scrolls = medida && !desde_el_inicio;
  const std::size_t caret = scrolls ? std::min(editor.cursor.caret.column, n) : 0;
  const double visible = scrolls ? avail : std::fmax(medida ? avail : 0.0F, kAnchoSinCaja);

  const double caret_x = detail::ancho_hasta(m, buffer, caret);
  const double scroll = scrolls ? scroll_por_mapa(m, caret_x, avail) : 0.0;

  // The caret, the selection and clicks: around the caret, as far as the box
  // shows and more on each side.
  const detail::Pieza& l0 = m.piezas[detail::pieza_antes(m, caret_x - visible - kHolgura)];
  const detail::Pieza& l1 = m.piezas[detail::pieza_despues(m, caret_x + visible + kHolgura)];
  // Laid out with the embeddings open at its start (overrides reverse the
  // order letters are shaped in), which take no width.
  const std::string abiertos_l0 = plat::base::encode_utf8_all(detail::abiertos_antes(m, l0.en, l1.en));
  std::string texto_logico =
      abiertos_l0 + detail::con_fsi_resueltos(m, lectura.texto(l0.en, l1.en), l0.byte);
  if (l0.en > 0) texto_logico = con_direccion(std::move(texto_logico), m.a_la_izquierda);
  const std::size_t delante = detail::char_count(texto_logico) - (l1.en - l0.en);
  // Scrolled so that the caret lies where the text before it puts it: the
  // part resolves its own levels, which may shape some of what it holds
  // before the caret otherwise than that text alone does.
  const std::size_t en_logico = std::clamp(caret, l0.en, l1.en) - l0.en + delante;
  const auto scroll_logico = static_cast<float>(prefix_width(texto_logico, en_logico) - (caret_x - scroll));
  Tramo logico{l0.en - delante, std::move(texto_logico)};

  // The glyphs: what lies within the box in the whole layout, which hangs
  // the trailing white space of a line that runs right to left past its left
  // edge, and more on each side.
  const double colgado = m.a_la_izquierda ? 0.0 : lectura.blancos_finales(n);
  const double x0 = scroll + colgado - kHolgura;
  const double x1 = scroll + colgado + visible + kHolgura;
  const std::vector<Intervalo> vistos = a_la_vista(m, x0, x1);
  std::vector<Intervalo> partes;
  for (const Intervalo& v : vistos) {
    const std::size_t desde = m.piezas[detail::pieza_antes(m, v.antes - kHolgura)].en;
    const std::size_t hasta = m.piezas[detail::pieza_despues(m, detail::ancho_hasta(m, buffer, v.hasta) + kHolgura)].en;
    partes.push_back(Intervalo{desde, hasta});
  }
  std::sort(partes.begin(), partes.end(), [](const Intervalo& a, const Intervalo& b) { return a.desde < b.desde; });
  std::vector<Intervalo> unidas;
  for (const Intervalo& p : partes) {
    if (!unidas.empty() && p.desde <= unidas.back().hasta) {
      unidas.back().hasta = std::max(unidas.back().hasta, p.hasta);
    } else {
      unidas.push_back(p);
    }
  }
  const auto todo = [&] {
    Tramo entero{0, lectura.texto(0, n)};
    const float s = scrolls ? scroll_en(entero.texto, caret) : 0.0F;
    Tramo glifos = entero;
    return Partes{std::move(entero), s, std::move(glifos), s, true};
  };
  if (unidas.empty() || (unidas.size() == 1 && unidas[0].desde == 0 && unidas[0].hasta == n)) return todo();

  // The parts one after the other, laid out with the levels the whole line
  // gave their characters. Two characters of a line keep the text's order
  // exactly when the lowest level from one to the other is even, so one mark
  // between two parts, at the lowest level of what lies between them in the
  // line, keeps every character of the parts where the line has it. The
  // mark, a word joiner, takes no width and is a cluster of its own (a ZWNJ
  // would join the character before it, and take its level); nothing joins
  // across it, as parts end where pieces start. One more after the last part
  // stands for the rest of the line, so that its trailing blanks are not the
  // line's end.
  std::string texto;
  std::string niveles;
  std::vector<std::size_t> byte_de_parte;
  const auto marca = [&](std::size_t desde, std::size_t hasta) {
    texto += "\u2060";
    niveles.push_back(static_cast<char>(
        *std::min_element(m.niveles.begin() + static_cast<std::ptrdiff_t>(desde),
                          m.niveles.begin() + static_cast<std::ptrdiff_t>(hasta))));
  };
  for (std::size_t k = 0; k < unidas.size(); ++k) {
    const Intervalo& p = unidas[k];
    if (k > 0) marca(unidas[k - 1].hasta, p.desde);
    byte_de_parte.push_back(texto.size());
    texto += lectura.texto(p.desde, p.hasta);
    niveles.append(m.niveles.begin() + static_cast<std::ptrdiff_t>(p.desde),
                   m.niveles.begin() + static_cast<std::ptrdiff_t>(p.hasta));
  }
  if (unidas.back().hasta < n) marca(unidas.back().hasta, n);
  nivora_text::GivenBidiLevels dados{m.a_la_izquierda ? std::uint8_t{0} : std::uint8_t{1}, std::move(niveles)};

  // One character the box shows places the parts' layout in the whole one:
  // the first character within reach of the widest run there.
  const Intervalo* ancla = nullptr;
  for (const Intervalo& v : vistos) {
    if (v.desde < v.hasta && (ancla == nullptr || v.corrida->ancho > ancla->corrida->ancho)) ancla = &v;
  }
  if (ancla == nullptr) return todo();
  const std::size_t ancla_en = ancla->desde;
  const Corrida& corrida = *ancla->corrida;
  const bool derecha = corrida.nivel % 2 == 1;
  const double en_corrida = derecha ? corrida.antes + corrida.ancho - ancla->antes : ancla->antes - corrida.antes;
  const double x_entero = corrida.x + en_corrida - colgado;
  const std::size_t parte = static_cast<std::size_t>(
      std::find_if(unidas.begin(), unidas.end(),
                   [&](const Intervalo& p) { return p.desde <= ancla_en && ancla_en < p.hasta; }) -
      unidas.begin());
  if (parte >= unidas.size()) return todo();
  const std::size_t byte =
      byte_de_parte[parte] + buffer.char_to_byte(ancla_en) - buffer.char_to_byte(unidas[parte].desde);
  const nivora_text::Layout layout = detail::disponer(texto, dados);
  const std::optional<double> x_parte = borde_de(layout, byte, derecha);
  if (!x_parte) return todo();
  const auto desplazamiento = static_cast<float>(scroll - (x_entero - *x_parte));
  return Partes{std::move(logico), scroll_logico, Tramo{unidas[0].desde, std::move(texto)}, desplazamiento, true,
                std::move(dados)};
}

std::size_t TextInputState::columna_por_mapa(float x) const {
  // The column the whole text's search finds, its widths read from the
  // measured pieces: the width of a prefix need not grow with it (letters
  // that join change form at its end), so the search must probe where the
  // whole text's would.
  const Mapa& m = mapa();
  const float avail = *box_width - 22.0F;
  const std::size_t caret = std::min(editor.cursor.caret.column, editor.buffer.len_chars());
  const bool scrolls = *box_width > 1.0F && avail > 1.0F && std::isfinite(avail);
  const double scroll = scrolls ? scroll_por_mapa(m, detail::ancho_hasta(m, editor.buffer, caret), avail) : 0.0;
  return detail::column_by_width<double>(editor.buffer.len_chars(), std::fmax(x + scroll - 11.0, 0.0),
                                         [&](std::size_t i) { return detail::ancho_hasta(m, editor.buffer, i); });
}

TextInputState::Tramo TextInputState::tramo_visible(bool desde_el_inicio) const {
  return partes_visibles(desde_el_inicio).logico;
}

std::optional<TextInputState::Tramo> TextInputState::tramo_por_cortes(bool desde_el_inicio) const {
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
    const Direcciones dir{c.a_la_izquierda, c.bordes};
    // A cut farther than this from the reach is no cut near: a bidirectional
    // line is then shown by its map.
    const std::size_t lejos = kLejos + (hasta - desde);
    if (desde > 0) {
      const std::size_t d = lectura.corte_hasta(desde, dir, lejos);
      if (c.bidireccional && d + lejos <= desde) return std::nullopt;
      desde = d;
    }
    if (hasta < n) {
      const std::size_t h = lectura.corte_desde(hasta, dir, lejos);
      if (c.bidireccional && h >= hasta + lejos) return std::nullopt;
      hasta = h;
    }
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
    if (detail::tiene_control_explicito(trozo)) {
      controles = true;
      break;
    }
  }
  if (controles) {
    c.bidireccional = true;
    // A strong left-to-right character lies at level 0 where no embedding,
    // override or isolate is open around it. The levels themselves are left
    // to the map, which resolves them beside measuring its pieces.
    // After an edit that put in or took out no control, the earlier
    // revision's edges are moved by it, found by comparing its text, which
    // its map holds, with this one.
    std::optional<std::vector<detail::Borde>> bordes;
    if (cortes_ && cortes_->bordes_de_pilas && cortes_->mapa) {
      bordes = detail::bordes_tras_editar(cortes_->mapa->texto, cortes_->bordes, buffer);
    }
    if (!bordes) bordes = detail::bordes_de_lo_abierto(buffer);
    if (bordes) {
      c.a_la_izquierda = detail::nivel_de_parrafo(buffer) == 0;
      c.bordes = std::move(*bordes);
      c.bordes_de_pilas = true;
    } else {
      // Resolved again only around the last edit when the earlier
      // revision's map is at hand.
      const detail::Mapa* previo = cortes_ && cortes_->mapa ? &*cortes_->mapa : nullptr;
      if (previo == nullptr && mapa_previo_) previo = &*mapa_previo_;
      std::string texto = buffer.slice(0, c.chars);
      detail::Niveles niveles = detail::resolver_niveles(texto, previo);
      niveles.texto = std::move(texto);
      c.a_la_izquierda = niveles.bidi.paragraph == 0;
      const std::vector<std::uint8_t>& v = niveles.bidi.levels;
      for (std::size_t i = 0; i < v.size(); ++i) {
        if ((v[i] == 0) != (i == 0 || v[i - 1] == 0)) c.bordes.push_back(detail::Borde{i, buffer.char_to_byte(i)});
      }
      c.resueltos = std::move(niveles);
    }
  } else {
    // The paragraph's direction is that of its first strong character.
    bool primero = true;
    hacia_adelante(buffer, 0, [&](char32_t ch) {
      const BidiCategory categoria = plat::unicode::bidi_category(ch);
      if (primero && (categoria == BidiCategory::Left || categoria == BidiCategory::Right)) {
        c.a_la_izquierda = categoria == BidiCategory::Left;
        primero = false;
      }
      return primero;
    });
    // Whether any character is right to left or an Arabic number: text in
    // ASCII alone is not.
    for (const std::string_view trozo : buffer.chunks()) {
      if (std::all_of(trozo.begin(), trozo.end(), [](char b) { return static_cast<unsigned char>(b) < 0x80; }))
        continue;
      for (std::size_t at = 0; at < trozo.size() && !c.bidireccional;) {
        const plat::base::Decoded d = plat::base::decode_utf8(trozo, at);
        const BidiCategory categoria = plat::unicode::bidi_category(d.code_point);
        c.bidireccional = categoria == BidiCategory::Right || categoria == BidiCategory::ArabicNumber;
        at += d.length;
      }
      if (c.bidireccional) break;
    }
  }
  // The map of the earlier revision, which the next one updates.
  if (cortes_ && cortes_->mapa) mapa_previo_ = std::move(cortes_->mapa);
  cortes_ = std::move(c);
  return *cortes_;
}

}  // namespace nivora_widget_text_input
