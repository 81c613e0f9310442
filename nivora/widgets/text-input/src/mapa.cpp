#include "nivora_widget_text_input/mapa.hpp"

#include <algorithm>

#include "nivora_text/measure.hpp"
#include "nivora_widget_text_input/measure.hpp"
#include "plat/base/utf8.hpp"
#include "plat/unicode/bidi.hpp"
#include "plat/unicode/properties.hpp"
#include "prefix.hpp"

namespace nivora_widget_text_input::detail {
namespace {

using nivora_widget_text_editor_core::buffer::Buffer;
using plat::unicode::BidiCategory;

// A stretch with no blank and no level change is cut after a letter that
// joins nothing after it once it is this many characters long.
constexpr std::size_t kPieza = 48;
// How many characters around a piece are laid out with it.
constexpr std::size_t kContexto = 8;
// How deep embeddings, overrides and isolates nest at most.
constexpr std::size_t kProfundidad = 125;

bool es_aislante(char32_t c) { return c >= 0x2066 && c <= 0x2068; }

// Whether a piece may start at `c`, after `previo`, `caracteres` into the
// current one: a letter after a blank, or after a letter that joins nothing
// after it in a long stretch.
bool es_inicio(char32_t previo, char32_t c, std::size_t caracteres) {
  const BidiCategory categoria = plat::unicode::bidi_category(c);
  if (categoria != BidiCategory::Left && categoria != BidiCategory::Right) return false;
  if (!plat::unicode::is_alphabetic(c)) return false;
  if (plat::unicode::is_white_space(previo)) return true;
  return caracteres >= kPieza && plat::unicode::is_alphabetic(previo) && !plat::unicode::joins_to_next(previo);
}

// The widths of the prefixes of bytes [desde, hasta) of `texto`, one per
// character boundary, as `texto` lays them out: the advances of the glyphs
// each character starts, summed. The text around them is there for shaping
// (a contextual form may look across a blank), not measured.
std::vector<float> medir(std::string_view texto, std::size_t desde, std::size_t hasta) {
  std::vector<std::uint32_t> caracter_de_byte(hasta - desde, 0);
  std::size_t caracteres = 0;
  for (std::size_t at = desde; at < hasta; ++caracteres) {
    const std::size_t largo = plat::base::decode_utf8(texto, at).length;
    for (std::size_t b = 0; b < largo && at + b < hasta; ++b)
      caracter_de_byte[at + b - desde] = static_cast<std::uint32_t>(caracteres);
    at += largo;
  }
  std::vector<float> avance(caracteres + 1, 0.0F);
  const nivora_text::Layout layout = disponer(texto);
  for (const auto& run : layout.runs) {
    for (const auto& g : run.glyphs) {
      if (g.cluster >= desde && g.cluster < hasta) avance[caracter_de_byte[g.cluster - desde] + 1] += g.advance;
    }
  }
  for (std::size_t k = 1; k <= caracteres; ++k) avance[k] += avance[k - 1];
  return avance;
}

bool es_control(char32_t c) { return plat::unicode::bidi_category(c) == BidiCategory::Explicit; }

// The byte `caracteres` characters before (or after) byte `at` of `texto`,
// or its start (its end), stopping short of an explicit control: the
// embeddings open around a piece are those open at its start.
std::size_t atras(std::string_view texto, std::size_t at, std::size_t caracteres) {
  for (; caracteres > 0 && at > 0; --caracteres) {
    const plat::base::Decoded d = plat::base::decode_utf8_before(texto, at);
    if (es_control(d.code_point)) break;
    at -= d.length;
  }
  return at;
}
std::size_t adelante(std::string_view texto, std::size_t at, std::size_t caracteres) {
  for (; caracteres > 0 && at < texto.size(); --caracteres) {
    const plat::base::Decoded d = plat::base::decode_utf8(texto, at);
    if (es_control(d.code_point)) break;
    at += d.length;
  }
  return at;
}

// The stack of open embeddings, overrides and isolates after control `c`.
void aplicar(std::u32string& pila, char32_t c) {
  if (c == 0x202C) {  // PDF closes an embedding or override, never an isolate
    if (!pila.empty() && !es_aislante(pila.back())) pila.pop_back();
  } else if (c == 0x2069) {  // PDI closes the innermost isolate and all inside it
    const auto aislante = std::find_if(pila.rbegin(), pila.rend(), es_aislante);
    if (aislante != pila.rend()) pila.erase(std::prev(aislante.base()), pila.end());
  } else if (pila.size() < kProfundidad) {
    pila.push_back(c);
  }
}

std::string en_utf8(const std::u32string& s) {
  std::string out;
  for (const char32_t c : s) plat::base::append_utf8(out, c);
  return out;
}

// The mark that keeps a measured stretch in the line's direction.
std::string_view marca(bool a_la_izquierda) { return a_la_izquierda ? "\u200E" : "\u200F"; }

// The level runs in the order the layout places them (the reordering of
// lines, rule L2), each with its left edge.
std::vector<Corrida> ordenar(std::vector<Corrida> corridas) {
  std::uint8_t alto = 0;
  std::uint8_t impar = 255;
  for (const Corrida& c : corridas) {
    alto = std::max(alto, c.nivel);
    if (c.nivel % 2 == 1) impar = std::min(impar, c.nivel);
  }
  for (int nivel = alto; impar != 255 && nivel >= impar; --nivel) {
    for (std::size_t k = 0; k < corridas.size();) {
      if (corridas[k].nivel < nivel) {
        ++k;
        continue;
      }
      std::size_t fin = k;
      while (fin < corridas.size() && corridas[fin].nivel >= nivel) ++fin;
      std::reverse(corridas.begin() + static_cast<std::ptrdiff_t>(k),
                   corridas.begin() + static_cast<std::ptrdiff_t>(fin));
      k = fin;
    }
  }
  double x = 0;
  for (Corrida& c : corridas) {
    c.x = x;
    x += c.ancho;
  }
  return corridas;
}

}  // namespace

Mapa construir_mapa(const Buffer& buffer, std::unordered_map<std::string, std::vector<float>>& anchos) {
  Mapa mapa;
  const std::size_t n = buffer.len_chars();
  const std::string todo = buffer.slice(0, n);
  plat::unicode::BidiLevels niveles = plat::unicode::bidi_levels(todo);
  mapa.a_la_izquierda = niveles.paragraph % 2 == 0;
  mapa.niveles = std::move(niveles.levels);
  mapa.niveles.resize(n, static_cast<std::uint8_t>(niveles.paragraph));

  // Where pieces and level runs start, and the controls.
  std::vector<std::size_t> bytes{0};  // the first byte of each piece, and the end
  std::vector<Corrida> corridas;
  std::size_t caracteres = 0;
  char32_t previo = 0;
  std::u32string pila;
  mapa.pilas.emplace_back();
  std::size_t i = 0;
  for (std::size_t at = 0; at < todo.size(); ++i) {
    const plat::base::Decoded d = plat::base::decode_utf8(todo, at);
    const char32_t c = d.code_point;
    if (i > 0 && es_inicio(previo, c, caracteres)) {
      mapa.piezas.push_back(Pieza{i, 0});
      bytes.push_back(at);
      mapa.pilas.push_back(en_utf8(pila));
      caracteres = 0;
    }
    if (i == 0 || mapa.niveles[i] != mapa.niveles[i - 1]) corridas.push_back(Corrida{i, i, mapa.niveles[i]});
    if (es_control(c)) {
      mapa.controles.push_back(Control{i, c});
      aplicar(pila, c);
    }
    ++caracteres;
    at += d.length;
    previo = c;
  }
  mapa.piezas.insert(mapa.piezas.begin(), Pieza{});
  mapa.piezas.push_back(Pieza{n, 0});
  bytes.push_back(todo.size());

  // Each piece measured with the characters around it, once for each text
  // and surroundings; the runs that start in it get the width before them.
  // Pieces edits left behind are dropped once they outnumber the text's.
  if (anchos.size() > 2 * mapa.piezas.size() + kPieza) anchos.clear();
  const std::string_view mark = marca(mapa.a_la_izquierda);
  std::string clave;
  std::size_t corrida = 0;
  for (std::size_t k = 0; k + 1 < mapa.piezas.size(); ++k) {
    const std::size_t desde = atras(todo, bytes[k], kContexto);
    const std::size_t hasta = adelante(todo, bytes[k + 1], kContexto);
    clave.assign(mark);
    clave += mapa.pilas[k];
    const std::size_t prefijo = clave.size();
    clave.append(todo, desde, hasta - desde);
    const std::size_t b0 = prefijo + bytes[k] - desde;
    const std::size_t b1 = b0 + bytes[k + 1] - bytes[k];
    clave.push_back('\0');
    clave.append(std::to_string(b0)).push_back(',');
    clave.append(std::to_string(b1));
    auto it = anchos.find(clave);
    if (it == anchos.end())
      it = anchos.emplace(clave, medir(std::string_view(clave).substr(0, hasta - desde + prefijo), b0, b1)).first;
    const std::vector<float>& prefijos = it->second;
    const Pieza& inicio = mapa.piezas[k];
    for (; corrida < corridas.size() && corridas[corrida].desde < mapa.piezas[k + 1].en; ++corrida)
      corridas[corrida].antes = inicio.antes + prefijos[corridas[corrida].desde - inicio.en];
    mapa.piezas[k + 1].antes = inicio.antes + prefijos.back();
  }
  for (std::size_t k = 0; k < corridas.size(); ++k) {
    corridas[k].hasta = k + 1 < corridas.size() ? corridas[k + 1].desde : n;
    corridas[k].ancho =
        (k + 1 < corridas.size() ? corridas[k + 1].antes : mapa.piezas.back().antes) - corridas[k].antes;
  }
  mapa.corridas = ordenar(std::move(corridas));
  return mapa;
}

nivora_text::Layout disponer(std::string_view texto) {
  return nivora_text::with_measure_ts([&](nivora_text::Typesetter& typesetter) {
    nivora_text::TextBlock block;
    block.text = texto;
    block.size = 13.0F;
    block.line_height = 1.2F;
    return nivora_text::layout_block(typesetter, block);
  });
}

double ancho_hasta(const Mapa& mapa, const Buffer& buffer, std::size_t i) {
  const auto pieza = std::prev(std::upper_bound(mapa.piezas.begin(), mapa.piezas.end(), i,
                                                [](std::size_t v, const Pieza& p) { return v < p.en; }));
  if (pieza->en == i) return pieza->antes;
  // The rest of the piece as a prefix ending at i lays it out: shaped after
  // what comes before it, with nothing after it.
  const std::size_t desde = pieza->en > kContexto ? pieza->en - kContexto : 0;
  const std::string antes = buffer.slice(desde, pieza->en);
  std::string texto(marca(mapa.a_la_izquierda));
  texto += mapa.pilas[static_cast<std::size_t>(pieza - mapa.piezas.begin())];
  texto += std::string_view(antes).substr(atras(antes, antes.size(), kContexto));
  const std::size_t b0 = texto.size();
  texto += buffer.slice(pieza->en, i);
  return pieza->antes + medir(texto, b0, texto.size()).back();
}

std::size_t pieza_antes(const Mapa& mapa, double x) {
  const auto it =
      std::upper_bound(mapa.piezas.begin(), mapa.piezas.end(), x, [](double v, const Pieza& p) { return v < p.antes; });
  return it == mapa.piezas.begin() ? 0 : static_cast<std::size_t>(it - mapa.piezas.begin()) - 1;
}

std::size_t pieza_despues(const Mapa& mapa, double x) {
  const auto it =
      std::lower_bound(mapa.piezas.begin(), mapa.piezas.end(), x, [](const Pieza& p, double v) { return p.antes < v; });
  return std::min(static_cast<std::size_t>(it - mapa.piezas.begin()), mapa.piezas.size() - 1);
}

std::u32string abiertos_antes(const Mapa& mapa, std::size_t i) {
  std::u32string pila;
  for (const Control& control : mapa.controles) {
    if (control.en >= i) break;
    aplicar(pila, control.c);
  }
  return pila;
}

}  // namespace nivora_widget_text_input::detail
