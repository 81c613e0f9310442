#include "nivora_widget_text_input/mapa.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <future>
#include <iterator>
#include <limits>
#include <mutex>
#include <utility>

#include "nivora_text/measure.hpp"
#include "nivora_widget_text_input/measure.hpp"
#include "plat/base/crew.hpp"
#include "plat/base/invariant.hpp"
#include "plat/base/prefault.hpp"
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
// The deepest level an embedding, override or isolate may open.
constexpr std::uint8_t kProfundidad = 125;

bool es_aislante(char32_t c) { return c >= 0x2066 && c <= 0x2068; }
constexpr char32_t kFsi = 0x2068;
constexpr char32_t kLri = 0x2066;
constexpr char32_t kRli = 0x2067;
// An embedding or override, or its end.
bool es_embebido(char32_t c) { return c >= 0x202A && c <= 0x202E; }

// Whether a piece may start at `c`, after `previo`, `caracteres` into the
// current one: a letter after a blank, or after a letter that joins nothing
// after it in a long stretch. `previo` is the last character before `c`
// that opens or closes no embedding or override: one between them sets the
// letter at another level, which shaping never joins to what precedes it.
// (An isolate's ends are characters of the text around it, resolved with it.)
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
  // Shaped as `disponer` lays it out, past the typesetter's cache: the map
  // keeps the widths of each piece itself.
  const std::vector<plat::fonts::GlyphAdvance> glifos =
      nivora_text::with_measure_ts([&](nivora_text::Typesetter& typesetter) {
        return typesetter.advances_spans(texto, 13.0F, 400.0F, 1.2F, {desde, hasta});
      });
  for (const plat::fonts::GlyphAdvance& g : glifos) avance[caracter_de_byte[g.cluster - desde] + 1] += g.advance;
  // Summed in double: a long piece's sums in floats drift by more than the
  // box may place a glyph off.
  double suma = 0;
  for (std::size_t k = 1; k <= caracteres; ++k) {
    suma += avance[k];
    avance[k] = static_cast<float>(suma);
  }
  return avance;
}

bool es_control(char32_t c) { return plat::unicode::bidi_category(c) == BidiCategory::Explicit; }

// Whether `texto` holds a paragraph separator: LF, CR, U+001C to U+001E,
// U+0085 or U+2029. Its lowest byte first tells in one pass it holds none of
// the first five.
bool tiene_separador(std::string_view texto) {
  unsigned char menor = 0xFF;
  for (const char b : texto) menor = std::min(menor, static_cast<unsigned char>(b));
  if (menor < 0x1F && std::any_of(texto.begin(), texto.end(), [](char b) {
        return b == '\n' || b == '\r' || (b >= '\x1C' && b <= '\x1E');
      }))
    return true;
  return texto.find("\xC2\x85") != std::string_view::npos || texto.find("\xE2\x80\xA9") != std::string_view::npos;
}

// Calls `cada(at, c)` for each explicit control `c` of `texto`, at its byte
// `at`, in order, until it returns false. They are found by their bytes:
// U+202A to U+202E are E2 80 AA..AE, U+2066 to U+2069 are E2 81 A6..A9.
template <class F>
void por_cada_control(std::string_view texto, F&& cada) {
  for (std::size_t i = texto.find('\xE2'); i != std::string_view::npos && i + 2 < texto.size();
       i = texto.find('\xE2', i + 1)) {
    const auto b1 = static_cast<unsigned char>(texto[i + 1]);
    const auto b2 = static_cast<unsigned char>(texto[i + 2]);
    if (!((b1 == 0x80 && b2 >= 0xAA && b2 <= 0xAE) || (b1 == 0x81 && b2 >= 0xA6 && b2 <= 0xA9))) continue;
    if (!cada(i, static_cast<char32_t>(0x2000 + ((b1 & 0x3FU) << 6U) + (b2 & 0x3FU)))) return;
  }
}

bool es_fuerte(char32_t c) {
  const BidiCategory categoria = plat::unicode::bidi_category(c);
  return categoria == BidiCategory::Left || categoria == BidiCategory::Right;
}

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

// The script of the first character at or after byte `at` of `texto` (the
// last before it when `atras_de` is set) that has one of its own, looking
// at most kContexto characters and never past an explicit control.
std::optional<std::int32_t> escritura_cerca(std::string_view texto, std::size_t at, bool atras_de) {
  for (std::size_t k = 0; k < kContexto && (atras_de ? at > 0 : at < texto.size()); ++k) {
    const plat::base::Decoded d =
        atras_de ? plat::base::decode_utf8_before(texto, at) : plat::base::decode_utf8(texto, at);
    if (es_control(d.code_point)) break;
    if (const auto propia = plat::unicode::own_script(d.code_point)) return propia;
    at = atras_de ? at - d.length : at + d.length;
  }
  return std::nullopt;
}

// Where the text a piece starting at byte `at` is measured with starts:
// kContexto characters before it, or none when the letter nearest before it
// is of another script than its first letter. The blanks, digits and signs
// between then take that letter's script, so shaping never puts them with
// the piece, whose first character, a letter, takes its level whatever
// precedes it.
std::size_t contexto_antes(std::string_view texto, std::size_t at) {
  const auto propia = escritura_cerca(texto, at, false);
  const auto antes = escritura_cerca(texto, at, true);
  if (propia && antes && *propia != *antes) return at;
  return atras(texto, at, kContexto);
}

// Where the text a piece [desde, hasta) is measured with ends: kContexto
// characters after it, or only the letter that starts the next piece when
// its script is another than the piece's last one's. The piece's trailing
// blanks, digits and signs then take the piece's script, so shaping never
// puts them with that letter, and their level is set by it, the nearest
// strong character after them.
std::size_t contexto_despues(std::string_view texto, std::size_t desde, std::size_t hasta) {
  if (hasta < texto.size()) {
    const plat::base::Decoded siguiente = plat::base::decode_utf8(texto, hasta);
    const auto suya = plat::unicode::own_script(siguiente.code_point);
    const auto propia = escritura_cerca(texto.substr(desde, hasta - desde), hasta - desde, true);
    if (suya && propia && *suya != *propia) return hasta + siguiente.length;
  }
  return adelante(texto, hasta, kContexto);
}

// What is open at a point of a line, kept as the bidirectional algorithm
// keeps it (rules X1 to X8): the embeddings, overrides and isolates in force,
// each at the next level of its direction above the one before, up to the
// deepest level allowed; past it, only counts of the openers ignored, which
// their ends take away before they close anything in force. Its characters
// are those in force, then the ignored embeddings, then the ignored
// isolates: opened again in that order after a mark of the line's direction,
// they set the same up again. A first-strong isolate is given as the isolate
// it resolved to in the whole text.
class Abiertos {
 public:
  explicit Abiertos(bool a_la_izquierda, std::u32string_view caracteres = {})
      : parrafo_(a_la_izquierda ? 0 : 1) {
    for (const char32_t c : caracteres) aplicar(c);
  }

  [[nodiscard]] const std::u32string& caracteres() const { return caracteres_; }

  // After the explicit control `c`.
  void aplicar(char32_t c) {
    INVARIANT(c != kFsi, "a first-strong isolate is opened as the isolate it resolved to");
    if (c == 0x202C) {  // PDF
      if (aislados_ignorados_ > 0) return;
      if (embebidos_ignorados_ > 0) {
        --embebidos_ignorados_;
        caracteres_.pop_back();
      } else if (!niveles_.empty() && !es_aislante(caracteres_.back())) {
        quitar();
      }
    } else if (c == 0x2069) {  // PDI
      if (aislados_ignorados_ > 0) {
        --aislados_ignorados_;
        caracteres_.pop_back();
        return;
      }
      if (aislados_ == 0) return;
      // It closes the innermost isolate in force and all inside it.
      embebidos_ignorados_ = 0;
      caracteres_.resize(niveles_.size());
      while (!es_aislante(caracteres_.back())) quitar();
      quitar();
      --aislados_;
    } else {
      const std::uint8_t arriba = niveles_.empty() ? parrafo_ : niveles_.back();
      const bool derecha = c == 0x202B || c == 0x202E || c == kRli;
      const auto nivel = static_cast<std::uint8_t>(derecha ? (arriba + 1) | 1 : (arriba + 2) & ~1);
      if (nivel <= kProfundidad && aislados_ignorados_ == 0 && embebidos_ignorados_ == 0) {
        caracteres_.push_back(c);
        niveles_.push_back(nivel);
        aislados_ += es_aislante(c) ? 1 : 0;
      } else if (es_aislante(c)) {
        ++aislados_ignorados_;
        caracteres_.push_back(c);
      } else if (aislados_ignorados_ == 0) {
        ++embebidos_ignorados_;
        caracteres_.push_back(c);
      }
    }
  }

 private:
  void quitar() {
    caracteres_.pop_back();
    niveles_.pop_back();
  }

  std::uint8_t parrafo_;
  std::u32string caracteres_;
  std::vector<std::uint8_t> niveles_;  // of those in force
  std::size_t aislados_ = 0;           // isolates in force
  std::size_t embebidos_ignorados_ = 0;
  std::size_t aislados_ignorados_ = 0;
};

// Whether `c` separates paragraphs: LF, CR, U+001C to U+001E, NEL or PS.
bool es_separador(char32_t c) {
  return c == '\n' || c == '\r' || (c >= 0x1C && c <= 0x1E) || c == 0x85 || c == 0x2029;
}

// The isolate each first-strong isolate of `texto` resolves to, in order:
// RLI when the first strong character after it, up to its matching PDI or
// the paragraph's end and outside the isolates within it, runs right to
// left, LRI otherwise. An isolate within is passed over to its matching
// PDI, so each character is read for one of them at most.
std::vector<Fsi> resolver_fsi(std::string_view texto) {
  std::vector<Fsi> out;
  if (texto.find("\u2068") == std::string_view::npos) return out;
  // The ends of the isolates, each opening one with the place of its PDI.
  struct Extremo {
    std::size_t byte = 0;
    bool abre = false;
    std::size_t pareja = std::string::npos;
  };
  std::vector<Extremo> extremos;
  std::vector<std::size_t> sin_cerrar;
  por_cada_control(texto, [&](std::size_t at, char32_t c) {
    if (es_aislante(c)) {
      sin_cerrar.push_back(extremos.size());
      extremos.push_back(Extremo{at, true});
    } else if (c == 0x2069) {
      if (!sin_cerrar.empty()) {
        extremos[sin_cerrar.back()].pareja = extremos.size();
        sin_cerrar.pop_back();
      }
      extremos.push_back(Extremo{at, false});
    }
    return true;
  });
  for (std::size_t k = 0; k < extremos.size(); ++k) {
    if (!extremos[k].abre || plat::base::decode_utf8(texto, extremos[k].byte).code_point != kFsi) continue;
    char32_t como = kLri;
    std::size_t j = k + 1;  // the next end of an isolate
    for (std::size_t at = extremos[k].byte + 3; at < texto.size();) {
      if (j < extremos.size() && extremos[j].byte == at) {
        // Its own PDI, or an isolate within that runs to the paragraph's end.
        if (!extremos[j].abre || extremos[j].pareja == std::string::npos) break;
        at = extremos[extremos[j].pareja].byte + 3;
        j = extremos[j].pareja + 1;
        continue;
      }
      const plat::base::Decoded d = plat::base::decode_utf8(texto, at);
      if (es_separador(d.code_point)) break;
      const BidiCategory categoria = plat::unicode::bidi_category(d.code_point);
      if (categoria == BidiCategory::Left || categoria == BidiCategory::Right) {
        como = categoria == BidiCategory::Left ? kLri : kRli;
        break;
      }
      at += d.length;
    }
    out.push_back(Fsi{extremos[k].byte, como});
  }
  return out;
}

// The control `c` at byte `at` of the text of `fsi`, a first-strong isolate
// given as the isolate it resolved to.
char32_t resuelto(const std::vector<Fsi>& fsi, std::size_t at, char32_t c) {
  if (c != kFsi) return c;
  const auto it =
      std::lower_bound(fsi.begin(), fsi.end(), at, [](const Fsi& f, std::size_t byte) { return f.byte < byte; });
  INVARIANT(it != fsi.end() && it->byte == at, "each first-strong isolate is resolved");
  return it->como;
}

// The opening characters open at the start of piece k.
std::string_view pila_de(const Mapa& mapa, std::size_t k) {
  return mapa.pila_de_pieza.empty() ? std::string_view() : std::string_view(mapa.pilas[mapa.pila_de_pieza[k]]);
}

// The place of the stack `pila` in the map's stacks, which take it when it
// is not among them yet.
std::uint32_t indice_de_pila(Mapa& mapa, std::string_view pila) {
  const auto it = std::find(mapa.pilas.begin(), mapa.pilas.end(), pila);
  if (it != mapa.pilas.end()) return static_cast<std::uint32_t>(it - mapa.pilas.begin());
  INVARIANT(mapa.pilas.size() < UINT32_MAX, "a map's stacks are counted in 32 bits");
  mapa.pilas.emplace_back(pila);
  return static_cast<std::uint32_t>(mapa.pilas.size() - 1);
}

// The mark that keeps a measured stretch in the line's direction.
std::string_view marca(bool a_la_izquierda) { return a_la_izquierda ? "\u200E" : "\u200F"; }

// The level runs in the order the layout places them (the reordering of
// lines, rule L2), each with its left edge.
std::vector<Corrida> ordenar(std::vector<Corrida> corridas) {
  plat::unicode::reorder_visually(std::span<Corrida>(corridas), [](const Corrida& c) { return c.nivel; });
  double x = 0;
  for (Corrida& c : corridas) {
    c.x = x;
    x += c.ancho;
  }
  return corridas;
}

// The stretch an edit changed: bytes [desde, hasta_viejo) of the old text
// became [desde, hasta_nuevo) of the new one, which start `caracter`
// characters in and end `fin_viejo` and `fin_nuevo` characters in.
struct Cambio {
  std::size_t desde = 0;
  std::size_t hasta_viejo = 0;
  std::size_t hasta_nuevo = 0;
  std::size_t caracter = 0;
  std::size_t fin_viejo = 0;
  std::size_t fin_nuevo = 0;
};

bool continua(unsigned char b) { return (b & 0xC0) == 0x80; }

// How many bytes `a` and `b` share at their start, and at their end (at
// most `tope`), compared a block at a time.
constexpr std::size_t kBloqueComparado = 4096;
std::size_t comun_al_inicio(std::string_view a, std::string_view b) {
  const std::size_t corto = std::min(a.size(), b.size());
  std::size_t p = 0;
  while (p + kBloqueComparado <= corto && std::memcmp(a.data() + p, b.data() + p, kBloqueComparado) == 0)
    p += kBloqueComparado;
  while (p < corto && a[p] == b[p]) ++p;
  return p;
}
std::size_t comun_al_final(std::string_view a, std::string_view b, std::size_t tope) {
  std::size_t s = 0;
  while (s + kBloqueComparado <= tope && std::memcmp(a.data() + a.size() - s - kBloqueComparado,
                                                     b.data() + b.size() - s - kBloqueComparado, kBloqueComparado) == 0)
    s += kBloqueComparado;
  while (s < tope && a[a.size() - 1 - s] == b[b.size() - 1 - s]) ++s;
  return s;
}

// What differs between the map's text and `nuevo`: one stretch, the common
// start and end left out, on character boundaries. None when the edit added
// or removed an explicit control, which changes what is open around every
// piece after it.
std::optional<Cambio> cambio(const Mapa& previo, std::string_view nuevo) {
  const std::string_view viejo = previo.texto;
  const std::size_t corto = std::min(viejo.size(), nuevo.size());
  std::size_t p = comun_al_inicio(viejo, nuevo);
  while (p > 0 && ((p < viejo.size() && continua(viejo[p])) || (p < nuevo.size() && continua(nuevo[p])))) --p;
  std::size_t s = comun_al_final(viejo, nuevo, corto - p);
  while (s > 0 && continua(nuevo[nuevo.size() - s])) --s;
  const std::string_view quitado = viejo.substr(p, viejo.size() - s - p);
  const std::string_view puesto = nuevo.substr(p, nuevo.size() - s - p);
  if (tiene_control_explicito(quitado) || tiene_control_explicito(puesto)) return std::nullopt;
  // The characters before it: those before the piece it starts in, and
  // that piece's up to it.
  const auto pieza = std::prev(std::upper_bound(previo.piezas.begin(), previo.piezas.end(), p,
                                                [](std::size_t b, const Pieza& q) { return b < q.byte; }));
  Cambio c{p, viejo.size() - s, nuevo.size() - s,
           pieza->en + plat::base::count_utf8_chars(nuevo.substr(pieza->byte, p - pieza->byte))};
  c.fin_viejo = c.caracter + plat::base::count_utf8_chars(quitado);
  c.fin_nuevo = c.caracter + plat::base::count_utf8_chars(puesto);
  return c;
}

// How many parts work on n items is split into: one for each core, each of
// at least so many items that handing it over costs less than it saves.
std::size_t partes_de(std::size_t n) {
  constexpr std::size_t kPorParte = 64;
  return std::max<std::size_t>(1, std::min<std::size_t>(plat::base::usable_cores(), n / kPorParte));
}

// Calls `parte(p, desde, hasta)` for each of the `partes` parts of [0, n),
// at once on helper threads unless another map is using them. The helpers
// live as long as the process, each with its own measuring typesetter.
void en_partes(std::size_t n, std::size_t partes,
               const std::function<void(std::size_t, std::size_t, std::size_t)>& parte) {
  static auto* const crew = new plat::base::Crew;  // never destroyed: parked helpers end with the process
  static std::mutex ocupada;
  const auto una = [&](std::size_t p) { parte(p, n * p / partes, n * (p + 1) / partes); };
  const std::unique_lock<std::mutex> turno(ocupada, std::try_to_lock);
  if (partes < 2 || !turno.owns_lock()) {
    for (std::size_t p = 0; p < partes; ++p) una(p);
    return;
  }
  crew->run(static_cast<std::uint32_t>(partes), [&](std::uint32_t p) { una(p); });
}

// The prefix widths of the map's pieces, each measured with the characters
// around it once for each text and surroundings.
class Medidor {
 public:
  Medidor(std::string_view todo, bool a_la_izquierda, Anchos& anchos)
      : todo_(todo), marca_(marca(a_la_izquierda)), anchos_(anchos) {
    anchos_.preparar();
  }

  const std::vector<float>& prefijos(const Mapa& mapa, std::size_t k) { return *prefijos(mapa, k, k + 1).front(); }

  // Those of pieces [desde, hasta). The keys are made and looked up in parts
  // at once (the widths are only read meanwhile), each part setting aside
  // the keys it did not find by the shard of the widths they go to; then
  // the shards are filled at once, each key measured the first time a shard
  // meets it.
  std::vector<const std::vector<float>*> prefijos(const Mapa& mapa, std::size_t desde, std::size_t hasta) {
    const std::size_t n = hasta - desde;
    const std::size_t partes = partes_de(n);
    std::vector<const std::vector<float>*> out;
    out.reserve(n);
    plat::base::prefault(out.data(), n * sizeof(out.front()));
    out.resize(n, nullptr);
    std::vector<Faltan> faltan(partes);
    en_partes(n, partes, [&](std::size_t p, std::size_t i0, std::size_t i1) {
      Faltan& f = faltan[p];
      f.por_parte.resize(Anchos::kPartes);
      std::string texto;
      for (std::size_t i = i0; i < i1; ++i) {
        const Medida medida = clave(mapa, desde + i, texto);
        const std::size_t parte = Anchos::parte_de(texto);
        const Anchos::Parte& anchos = anchos_.parte(parte);
        if (const auto it = anchos.find(texto); it != anchos.end()) {
          out[i] = &it->second;
        } else {
          f.por_parte[parte].push_back(Falta{i, f.claves.size(), texto.size(), medida});
          f.claves += texto;
        }
      }
    });
    std::size_t nuevas = 0;
    for (const Faltan& f : faltan) nuevas += f.claves.size();
    std::atomic<std::size_t> siguiente{0};
    en_partes(Anchos::kPartes, nuevas > 0 ? partes : 1, [&](std::size_t, std::size_t, std::size_t) {
      std::string texto;
      for (std::size_t parte; (parte = siguiente++) < Anchos::kPartes;) {
        Anchos::Parte& anchos = anchos_.parte(parte);
        for (const Faltan& f : faltan) {
          for (const Falta& falta : f.por_parte[parte]) {
            texto.assign(f.claves, falta.en, falta.largo);
            const auto [it, primera] = anchos.try_emplace(texto);
            if (primera) {
              const Medida& m = falta.medida;
              it->second = medir(std::string_view(texto).substr(0, m.medido), m.b0, m.b1);
            }
            out[falta.i] = &it->second;
          }
        }
      }
    });
    return out;
  }

 private:
  // Where a piece lies in the text its key measures.
  struct Medida {
    std::size_t medido = 0;  // the bytes of the key measured
    std::size_t b0 = 0;      // the piece's bytes in them
    std::size_t b1 = 0;
  };
  // A piece whose key was not found, its key at `en` in its part's keys.
  struct Falta {
    std::size_t i = 0;
    std::size_t en = 0;
    std::size_t largo = 0;
    Medida medida;
  };
  // The keys one part did not find, one after the other, and their pieces
  // by the shard of the widths they go to.
  struct Faltan {
    std::string claves;
    std::vector<std::vector<Falta>> por_parte;
  };

  // Piece k's key into `texto`: the text measured (the line's mark, the
  // embeddings open at the piece's start, the piece with the characters
  // around it that can change it), then where the piece lies in it.
  Medida clave(const Mapa& mapa, std::size_t k, std::string& texto) const {
    const std::size_t b_desde = mapa.piezas[k].byte;
    const std::size_t b_hasta = mapa.piezas[k + 1].byte;
    const std::size_t desde = contexto_antes(todo_, b_desde);
    const std::size_t hasta = contexto_despues(todo_, b_desde, b_hasta);
    texto.assign(marca_);
    texto += pila_de(mapa, k);
    const std::size_t prefijo = texto.size();
    if (mapa.fsi.empty()) {
      texto.append(todo_, desde, hasta - desde);
    } else {
      texto += con_fsi_resueltos(mapa, std::string(todo_.substr(desde, hasta - desde)), desde);
    }
    Medida out{.medido = texto.size(), .b0 = prefijo + b_desde - desde};
    out.b1 = out.b0 + b_hasta - b_desde;
    texto.push_back('\0');
    texto.append(std::to_string(out.b0)).push_back(',');
    texto.append(std::to_string(out.b1));
    return out;
  }

  std::string_view todo_;
  std::string_view marca_;
  Anchos& anchos_;
};

// The level of the first strong character of `texto` outside isolates,
// `aislados` of them open at its start (and as many at its end when none).
std::optional<std::uint8_t> primer_fuerte(std::string_view texto, std::size_t& aislados) {
  for (std::size_t at = 0; at < texto.size();) {
    const plat::base::Decoded d = plat::base::decode_utf8(texto, at);
    at += d.length;
    if (es_aislante(d.code_point)) {
      ++aislados;
    } else if (d.code_point == 0x2069) {
      aislados -= aislados > 0 ? 1 : 0;
    } else if (aislados == 0) {
      const BidiCategory categoria = plat::unicode::bidi_category(d.code_point);
      if (categoria == BidiCategory::Left) return 0;
      if (categoria == BidiCategory::Right) return 1;
    }
  }
  return std::nullopt;
}

std::uint8_t nivel_de_parrafo(std::string_view texto) {
  std::size_t aislados = 0;
  return primer_fuerte(texto, aislados).value_or(0);
}

// The levels of the whole text, and what an edit of it asks of it later.
Niveles niveles_de_todo(std::string_view texto) {
  Niveles out{plat::unicode::bidi_levels(texto)};
  std::size_t i = 0;
  for (std::size_t at = 0; at < texto.size(); ++i) {
    const plat::base::Decoded d = plat::base::decode_utf8(texto, at);
    at += d.length;
    out.lejos = out.lejos || plat::unicode::bidi_reaches_far(d.code_point);
    out.clases |= plat::unicode::bidi_classes(d.code_point);
    const BidiCategory categoria = plat::unicode::bidi_category(d.code_point);
    if (categoria == BidiCategory::Left && out.izquierda == std::string::npos) out.izquierda = i;
    if (categoria == BidiCategory::Right && out.derecha == std::string::npos) out.derecha = i;
  }
  return out;
}

// A line from this many characters on has its levels resolved beside the
// measuring of its pieces when its map is made anew.
constexpr std::size_t kLineaLarga = 1 << 16;

// A character of the text and the byte it starts at.
struct Lugar {
  std::size_t i = 0;
  std::size_t at = 0;
};

// Finds where pieces start in the text from `desde`, where one starts with
// `pila` open, up to byte `hasta`: calls `pieza(i, at, abiertos)` for each
// later one, with the characters of what is then open, until it returns
// false, and `control(i, c)` for each explicit control, first-strong
// isolates resolved by `fsi`.
template <class EnPieza, class EnControl>
void hallar_piezas(std::string_view todo, const std::vector<Fsi>& fsi, Lugar desde, std::size_t hasta,
                   Abiertos& pila, EnPieza&& pieza, EnControl&& control) {
  char32_t previo_c = 0;
  std::size_t caracteres = 0;
  std::size_t i = desde.i;
  for (std::size_t at = desde.at; at < hasta; ++i) {
    const plat::base::Decoded d = plat::base::decode_utf8(todo, at);
    const char32_t c = d.code_point;
    if (i > desde.i && es_inicio(previo_c, c, caracteres)) {
      if (!pieza(i, at, pila.caracteres())) return;
      caracteres = 0;
    }
    if (es_control(c)) {
      const char32_t como = resuelto(fsi, at, c);
      control(i, como);
      pila.aplicar(como);
    }
    ++caracteres;
    at += d.length;
    if (!es_embebido(c)) previo_c = c;
  }
}

// The first byte at or after `at` where a piece starts whatever came before:
// a letter after a blank. The text's end when none does before `hasta`.
std::size_t inicio_seguro(std::string_view todo, std::size_t at, std::size_t hasta) {
  while (at < todo.size() && continua(static_cast<unsigned char>(todo[at]))) ++at;
  char32_t previo_c = 0;
  for (std::size_t atras_de = at; atras_de > 0;) {
    const plat::base::Decoded d = plat::base::decode_utf8_before(todo, atras_de);
    atras_de -= d.length;
    if (!es_embebido(d.code_point)) {
      previo_c = d.code_point;
      break;
    }
  }
  while (at < hasta) {
    const plat::base::Decoded d = plat::base::decode_utf8(todo, at);
    if (plat::unicode::is_white_space(previo_c) && es_inicio(previo_c, d.code_point, 0)) return at;
    if (!es_embebido(d.code_point)) previo_c = d.code_point;
    at += d.length;
  }
  return todo.size();
}

// The pieces and explicit controls of a map made anew, found in parts at
// once for a long text: each part starts where a piece starts whatever came
// before, found first with what is open there. The parts count what they
// find, then put it in place, so that it is held once.
void hallar_todas(std::string_view todo, bool con_pilas, Mapa& mapa) {
  const std::size_t partes = todo.size() >= kLineaLarga ? partes_de(todo.size() / 1024) : 1;
  std::vector<Lugar> desde{Lugar{}};
  std::vector<Abiertos> pilas{Abiertos(mapa.a_la_izquierda)};
  // A part's start is looked for this many bytes on at most: a text with no
  // blank near there (one long word) is left to the part before.
  constexpr std::size_t kBusqueda = 4096;
  for (std::size_t p = 1; p < partes; ++p) {
    const std::size_t nominal = std::max(desde.back().at + 1, todo.size() * p / partes);
    const std::size_t at = inicio_seguro(todo, nominal, std::min(todo.size(), nominal + kBusqueda));
    if (at >= todo.size()) continue;
    const std::string_view entre = todo.substr(desde.back().at, at - desde.back().at);
    desde.push_back(Lugar{desde.back().i + plat::base::count_utf8_chars(entre), at});
    Abiertos pila = pilas.back();
    if (con_pilas) {
      por_cada_control(entre, [&](std::size_t b, char32_t c) {
        pila.aplicar(resuelto(mapa.fsi, desde[desde.size() - 2].at + b, c));
        return true;
      });
    }
    pilas.push_back(std::move(pila));
  }
  // What each part finds: how many pieces and controls, and which stack of
  // its own each of its pieces starts with, each stack once.
  struct Parte {
    std::size_t piezas = 0;
    std::size_t controles = 0;
    std::vector<std::uint32_t> pila_de_pieza;
    std::vector<std::u32string> pilas;
    std::vector<std::uint32_t> en_el_mapa;  // the place of each of them in the map's stacks
  };
  std::vector<Parte> halladas(desde.size());
  const auto fin = [&](std::size_t p) { return p + 1 < desde.size() ? desde[p + 1].at : todo.size(); };
  en_partes(desde.size(), desde.size(), [&](std::size_t p, std::size_t, std::size_t) {
    Parte& h = halladas[p];
    std::unordered_map<std::u32string, std::uint32_t> vistas;
    const std::u32string* ultima = nullptr;
    std::uint32_t cual = 0;
    const auto con = [&](const std::u32string& abiertos) {
      ++h.piezas;
      if (!con_pilas) return;
      if (ultima == nullptr || *ultima != abiertos) {
        const auto [it, nueva] = vistas.try_emplace(abiertos, static_cast<std::uint32_t>(h.pilas.size()));
        if (nueva) h.pilas.push_back(abiertos);
        ultima = &it->first;
        cual = it->second;
      }
      h.pila_de_pieza.push_back(cual);
    };
    Abiertos pila = pilas[p];
    con(pila.caracteres());  // the part's first piece
    hallar_piezas(
        todo, mapa.fsi, desde[p], fin(p), pila,
        [&](std::size_t, std::size_t, const std::u32string& abiertos) {
          con(abiertos);
          return true;
        },
        [&](std::size_t, char32_t) { ++h.controles; });
  });
  // The stacks of all parts, each once, the empty one first; then where
  // each part puts what it found.
  std::unordered_map<std::u32string, std::uint32_t> todas;
  if (con_pilas) {
    mapa.pilas.assign(1, std::string());
    todas.emplace(std::u32string(), 0);
  }
  std::vector<std::size_t> primera_pieza;
  std::vector<std::size_t> primer_control;
  std::size_t piezas = 0;
  std::size_t controles = 0;
  for (Parte& h : halladas) {
    primera_pieza.push_back(piezas);
    primer_control.push_back(controles);
    piezas += h.piezas;
    controles += h.controles;
    for (const std::u32string& pila : h.pilas) {
      const auto [it, nueva] = todas.try_emplace(pila, static_cast<std::uint32_t>(mapa.pilas.size()));
      if (nueva) mapa.pilas.push_back(plat::base::encode_utf8_all(pila));
      h.en_el_mapa.push_back(it->second);
    }
  }
  INVARIANT(mapa.pilas.size() <= UINT32_MAX, "a map's stacks are counted in 32 bits");
  // Backed at once: touched a page at a time, fresh memory costs far more.
  mapa.piezas.reserve(piezas + 1);
  plat::base::prefault(mapa.piezas.data(), (piezas + 1) * sizeof(Pieza));
  mapa.piezas.resize(piezas);
  if (con_pilas) {
    mapa.pila_de_pieza.reserve(piezas);
    plat::base::prefault(mapa.pila_de_pieza.data(), piezas * sizeof(std::uint32_t));
    mapa.pila_de_pieza.resize(piezas);
  }
  mapa.controles.reserve(controles);
  plat::base::prefault(mapa.controles.data(), controles * sizeof(Control));
  mapa.controles.resize(controles);
  en_partes(desde.size(), desde.size(), [&](std::size_t p, std::size_t, std::size_t) {
    const Parte& h = halladas[p];
    std::size_t k = primera_pieza[p];
    std::size_t c = primer_control[p];
    const auto poner = [&](std::size_t i, std::size_t at) {
      if (con_pilas) mapa.pila_de_pieza[k] = h.en_el_mapa[h.pila_de_pieza[k - primera_pieza[p]]];
      mapa.piezas[k++] = Pieza{i, 0, at};
    };
    poner(desde[p].i, desde[p].at);
    Abiertos pila = pilas[p];
    hallar_piezas(
        todo, mapa.fsi, desde[p], fin(p), pila,
        [&](std::size_t i, std::size_t at, const std::u32string&) {
          poner(i, at);
          return true;
        },
        [&](std::size_t i, char32_t ch) { mapa.controles[c++] = Control{i, ch}; });
  });
}

// How far from an edit the strong characters that bound what it changes
// are looked for; past it the whole text is resolved again.
constexpr std::size_t kVentana = 4096;

bool cierra_aislado(char32_t c) { return c == 0x2069; }

// The character the isolate initiator that the PDI at character `en` of
// the map matches is at, or the PDI that the initiator there matches: none
// when it matches none, or none within kVentana characters.
std::optional<std::size_t> pareja(const std::vector<Control>& controles, std::size_t en) {
  const auto it = std::lower_bound(controles.begin(), controles.end(), en,
                                   [](const Control& c, std::size_t v) { return c.en < v; });
  INVARIANT(it != controles.end() && it->en == en, "the map holds each explicit control");
  const auto k = static_cast<std::size_t>(it - controles.begin());
  std::size_t dentro = 0;  // isolates opened and closed between them
  if (cierra_aislado(it->c)) {
    for (std::size_t j = k; j-- > 0 && controles[j].en + kVentana >= en;) {
      if (cierra_aislado(controles[j].c)) {
        ++dentro;
      } else if (es_aislante(controles[j].c)) {
        if (dentro == 0) return controles[j].en;
        --dentro;
      }
    }
  } else {
    for (std::size_t j = k + 1; j < controles.size() && controles[j].en <= en + kVentana; ++j) {
      if (es_aislante(controles[j].c)) {
        ++dentro;
      } else if (cierra_aislado(controles[j].c)) {
        if (dentro == 0) return controles[j].en;
        --dentro;
      }
    }
  }
  return std::nullopt;
}

}  // namespace

std::uint8_t nivel_de_parrafo(const Buffer& buffer) {
  std::size_t aislados = 0;
  for (const std::string_view trozo : buffer.chunks()) {
    // A character lies whole in one piece.
    if (const auto nivel = primer_fuerte(trozo, aislados)) return *nivel;
  }
  return 0;
}

std::optional<std::vector<Borde>> bordes_de_lo_abierto(const Buffer& buffer) {
  // Nested this deep at most, no embedding reaches the deepest level the
  // algorithm allows, beyond which it ignores them.
  constexpr std::size_t kHondo = 60;
  std::vector<Borde> bordes;
  // No opener is ignored this shallow, whatever the line's direction and
  // the direction a first-strong isolate takes: only whether something is
  // open counts here.
  Abiertos pila(true);
  bool a_la_derecha = false;  // an embedding, override or isolate opens right to left
  std::size_t caracter = 0;   // the characters before the chunk's byte `contado`
  std::size_t inicio = 0;     // the chunk's first byte
  for (const std::string_view trozo : buffer.chunks()) {
    if (tiene_separador(trozo)) return std::nullopt;
    std::size_t contado = 0;
    bool hondo = false;
    por_cada_control(trozo, [&](std::size_t i, char32_t c) {
      const bool fuera = pila.caracteres().empty();
      a_la_derecha = a_la_derecha || c == 0x202B || c == 0x202E || c == kRli;
      pila.aplicar(c == kFsi ? kLri : c);
      hondo = pila.caracteres().size() > kHondo;
      if (fuera != pila.caracteres().empty()) {
        // Characters are counted only as far as the edges reach.
        caracter += plat::base::count_utf8_chars(trozo.substr(contado, i - contado));
        contado = i;
        bordes.push_back(Borde{caracter, inicio + i});
      }
      return !hondo;
    });
    if (hondo) return std::nullopt;
    caracter += plat::base::count_utf8_chars(trozo.substr(contado));
    inicio += trozo.size();
  }
  // With nothing that runs right to left, not even an Arabic digit, the
  // levels are all the paragraph's: the algorithm's result shows the same
  // as the levels the embeddings would give, so it gives no others.
  if (!a_la_derecha) {
    bool derecha = false;
    for (const std::string_view trozo : buffer.chunks()) {
      for (std::size_t at = 0; at < trozo.size() && !derecha;) {
        const plat::base::Decoded d = plat::base::decode_utf8(trozo, at);
        at += d.length;
        const BidiCategory categoria = plat::unicode::bidi_category(d.code_point);
        derecha = categoria == BidiCategory::Right || categoria == BidiCategory::ArabicNumber;
      }
      if (derecha) break;
    }
    if (!derecha) bordes.clear();
  }
  return bordes;
}

Niveles resolver_niveles(std::string_view texto, const Mapa* previo) {
  const auto entero = [&] { return niveles_de_todo(texto); };
  if (previo == nullptr || previo->lejos) return entero();
  const std::optional<Cambio> hecho = cambio(*previo, texto);
  if (!hecho) return entero();
  const std::string_view puesto = texto.substr(hecho->desde, hecho->hasta_nuevo - hecho->desde);
  // What the edit put in, and where its first letter of each direction lies.
  Niveles out{.clases = previo->clases};
  std::size_t puesta_izquierda = std::string::npos;
  std::size_t puesta_derecha = std::string::npos;
  for (std::size_t at = 0, i = hecho->caracter; at < puesto.size(); ++i) {
    const plat::base::Decoded d = plat::base::decode_utf8(puesto, at);
    at += d.length;
    if (plat::unicode::bidi_reaches_far(d.code_point)) return entero();
    out.clases |= plat::unicode::bidi_classes(d.code_point);
    const BidiCategory categoria = plat::unicode::bidi_category(d.code_point);
    if (categoria == BidiCategory::Left && puesta_izquierda == std::string::npos) puesta_izquierda = i;
    if (categoria == BidiCategory::Right && puesta_derecha == std::string::npos) puesta_derecha = i;
  }
  // Where a letter of each direction lies after the edit, when one does.
  const auto tras_el_cambio = [&](std::size_t i, std::size_t puesta) {
    if (i == std::string::npos || (i >= hecho->caracter && i < hecho->fin_viejo)) return puesta;
    return i < hecho->caracter ? i : i - hecho->fin_viejo + hecho->fin_nuevo;
  };
  out.izquierda = tras_el_cambio(previo->izquierda, puesta_izquierda);
  out.derecha = tras_el_cambio(previo->derecha, puesta_derecha);
  const std::uint8_t parrafo = nivel_de_parrafo(texto);
  out.bidi.paragraph = parrafo;
  const std::size_t n =
      previo->niveles.size() - (hecho->fin_viejo - hecho->caracter) + (hecho->fin_nuevo - hecho->caracter);
  // A text of one direction takes its paragraph's level throughout.
  if (plat::unicode::bidi_one_level(out.clases, parrafo)) {
    out.bidi.levels.assign(n, parrafo);
    return out;
  }
  // ICU resolves a text with letters of one direction only otherwise (see
  // below): the earlier text held one letter of each, and so does this one.
  const bool mixto = previo->izquierda != std::string::npos && previo->derecha != std::string::npos;
  if (!mixto || out.izquierda == std::string::npos || out.derecha == std::string::npos) return entero();
  if (parrafo != (previo->a_la_izquierda ? 0 : 1)) return entero();

  // The strong character nearest before the edit, and the end of the one
  // nearest after it. Embeddings and overrides may open or close between
  // them (the levels they give are found within the stretch). A closed
  // isolate counts as one neutral there: it is taken whole, what it holds
  // resolved with it. The PDI that closes an isolate the edit lies in ends
  // the stretch: what the isolate holds resolves apart from what follows.
  std::size_t a = hecho->desde;
  std::size_t a_char = hecho->caracter;
  std::size_t saltar_hasta = std::string::npos;  // the initiator of the isolate passed over
  for (std::size_t k = 0;; ++k) {
    if (a == 0) break;
    if (k == kVentana) return entero();
    const plat::base::Decoded d = plat::base::decode_utf8_before(texto, a);
    const std::size_t i = a_char - 1;
    if (saltar_hasta != std::string::npos) {
      if (i == saltar_hasta) saltar_hasta = std::string::npos;
    } else if (es_aislante(d.code_point)) {
      // The edit lies in the isolate it opens. What it holds resolves apart
      // from what lies before it, but the initiator and the blanks before it
      // take the paragraph's level when nothing but blanks follows them up
      // to a tab or the line's end, which the edit may change.
      return entero();
    } else if (cierra_aislado(d.code_point)) {
      const std::optional<std::size_t> inicio = pareja(previo->controles, i);
      if (!inicio) return entero();
      saltar_hasta = *inicio;
    } else if (es_fuerte(d.code_point)) {
      a -= d.length;
      --a_char;
      break;
    }
    a -= d.length;
    --a_char;
  }
  if (saltar_hasta != std::string::npos) return entero();
  // The map's characters after the edit stand where the edit moved them.
  const auto en_el_nuevo = [&](std::size_t viejo) { return viejo - hecho->fin_viejo + hecho->fin_nuevo; };
  const auto en_el_viejo = [&](std::size_t nuevo) { return nuevo - hecho->fin_nuevo + hecho->fin_viejo; };
  std::size_t b = hecho->hasta_nuevo;
  std::size_t b_char = hecho->fin_nuevo;
  // The end of the PDI that closes the isolate the edit lies in, and of what
  // follows it up to a strong character: laid out after the stretch so that
  // its trailing blanks resolve as in the whole line, its levels left out.
  std::size_t cola = b;
  std::size_t cola_chars = 0;
  for (std::size_t k = 0;; ++k) {
    if (b == texto.size()) break;
    if (k == kVentana) return entero();
    const plat::base::Decoded d = plat::base::decode_utf8(texto, b);
    if (saltar_hasta != std::string::npos) {
      if (b_char == saltar_hasta) saltar_hasta = std::string::npos;
    } else if (es_aislante(d.code_point)) {
      const std::optional<std::size_t> fin = pareja(previo->controles, en_el_viejo(b_char));
      if (!fin) return entero();
      saltar_hasta = en_el_nuevo(*fin);
    } else if (cierra_aislado(d.code_point)) {
      cola = b + d.length;
      cola_chars = 1;
      while (cola < texto.size()) {
        if (cola_chars > kVentana) return entero();
        const plat::base::Decoded e = plat::base::decode_utf8(texto, cola);
        if (es_control(e.code_point)) return entero();
        cola += e.length;
        ++cola_chars;
        if (es_fuerte(e.code_point)) break;
      }
      break;
    } else if (es_fuerte(d.code_point)) {
      b += d.length;
      ++b_char;
      break;
    }
    b += d.length;
    ++b_char;
  }
  if (saltar_hasta != std::string::npos) return entero();
  if (cola_chars == 0) cola = b;
  // Resolved with the embeddings, overrides and isolates open at its start
  // opened again, a first-strong one as the isolate it resolved to.
  const std::u32string pila = abiertos_antes(*previo, a_char);
  if (pila.size() >= kProfundidad) return entero();
  // The PDI after the stretch closes the isolate it lies in, or none.
  if (cola_chars > 0 && std::none_of(pila.begin(), pila.end(), es_aislante)) return entero();
  // After a mark of each direction, outside them: ICU gives a text with no
  // left-to-right character the paragraph's level throughout, embeddings
  // and all, which the whole line, holding both, does not get. The mark
  // of the paragraph's direction comes last: at the text's start it stands
  // where the paragraph's own direction did.
  std::string ventana = parrafo == 0 ? "\u200F\u200E" : "\u200E\u200F";
  ventana += plat::base::encode_utf8_all(pila);
  ventana.append(texto, a, cola - a);
  const plat::unicode::BidiLevels local = plat::unicode::bidi_levels(ventana, parrafo);
  INVARIANT(local.levels.size() == 2 + pila.size() + (b_char - a_char) + cola_chars,
            "one level per character of the stretch");

  const std::vector<std::uint8_t>& viejos = previo->niveles;
  const std::size_t b_viejo = b_char - hecho->fin_nuevo + hecho->fin_viejo;
  out.bidi.levels.reserve(a_char + local.levels.size() + viejos.size() - b_viejo);
  out.bidi.levels.assign(viejos.begin(), viejos.begin() + static_cast<std::ptrdiff_t>(a_char));
  out.bidi.levels.insert(out.bidi.levels.end(), local.levels.begin() + static_cast<std::ptrdiff_t>(2 + pila.size()),
                         local.levels.end() - static_cast<std::ptrdiff_t>(cola_chars));
  out.bidi.levels.insert(out.bidi.levels.end(), viejos.begin() + static_cast<std::ptrdiff_t>(b_viejo), viejos.end());
  return out;
}


std::size_t Anchos::parte_de(std::string_view clave) {
  // The hash's top bits: the shards' own tables take its bottom ones.
  return std::hash<std::string_view>{}(clave) >> (std::numeric_limits<std::size_t>::digits - 6);
}

void Anchos::preparar() {
  if (partes_.empty()) partes_.resize(kPartes);
}

std::size_t Anchos::size() const {
  std::size_t n = 0;
  for (const Parte& parte : partes_) n += parte.size();
  return n;
}

std::optional<std::vector<Borde>> bordes_tras_editar(std::string_view previo, const std::vector<Borde>& bordes,
                                                     const Buffer& buffer) {
  if (bordes.empty()) return std::nullopt;
  const std::size_t n = buffer.len_bytes();
  const std::size_t corto = std::min(previo.size(), n);
  // The bytes the two texts share at their start, then at their end.
  std::size_t p = 0;
  for (const std::string_view trozo : buffer.chunks()) {
    const std::size_t k = comun_al_inicio(previo.substr(p), trozo);
    p += k;
    if (k < trozo.size()) break;
  }
  p = std::min(p, corto);
  std::size_t s = 0;
  for (std::size_t fin = n; fin > 0 && s < corto - p;) {
    const auto trozo = buffer.chunk_at_byte(fin - 1);
    const std::string_view t = trozo.text.substr(0, fin - trozo.start);
    const std::size_t tope = std::min(t.size(), corto - p - s);
    const std::size_t k = comun_al_final(previo.substr(0, previo.size() - s), t, tope);
    s += k;
    if (k < t.size()) break;
    fin = trozo.start;
  }
  // On character boundaries.
  const auto byte_nuevo = [&](std::size_t b) {
    const auto trozo = buffer.chunk_at_byte(b);
    return static_cast<unsigned char>(trozo.text[b - trozo.start]);
  };
  while (p > 0 && ((p < previo.size() && continua(previo[p])) || (p < n && continua(byte_nuevo(p))))) --p;
  while (s > 0 && continua(byte_nuevo(n - s))) --s;
  const std::string_view quitado = previo.substr(p, previo.size() - s - p);
  std::string puesto;
  for (std::size_t b = p; b < n - s;) {
    const auto trozo = buffer.chunk_at_byte(b);
    const std::size_t hasta = std::min(trozo.start + trozo.text.size(), n - s);
    puesto.append(trozo.text, b - trozo.start, hasta - b);
    b = hasta;
  }
  for (const std::string_view cambio : {quitado, std::string_view(puesto)}) {
    if (tiene_control_explicito(cambio) || tiene_separador(cambio)) return std::nullopt;
  }
  const auto d_chars = static_cast<std::ptrdiff_t>(plat::base::count_utf8_chars(puesto)) -
                       static_cast<std::ptrdiff_t>(plat::base::count_utf8_chars(quitado));
  const auto d_bytes = static_cast<std::ptrdiff_t>(puesto.size()) - static_cast<std::ptrdiff_t>(quitado.size());
  std::vector<Borde> movidos = bordes;
  for (Borde& borde : movidos) {
    if (borde.byte < p) continue;
    borde.en = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(borde.en) + d_chars);
    borde.byte = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(borde.byte) + d_bytes);
  }
  return movidos;
}

bool tiene_control_explicito(std::string_view texto) {
  bool hay = false;
  por_cada_control(texto, [&hay](std::size_t, char32_t) {
    hay = true;
    return false;
  });
  return hay;
}

Mapa construir_mapa(const Buffer& buffer, Anchos& anchos,
                    std::optional<Mapa> previo, std::optional<Niveles> resueltos) {
  const std::size_t n = buffer.len_chars();
  std::string todo = resueltos && resueltos->texto ? std::move(*resueltos->texto) : buffer.slice(0, n);
  // A long new line's levels are resolved on another thread while its
  // pieces are found and measured, which need only its paragraph's level.
  std::future<Niveles> por_resolver;
  if (!resueltos && !previo && n >= kLineaLarga) {
    por_resolver = std::async(std::launch::async, [&todo] { return niveles_de_todo(todo); });
  } else if (!resueltos) {
    resueltos = resolver_niveles(todo, previo ? &*previo : nullptr);
  }
  const bool a_la_izquierda = (resueltos ? resueltos->bidi.paragraph : nivel_de_parrafo(buffer)) % 2 == 0;
  // Pieces edits left behind are dropped once they outnumber the text's.
  if (previo && anchos.size() > 2 * previo->piezas.size() + kPieza) anchos.clear();

  // The pieces [0, k0] and, from `sigue` on, those of the earlier map are
  // kept; the ones between are found again, from the start of piece k0.
  // An edit that changes the isolate a first-strong isolate resolves to
  // changes what is open after it: such a text is mapped anew.
  std::vector<Fsi> fsi = resolver_fsi(todo);
  const auto como_antes = [&fsi](const Mapa& antes) {
    return std::equal(fsi.begin(), fsi.end(), antes.fsi.begin(), antes.fsi.end(),
                      [](const Fsi& a, const Fsi& b) { return a.como == b.como; });
  };
  std::optional<Cambio> hecho;
  if (previo && previo->a_la_izquierda == a_la_izquierda && como_antes(*previo)) hecho = cambio(*previo, todo);
  Mapa mapa;
  std::size_t k0 = 0;
  if (hecho) {
    mapa = std::move(*previo);
    // Piece k0 and those before it are measured with at most kContexto
    // characters after them, which the edit left alone.
    const auto tras = std::upper_bound(mapa.piezas.begin(), mapa.piezas.end(), hecho->caracter,
                                       [](std::size_t c, const Pieza& p) { return c < p.en + kContexto + 1; });
    k0 = tras == mapa.piezas.begin() ? 0 : static_cast<std::size_t>(tras - mapa.piezas.begin()) - 1;
  } else {
    mapa.piezas.push_back(Pieza{});
  }
  // A text without explicit controls keeps no stacks: every one is empty,
  // and an edit that puts a control in or takes one out makes a new map.
  const bool con_pilas = hecho ? !mapa.pila_de_pieza.empty() : tiene_control_explicito(todo);
  mapa.a_la_izquierda = a_la_izquierda;
  mapa.fsi = std::move(fsi);
  const std::vector<InicioDeCorrida> inicios_viejos = std::move(mapa.inicios);
  mapa.inicios.clear();
  const std::ptrdiff_t d_chars =
      hecho ? static_cast<std::ptrdiff_t>(hecho->fin_nuevo) - static_cast<std::ptrdiff_t>(hecho->fin_viejo) : 0;
  const std::ptrdiff_t d_bytes =
      hecho ? static_cast<std::ptrdiff_t>(hecho->hasta_nuevo) - static_cast<std::ptrdiff_t>(hecho->hasta_viejo) : 0;

  // Where pieces start after piece k0, up to one that starts where one of
  // the earlier map started, the edit and its surroundings behind.
  std::vector<Pieza> nuevas;
  std::vector<std::uint32_t> pilas_nuevas;
  std::size_t sigue = mapa.piezas.size();  // the first earlier piece kept after them
  // An updated map gathers them apart and puts them in place of those the
  // edit changed.
  if (hecho) {
    Abiertos pila(a_la_izquierda, plat::base::decode_utf8_all(pila_de(mapa, k0)));
    std::size_t j = k0 + 1;
    std::u32string ultima = pila.caracteres();
    std::uint32_t cual = con_pilas ? mapa.pila_de_pieza[k0] : 0;
    hallar_piezas(
        todo, mapa.fsi, {mapa.piezas[k0].en, mapa.piezas[k0].byte}, todo.size(), pila,
        [&](std::size_t i, std::size_t at, const std::u32string& abiertos) {
          if (at >= hecho->hasta_nuevo && i > hecho->fin_nuevo + kContexto) {
            const auto viejo_byte = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(at) - d_bytes);
            while (j + 1 < mapa.piezas.size() && mapa.piezas[j].byte < viejo_byte) ++j;
            if (j + 1 < mapa.piezas.size() && mapa.piezas[j].byte == viejo_byte) {
              sigue = j;
              return false;
            }
          }
          nuevas.push_back(Pieza{i, 0, at});
          if (con_pilas) {
            if (abiertos != ultima) {
              ultima = abiertos;
              cual = indice_de_pila(mapa, plat::base::encode_utf8_all(abiertos));
            }
            pilas_nuevas.push_back(cual);
          }
          return true;
        },
        [](std::size_t, char32_t) {});
    if (sigue == mapa.piezas.size()) nuevas.push_back(Pieza{n, 0, todo.size()});
  } else {
    hallar_todas(todo, con_pilas, mapa);
    mapa.piezas.push_back(Pieza{n, 0, todo.size()});
  }
  if (hecho) {
    for (Control& control : mapa.controles) {
      if (control.en >= hecho->fin_viejo)
        control.en = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(control.en) + d_chars);
    }
  }

  // The kept pieces after the new ones, moved by the edit.
  const double antes_viejo = hecho && sigue < mapa.piezas.size() ? mapa.piezas[sigue].antes : 0.0;
  // The first kept piece after the new ones.
  const std::size_t fin_nuevas = hecho ? k0 + 1 + nuevas.size() : mapa.piezas.size();
  if (hecho) {
    mapa.piezas.erase(mapa.piezas.begin() + static_cast<std::ptrdiff_t>(k0 + 1),
                      mapa.piezas.begin() + static_cast<std::ptrdiff_t>(sigue));
    mapa.piezas.insert(mapa.piezas.begin() + static_cast<std::ptrdiff_t>(k0 + 1), nuevas.begin(), nuevas.end());
    if (con_pilas) {
      std::vector<std::uint32_t>& de = mapa.pila_de_pieza;
      const std::size_t pilas_fin = std::min(sigue, de.size());
      de.erase(de.begin() + static_cast<std::ptrdiff_t>(std::min(k0 + 1, de.size())),
               de.begin() + static_cast<std::ptrdiff_t>(pilas_fin));
      de.insert(de.begin() + static_cast<std::ptrdiff_t>(k0 + 1), pilas_nuevas.begin(), pilas_nuevas.end());
    }
  }
  if (con_pilas) mapa.pila_de_pieza.resize(mapa.piezas.size() - 1);

  // The kept pieces after the new ones start where the edit moved them;
  // the pieces found again are measured, and the kept ones after them move
  // by the change of width.
  for (std::size_t k = fin_nuevas; hecho && k < mapa.piezas.size(); ++k) {
    Pieza& p = mapa.piezas[k];
    p.en = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(p.en) + d_chars);
    p.byte = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(p.byte) + d_bytes);
  }
  Medidor medidor(todo, a_la_izquierda, anchos);
  const std::vector<const std::vector<float>*> medidas =
      medidor.prefijos(mapa, k0, std::min(fin_nuevas, mapa.piezas.size() - 1));
  for (std::size_t k = k0; k < k0 + medidas.size(); ++k)
    mapa.piezas[k + 1].antes = mapa.piezas[k].antes + medidas[k - k0]->back();
  if (fin_nuevas < mapa.piezas.size()) {
    const double d_ancho = mapa.piezas[fin_nuevas].antes - antes_viejo;
    for (std::size_t k = fin_nuevas + 1; k < mapa.piezas.size(); ++k) mapa.piezas[k].antes += d_ancho;
  }

  // The level runs, each with the width before it: kept pieces keep the
  // width before each run that started in them. Where the edit left the
  // levels and the pieces alone, at the start and the end, the runs are
  // those of the earlier map; they are found again between.
  if (por_resolver.valid()) {
    resueltos = por_resolver.get();
    // Measured in the other direction than ICU's: made again in its.
    if (resueltos->bidi.paragraph % 2 != (a_la_izquierda ? 0 : 1))
      return construir_mapa(buffer, anchos, std::nullopt, std::move(resueltos));
  }
  plat::unicode::BidiLevels& niveles = resueltos->bidi;
  std::size_t desde = 0;  // the first character whose run is found again
  std::size_t hasta = n;  // the last one, when before the end
  if (hecho && mapa.niveles.size() + hecho->fin_nuevo == n + hecho->fin_viejo && niveles.levels.size() == n) {
    const auto como_texto = [](const std::vector<std::uint8_t>& v) {
      return std::string_view(reinterpret_cast<const char*>(v.data()), v.size());
    };
    const std::string_view viejos = como_texto(mapa.niveles);
    const std::string_view nuevos = como_texto(niveles.levels);
    desde = std::min({comun_al_inicio(viejos, nuevos), hecho->caracter, mapa.piezas[k0].en});
    const std::size_t iguales_al_final = comun_al_final(viejos, nuevos, n - hecho->fin_nuevo);
    const std::size_t kept = fin_nuevas < mapa.piezas.size() ? mapa.piezas[fin_nuevas].en : n;
    hasta = std::min(n, std::max({n - iguales_al_final, hecho->fin_nuevo, kept}));
  }
  mapa.niveles = std::move(niveles.levels);
  mapa.niveles.resize(n, static_cast<std::uint8_t>(niveles.paragraph));
  if (hecho) {
    mapa.inicios.reserve(inicios_viejos.size() + 1);
  } else {
    // Counted first: a long line holds hundreds of thousands of them, and
    // growing the vector as they come would copy them into fresh memory.
    std::size_t cuantas = n > 0 ? 1 : 0;
    for (std::size_t i = 1; i < n; ++i) cuantas += mapa.niveles[i] != mapa.niveles[i - 1] ? 1 : 0;
    mapa.inicios.reserve(cuantas);
    plat::base::prefault(mapa.inicios.data(), cuantas * sizeof(InicioDeCorrida));
  }
  std::size_t v = 0;
  for (; v < inicios_viejos.size() && inicios_viejos[v].en < desde; ++v) mapa.inicios.push_back(inicios_viejos[v]);
  std::size_t kp =
      static_cast<std::size_t>(std::prev(std::upper_bound(mapa.piezas.begin(), mapa.piezas.end() - 1, desde,
                                                          [](std::size_t c, const Pieza& p) { return c < p.en; })) -
                               mapa.piezas.begin());
  for (std::size_t i = desde; i < n && i <= hasta; ++i) {
    if (i > 0 && mapa.niveles[i] == mapa.niveles[i - 1]) continue;
    while (mapa.piezas[kp + 1].en <= i) ++kp;
    const Pieza& pieza = mapa.piezas[kp];
    double dentro = 0;
    if (pieza.en != i) {
      const bool nueva = kp >= k0 && kp < fin_nuevas;
      bool hallado = false;
      if (!nueva) {
        const std::size_t viejo = kp < k0 ? i : static_cast<std::size_t>(static_cast<std::ptrdiff_t>(i) - d_chars);
        while (v < inicios_viejos.size() && inicios_viejos[v].en < viejo) ++v;
        hallado = v < inicios_viejos.size() && inicios_viejos[v].en == viejo;
        if (hallado) dentro = inicios_viejos[v].dentro;
      }
      if (!hallado) {
        const std::vector<float>& prefijos =
            nueva && kp - k0 < medidas.size() ? *medidas[kp - k0] : medidor.prefijos(mapa, kp);
        dentro = prefijos[i - pieza.en];
      }
    }
    mapa.inicios.push_back(InicioDeCorrida{i, dentro});
  }
  if (hasta < n) {
    const auto hasta_viejo = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(hasta) - d_chars);
    auto tras = std::upper_bound(inicios_viejos.begin(), inicios_viejos.end(), hasta_viejo,
                                 [](std::size_t c, const InicioDeCorrida& r) { return c < r.en; });
    for (; tras != inicios_viejos.end(); ++tras) {
      mapa.inicios.push_back(
          InicioDeCorrida{static_cast<std::size_t>(static_cast<std::ptrdiff_t>(tras->en) + d_chars), tras->dentro});
    }
  }
  std::vector<Corrida> corridas = std::move(mapa.corridas);
  corridas.clear();
  corridas.reserve(mapa.inicios.size());
  plat::base::prefault(corridas.data(), mapa.inicios.size() * sizeof(Corrida));
  kp = 0;
  for (const InicioDeCorrida& inicio : mapa.inicios) {
    while (mapa.piezas[kp + 1].en <= inicio.en) ++kp;
    corridas.push_back(
        Corrida{inicio.en, inicio.en, mapa.niveles[inicio.en], 0, mapa.piezas[kp].antes + inicio.dentro});
  }
  for (std::size_t k = 0; k < corridas.size(); ++k) {
    corridas[k].hasta = k + 1 < corridas.size() ? corridas[k + 1].desde : n;
    corridas[k].ancho =
        (k + 1 < corridas.size() ? corridas[k + 1].antes : mapa.piezas.back().antes) - corridas[k].antes;
  }
  mapa.corridas = ordenar(std::move(corridas));
  mapa.texto = std::move(todo);
  mapa.lejos = resueltos->lejos;
  mapa.izquierda = resueltos->izquierda;
  mapa.derecha = resueltos->derecha;
  mapa.clases = resueltos->clases;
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
  texto += pila_de(mapa, static_cast<std::size_t>(pieza - mapa.piezas.begin()));
  texto += std::string_view(antes).substr(atras(antes, antes.size(), kContexto));
  const std::size_t b0 = texto.size();
  texto += con_fsi_resueltos(mapa, buffer.slice(pieza->en, i), pieza->byte);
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
  // From what is open at the start of the piece i lies in.
  std::string_view al_inicio;
  std::size_t desde = 0;
  if (!mapa.pila_de_pieza.empty()) {
    const auto pieza = std::upper_bound(mapa.piezas.begin(), mapa.piezas.end() - 1, i,
                                        [](std::size_t v, const Pieza& p) { return v < p.en; });
    if (pieza != mapa.piezas.begin()) {
      const auto k = static_cast<std::size_t>(pieza - mapa.piezas.begin()) - 1;
      al_inicio = pila_de(mapa, k);
      desde = mapa.piezas[k].en;
    }
  }
  Abiertos pila(mapa.a_la_izquierda, plat::base::decode_utf8_all(al_inicio));
  auto control = std::lower_bound(mapa.controles.begin(), mapa.controles.end(), desde,
                                  [](const Control& c, std::size_t v) { return c.en < v; });
  for (; control != mapa.controles.end() && control->en < i; ++control) pila.aplicar(control->c);
  return pila.caracteres();
}

std::string con_fsi_resueltos(const Mapa& mapa, std::string texto, std::size_t byte) {
  auto it = std::lower_bound(mapa.fsi.begin(), mapa.fsi.end(), byte,
                             [](const Fsi& f, std::size_t b) { return f.byte < b; });
  for (; it != mapa.fsi.end() && it->byte + 3 <= byte + texto.size(); ++it)
    texto[it->byte - byte + 2] = static_cast<char>(0x80 | (it->como & 0x3F));
  return texto;
}

}  // namespace nivora_widget_text_input::detail
