#include "nivora_widget_text_input/mapa.hpp"

#include <algorithm>
#include <atomic>
#include <charconv>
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
#include "abiertos.hpp"
#include "corridas.hpp"
#include "cortos.hpp"
#include "en_partes.hpp"
#include "nivora_widget_text_input/trozos.hpp"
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
// Whether a piece may start at `c`, after `previo`, `caracteres` into the
// current one: a letter after a blank, or after a letter that joins nothing
// after it in a long stretch. `previo` is the last character before `c`
// that opens or closes no embedding or override: one between them sets the
// letter at another level, which shaping never joins to what precedes it.
// (An isolate's ends are characters of the text around it, resolved with it.)
struct DePieza {
  bool letra_fuerte = false;  // alphabetic, and left to right or right to left
  bool alfabetico = false;
  bool blanco = false;
  bool une_siguiente = false;
};
DePieza de_pieza(char32_t c) {
  const BidiCategory categoria = plat::unicode::bidi_category(c);
  const bool alfabetico = plat::unicode::is_alphabetic(c);
  return DePieza{alfabetico && (categoria == BidiCategory::Left || categoria == BidiCategory::Right), alfabetico,
                 plat::unicode::is_white_space(c), plat::unicode::joins_to_next(c)};
}
bool es_inicio(const DePieza& previo, const DePieza& c, std::size_t caracteres) {
  if (!c.letra_fuerte) return false;
  if (previo.blanco) return true;
  return caracteres >= kPieza && previo.alfabetico && !previo.une_siguiente;
}
bool es_inicio(char32_t previo, char32_t c, std::size_t caracteres) {
  return es_inicio(de_pieza(previo), de_pieza(c), caracteres);
}
const TablaDeCortos<DePieza>& de_pieza_cortos() {
  static const TablaDeCortos<DePieza> tabla = tabla_de_cortos<DePieza>(de_pieza);
  return tabla;
}

// The widths of the prefixes of bytes [desde, hasta) of `texto`, one per
// character boundary, as `texto` lays them out (with the levels given, when
// they are): the advances of the glyphs each character starts, summed in
// double (a long stretch's sums in floats drift by more than the box may
// place a glyph off). The text around them is there for shaping (a
// contextual form may look across a blank), not measured.
std::vector<double> medir_en_doble(std::string_view texto, std::size_t desde, std::size_t hasta,
                                   const nivora_text::GivenBidiLevels& niveles = {}) {
  std::vector<std::uint32_t> caracter_de_byte(hasta - desde, 0);
  std::size_t caracteres = 0;
  for (std::size_t at = desde; at < hasta; ++caracteres) {
    const std::size_t largo = plat::base::decode_utf8(texto, at).length;
    for (std::size_t b = 0; b < largo && at + b < hasta; ++b)
      caracter_de_byte[at + b - desde] = static_cast<std::uint32_t>(caracteres);
    at += largo;
  }
  std::vector<double> avance(caracteres + 1, 0.0);
  // Shaped as `disponer` lays it out, past the typesetter's cache: the map
  // keeps the widths of each piece itself.
  const std::vector<plat::fonts::GlyphAdvance> glifos =
      nivora_text::with_measure_ts([&](nivora_text::Typesetter& typesetter) {
        return typesetter.advances_spans(texto, 13.0F, 400.0F, 1.2F, {desde, hasta}, niveles);
      });
  for (const plat::fonts::GlyphAdvance& g : glifos) avance[caracter_de_byte[g.cluster - desde] + 1] += g.advance;
  for (std::size_t k = 1; k <= caracteres; ++k) avance[k] += avance[k - 1];
  return avance;
}

std::vector<float> medir(std::string_view texto, std::size_t desde, std::size_t hasta,
                         const nivora_text::GivenBidiLevels& niveles = {}) {
  const std::vector<double> sumas = medir_en_doble(texto, desde, hasta, niveles);
  return std::vector<float>(sumas.begin(), sumas.end());
}

bool es_fuerte(char32_t c) {
  const BidiCategory categoria = plat::unicode::bidi_category(c);
  return categoria == BidiCategory::Left || categoria == BidiCategory::Right;
}

// The byte `caracteres` characters before (or after) byte `at` of `texto`,
// or its start (its end), explicit controls taken along uncounted: where
// they change no level, shaping reads across them in the line, however
// many. Before, it never stops inside a grapheme: a mark cut from its base
// would start one of its own, of the mark's script.
std::size_t atras(std::string_view texto, std::size_t at, std::size_t caracteres) {
  const auto un_paso = [&] {
    const plat::base::Decoded d = plat::base::decode_utf8_before(texto, at);
    at -= d.length;
    return es_control(d.code_point) ? 0 : 1;
  };
  while (caracteres > 0 && at > 0) caracteres -= un_paso();
  const auto en_un_grafema = [&] {
    return at < texto.size() && plat::unicode::extends_grapheme(plat::base::decode_utf8(texto, at).code_point);
  };
  while (at > 0 && en_un_grafema()) un_paso();
  return at;
}
std::size_t adelante(std::string_view texto, std::size_t at, std::size_t caracteres) {
  while (caracteres > 0 && at < texto.size()) {
    const plat::base::Decoded d = plat::base::decode_utf8(texto, at);
    at += d.length;
    caracteres -= es_control(d.code_point) ? 0 : 1;
  }
  return at;
}

// The script a character sets for itself and the blanks, digits and signs
// after it: its own, unless it belongs to the grapheme before it, whose
// first character's script the layout gives the whole grapheme.
std::optional<std::int32_t> escritura_que_pone(char32_t c) {
  const auto propia = plat::unicode::own_script(c);
  if (propia && plat::unicode::extends_grapheme(c)) return std::nullopt;
  return propia;
}

// The script the last character before byte `at` of `texto` that sets one
// sets, looking at most kContexto characters back and never past an
// explicit control.
std::optional<std::int32_t> escritura_cerca(std::string_view texto, std::size_t at) {
  for (std::size_t k = 0; k < kContexto && at > 0; ++k) {
    const plat::base::Decoded d = plat::base::decode_utf8_before(texto, at);
    if (es_control(d.code_point)) break;
    if (const auto propia = escritura_que_pone(d.code_point)) return propia;
    at -= d.length;
  }
  return std::nullopt;
}

// Whether the blanks, digits and signs before byte `at` of `texto` take
// another script than `escritura` in the line: that of the last character
// before them that sets one, explicit controls passed over as the layout
// passes them (none at the line's start: they take the script of what
// follows). Pieces start at letters, so the stretches read for a line's
// pieces do not overlap.
bool otra_escritura_antes(std::string_view texto, std::size_t at, std::int32_t escritura) {
  while (at > 0) {
    const plat::base::Decoded d = plat::base::decode_utf8_before(texto, at);
    if (const auto propia = escritura_que_pone(d.code_point)) return *propia != escritura;
    at -= d.length;
  }
  return false;
}

// How many characters from byte `at` of `texto` on `es` does not take.
template <class Es>
std::size_t hasta_uno(std::string_view texto, std::size_t at, Es&& es) {
  std::size_t caracteres = 0;
  for (; at < texto.size(); ++caracteres) {
    const plat::base::Decoded d = plat::base::decode_utf8(texto, at);
    if (es(d.code_point)) break;
    at += d.length;
  }
  return caracteres;
}

// Where the text a piece starting at byte `at` is measured with starts:
// kContexto characters before it, or none when the blanks, digits and signs
// before it take another script than its first letter's in the line. They
// then lie apart from the piece there, so shaping never puts them with it,
// and its first character, a letter, takes its level whatever precedes it.
// Measured with the piece, they would take its letter's script instead. A
// first letter with no script of its own takes theirs, as they do.
std::size_t contexto_antes(std::string_view texto, std::size_t at) {
  const auto propia = at < texto.size() ? escritura_que_pone(plat::base::decode_utf8(texto, at).code_point)
                                        : std::optional<std::int32_t>();
  if (propia && otra_escritura_antes(texto, at, *propia)) return at;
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
    const auto suya = escritura_que_pone(siguiente.code_point);
    const auto propia = escritura_cerca(texto.substr(desde, hasta - desde), hasta - desde);
    if (suya && propia && *suya != *propia) return hasta + siguiente.length;
  }
  return adelante(texto, hasta, kContexto);
}

// The mark that keeps a measured stretch in the line's direction.
std::string_view marca(bool a_la_izquierda) { return a_la_izquierda ? "\u200E" : "\u200F"; }

// The mark of the last strong character before byte `at` of `texto`, up to
// an explicit control: the blanks, digits and signs after it take their
// direction from it, in a stretch measured after it as in the line. None
// when there is none: the line's start or what a control opens or closes
// gives them theirs.
std::string_view marca_de_lo_anterior(std::string_view texto, std::size_t at) {
  static const plat::unicode::BidiClasses kArabe = plat::unicode::bidi_classes(U'\u0627');  // an Arabic letter's
  while (at > 0) {
    const plat::base::Decoded d = plat::base::decode_utf8_before(texto, at);
    if (es_control(d.code_point)) return {};
    const BidiCategory categoria = plat::unicode::bidi_category(d.code_point);
    if (categoria == BidiCategory::Left) return "\u200E";
    if (categoria == BidiCategory::Right)
      return (plat::unicode::bidi_classes(d.code_point) & kArabe) != 0 ? "\u061C" : "\u200F";
    at -= d.length;
  }
  return {};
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
  // It put in or took out an explicit control, which changes what is open
  // around the text after it.
  bool controles = false;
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

// Characters, or pieces, [desde, hasta) of a line.
struct Zona {
  std::size_t desde = 0;
  std::size_t hasta = 0;
};

// Puts zone [desde, hasta) after `zonas`, which all start at or before it:
// joined to the last when no more than `hueco` lies between them.
void juntar(std::vector<Zona>& zonas, std::size_t desde, std::size_t hasta, std::size_t hueco) {
  if (!zonas.empty() && desde <= zonas.back().hasta + hueco) {
    zonas.back().hasta = std::max(zonas.back().hasta, hasta);
  } else {
    zonas.push_back(Zona{desde, hasta});
  }
}

// Zones of changed levels closer than this are taken as one: the pieces
// between are few, and each zone costs a pass over the line's runs.
constexpr std::size_t kZonasJuntas = 256;
// Beyond this many zones far from an edit, all between the first and the
// last is taken as one with the edit's.
constexpr std::size_t kZonasLejanas = 16;

// Where the levels `nuevos` of an edited text differ from `viejos`, the
// earlier text's, moved by the edit (which put characters [caracter,
// fin_nuevo) in place of [caracter, fin_viejo)), with what the edit put in:
// in order, as characters of the edited text, zones closer than
// kZonasJuntas joined. A pair of brackets the edit made or parted may lie
// far apart, and the levels between them stay as they were.
std::vector<Zona> niveles_cambiados(std::string_view viejos, std::string_view nuevos, std::size_t caracter,
                                    std::size_t fin_viejo, std::size_t fin_nuevo) {
  std::vector<Zona> out;
  const auto poner = [&out](std::size_t desde, std::size_t hasta) { juntar(out, desde, hasta, kZonasJuntas); };
  // Those where `a` and `b`, from character `base` of the edited text on, differ.
  const auto comparar = [&](std::string_view a, std::string_view b, std::size_t base) {
    for (std::size_t at = comun_al_inicio(a, b); at < a.size();
         at += 1 + comun_al_inicio(a.substr(at + 1), b.substr(at + 1)))
      poner(base + at, base + at + 1);
  };
  comparar(viejos.substr(0, caracter), nuevos.substr(0, caracter), 0);
  poner(caracter, fin_nuevo);
  comparar(viejos.substr(fin_viejo), nuevos.substr(fin_nuevo), fin_nuevo);
  return out;
}

// The character at byte `b` of `texto`, counted on from the piece of
// `piezas` that holds it.
std::size_t caracter_en_byte(const std::vector<Pieza>& piezas, std::string_view texto, std::size_t b) {
  const auto pieza = std::prev(
      std::upper_bound(piezas.begin(), piezas.end(), b, [](std::size_t v, const Pieza& q) { return v < q.byte; }));
  return pieza->en + plat::base::count_utf8_chars(texto.substr(pieza->byte, b - pieza->byte));
}

// The first of `items` (controls, cuts, runs' starts: in order by their
// character `en`) at character `en` or after it.
template <class Items>
auto primero_desde(Items& items, std::size_t en) {
  return std::lower_bound(items.begin(), items.end(), en, [](const auto& item, std::size_t v) { return item.en < v; });
}

// What differs between the map's text and `nuevo`: one stretch, the common
// start and end left out, on character boundaries. None when the edit put
// the text's first explicit control in or took its last out: a text with
// them is measured with its levels, one without them is not, and a map is
// not updated from one way to the other.
std::optional<Cambio> cambio(const Mapa& previo, std::string_view nuevo) {
  const std::string_view viejo = previo.texto;
  const std::size_t corto = std::min(viejo.size(), nuevo.size());
  std::size_t p = comun_al_inicio(viejo, nuevo);
  while (p > 0 && ((p < viejo.size() && continua(viejo[p])) || (p < nuevo.size() && continua(nuevo[p])))) --p;
  std::size_t s = comun_al_final(viejo, nuevo, corto - p);
  while (s > 0 && continua(nuevo[nuevo.size() - s])) --s;
  const std::string_view quitado = viejo.substr(p, viejo.size() - s - p);
  const std::string_view puesto = nuevo.substr(p, nuevo.size() - s - p);
  std::size_t quitados = 0;
  por_cada_control(quitado, [&](std::size_t, char32_t) {
    ++quitados;
    return true;
  });
  const bool puestos = tiene_control_explicito(puesto);
  if ((previo.controles.empty() && puestos) || (quitados > 0 && quitados == previo.controles.size() && !puestos))
    return std::nullopt;
  // The characters before it, found from the piece it starts in.
  Cambio c{p, viejo.size() - s, nuevo.size() - s, caracter_en_byte(previo.piezas, nuevo, p)};
  c.fin_viejo = c.caracter + plat::base::count_utf8_chars(quitado);
  c.fin_nuevo = c.caracter + plat::base::count_utf8_chars(puesto);
  c.controles = quitados > 0 || puestos;
  return c;
}

// The prefix widths of the map's pieces, each measured with the characters
// around it once for each text and surroundings. A piece of a text with
// explicit controls is measured with the levels the whole line gave those
// characters: the piece alone would resolve them otherwise (what is open
// around it and what follows it far on decide), and shaping follows them.
// So is one whose brackets may pair across pieces (it holds brackets and
// runs both ways): a pair's direction is found from what lies between its
// brackets, however far apart. Elsewhere the piece with the line's mark
// before it resolves them as the line does: the strong letter that starts
// it and the one that starts the next bound every rule that looks farther.
class Medidor {
 public:
  // `niveles` are the text's levels, or none when its pieces resolve their own.
  Medidor(std::string_view todo, bool a_la_izquierda, std::span<const std::uint8_t> niveles, Anchos& anchos)
      : todo_(todo), marca_(marca(a_la_izquierda)), niveles_(niveles), anchos_(anchos) {
    anchos_.preparar();
  }

  const std::vector<float>& prefijos(const Mapa& mapa, std::size_t k) { return *prefijos(mapa, k, k + 1).front(); }

  // Those of pieces [desde, hasta). The keys are made and looked up in parts
  // at once (the widths are only read meanwhile), each part setting aside
  // the keys it did not find; then the shards of the widths take them at
  // once, each key measured for the first piece a shard meets with it; then
  // the parts measure those pieces, neighbours together (see medir_lote),
  // into the places the shards made for them.
  std::vector<const std::vector<float>*> prefijos(const Mapa& mapa, std::size_t desde, std::size_t hasta) {
    const std::size_t n = hasta - desde;
    const std::size_t partes = partes_de(n);
    std::vector<const std::vector<float>*> out;
    plat::base::reserve_backed(out, n);
    out.resize(n, nullptr);
    std::vector<Faltan> faltan(partes);
    en_partes(n, partes, [&](std::size_t p, std::size_t i0, std::size_t i1) {
      Faltan& f = faltan[p];
      f.por_parte.resize(Anchos::kPartes);
      // Room for the part's keys as though none were found, each about
      // twice its text (the text and its levels) and a few numbers: room
      // never written is never backed, and keys grown into fresh room
      // would be copied through it again and again.
      const std::size_t bytes = mapa.piezas[desde + i1].byte - mapa.piezas[desde + i0].byte;
      f.claves.reserve(2 * bytes + kMayorClaveSinTexto * (i1 - i0));
      f.todas.reserve(i1 - i0);
      std::string texto;
      for (std::size_t i = i0; i < i1; ++i) {
        clave(mapa, desde + i, texto);
        const std::uint64_t hash = Anchos::hash_de(texto);
        const std::size_t parte = Anchos::parte_de(hash);
        if (const std::vector<float>* kept = anchos_.parte(parte).buscar(hash, texto)) {
          out[i] = kept;
        } else {
          f.por_parte[parte].push_back(f.todas.size());
          f.todas.push_back(Falta{i, f.claves.size(), texto.size(), hash, nullptr});
          f.claves += texto;
        }
      }
    });
    std::size_t nuevas = 0;
    for (const Faltan& f : faltan) nuevas += f.claves.size();
    if (nuevas == 0) return out;
    std::atomic<std::size_t> siguiente{0};
    en_partes(Anchos::kPartes, partes, [&](std::size_t, std::size_t, std::size_t) {
      for (std::size_t parte; (parte = siguiente++) < Anchos::kPartes;) {
        Anchos::Parte& anchos = anchos_.parte(parte);
        std::size_t claves = 0;
        std::size_t bytes = 0;
        for (const Faltan& f : faltan) {
          claves += f.por_parte[parte].size();
          for (const std::size_t k : f.por_parte[parte]) bytes += f.todas[k].largo;
        }
        anchos.reservar(claves, bytes);
        for (Faltan& f : faltan) {
          for (const std::size_t k : f.por_parte[parte]) {
            Falta& falta = f.todas[k];
            const auto [anchos_de, primera] =
                anchos.poner(falta.hash, std::string_view(f.claves).substr(falta.en, falta.largo));
            if (primera) falta.destino = anchos_de;
            out[falta.i] = anchos_de;
          }
        }
      }
    });
    // The batches, taken by the helpers one at a time: a line that repeats
    // its words has most of its new keys near its start.
    struct Lote {
      std::size_t parte, a, b;
    };
    std::vector<Lote> lotes;
    for (std::size_t p = 0; p < partes; ++p) {
      const std::vector<Falta>& todas = faltan[p].todas;
      for (std::size_t a = 0; a < todas.size();) {
        if (todas[a].destino == nullptr) {
          ++a;
          continue;
        }
        std::size_t b = a + 1;
        while (b < todas.size() && b - a < kLote && todas[b].destino != nullptr && todas[b].i == todas[b - 1].i + 1)
          ++b;
        lotes.push_back(Lote{p, a, b});
        a = b;
      }
    }
    std::atomic<std::size_t> lote{0};
    en_partes(lotes.size(), std::min(partes, lotes.size()), [&](std::size_t, std::size_t, std::size_t) {
      for (std::size_t l; (l = lote++) < lotes.size();) {
        std::vector<Falta>& todas = faltan[lotes[l].parte].todas;
        const std::size_t a = lotes[l].a;
        const std::size_t b = lotes[l].b;
        std::vector<std::vector<float>> medidas = medir_lote(mapa, desde + todas[a].i, desde + todas[b - 1].i + 1);
        for (std::size_t k = a; k < b; ++k) *todas[k].destino = std::move(medidas[k - a]);
      }
    });
    return out;
  }

 private:
  // At most this many neighbouring pieces are measured together.
  static constexpr std::size_t kLote = 48;
  // About the most bytes a key takes besides twice its piece's (see
  // clave): the marks or its length, where the piece lies in it, and the
  // kContexto characters on each side with their levels.
  static constexpr std::size_t kMayorClaveSinTexto = 64 + 2 * 2 * 4 * kContexto;

  // A piece whose key was not found, its key at `en` in its part's keys,
  // and where its widths go when it is the first piece with its key.
  struct Falta {
    std::size_t i = 0;
    std::size_t en = 0;
    std::size_t largo = 0;
    std::uint64_t hash = 0;
    std::vector<float>* destino = nullptr;
  };
  // The keys one part did not find, one after the other, their pieces in
  // order, and those by the shard of the widths they go to.
  struct Faltan {
    std::string claves;
    std::vector<Falta> todas;
    std::vector<std::vector<std::size_t>> por_parte;
  };

  // The prefix widths of pieces [k0, k1), shaped together with the
  // characters around them: one layout's items where many were laid out
  // each with its neighbours. Within a piece nothing changes: a piece's
  // shaping looks no farther than the characters next to it (which is why
  // it is measured with a few on each side), and its levels are the line's.
  std::vector<std::vector<float>> medir_lote(const Mapa& mapa, std::size_t k0, std::size_t k1) const {
    const std::size_t b_desde = mapa.piezas[k0].byte;
    const std::size_t b_hasta = mapa.piezas[k1].byte;
    const std::size_t desde = contexto_antes(todo_, b_desde);
    const std::size_t hasta = contexto_despues(todo_, mapa.piezas[k1 - 1].byte, b_hasta);
    std::string texto;
    nivora_text::GivenBidiLevels niveles;
    if (niveles_.empty()) {
      texto.assign(marca_).append(marca_de_lo_anterior(todo_, desde));
    } else {
      const std::size_t primero =
          mapa.piezas[k0].en - plat::base::count_utf8_chars(todo_.substr(desde, b_desde - desde));
      const std::size_t cuantos = plat::base::count_utf8_chars(todo_.substr(desde, hasta - desde));
      niveles.paragraph = 0;
      for (std::size_t c = primero; c < primero + cuantos; ++c) niveles.levels.push_back(static_cast<char>(nivel(c)));
    }
    const std::size_t b0 = texto.size() + b_desde - desde;
    texto.append(todo_, desde, hasta - desde);
    const std::vector<double> todos = medir_en_doble(texto, b0, b0 + b_hasta - b_desde, niveles);
    std::vector<std::vector<float>> out;
    out.reserve(k1 - k0);
    for (std::size_t k = k0; k < k1; ++k) {
      const std::size_t c0 = mapa.piezas[k].en - mapa.piezas[k0].en;
      const std::size_t c1 = mapa.piezas[k + 1].en - mapa.piezas[k0].en;
      std::vector<float>& prefijos = out.emplace_back(c1 - c0 + 1, 0.0F);
      for (std::size_t c = c0 + 1; c <= c1; ++c) prefijos[c - c0] = static_cast<float>(todos[c] - todos[c0]);
    }
    return out;
  }

  // Piece k's key into `texto`: the text measured (the piece with the
  // characters around it that can change it, after the line's mark and the
  // mark of the strong character before them; or
  // after a byte that no such mark starts with and its length, followed by
  // their levels), then where the piece lies in it. The levels are lowered
  // by an even step to the lowest: only which are odd and where they change
  // shape the piece, so pieces nested at any depth share their widths.
  void clave(const Mapa& mapa, std::size_t k, std::string& texto) const {
    const std::size_t b_desde = mapa.piezas[k].byte;
    const std::size_t b_hasta = mapa.piezas[k + 1].byte;
    const std::size_t desde = contexto_antes(todo_, b_desde);
    const std::size_t hasta = contexto_despues(todo_, b_desde, b_hasta);
    std::size_t b0 = b_desde - desde;
    if (niveles_.empty()) {
      texto.assign(marca_).append(marca_de_lo_anterior(todo_, desde));
      b0 += texto.size();  // the marks are measured with the text
    } else {
      texto.assign("\x01");
      anadir_numero(texto, hasta - desde);
      texto.push_back(':');
    }
    texto.append(todo_, desde, hasta - desde);
    if (!niveles_.empty()) {
      const std::size_t delante = plat::base::count_utf8_chars(todo_.substr(desde, b_desde - desde));
      const std::size_t primero = mapa.piezas[k].en - delante;
      const std::size_t cuantos = delante + (mapa.piezas[k + 1].en - mapa.piezas[k].en) +
                                  plat::base::count_utf8_chars(todo_.substr(b_hasta, hasta - b_hasta));
      texto.push_back('\0');
      std::uint8_t base = 0xFF;
      for (std::size_t c = primero; c < primero + cuantos; ++c) base = std::min(base, nivel(c));
      base &= 0xFE;
      for (std::size_t c = primero; c < primero + cuantos; ++c) texto.push_back(static_cast<char>(nivel(c) - base));
    }
    texto.push_back('\0');
    anadir_numero(texto, b0);
    texto.push_back(',');
    anadir_numero(texto, b0 + b_hasta - b_desde);
  }

  static void anadir_numero(std::string& texto, std::size_t v) {
    char cifras[std::numeric_limits<std::size_t>::digits10 + 1];
    texto.append(cifras, std::to_chars(cifras, cifras + sizeof cifras, v).ptr);
  }

  std::uint8_t nivel(std::size_t c) const { return c < niveles_.size() ? niveles_[c] : niveles_.back(); }

  std::string_view todo_;
  std::string_view marca_;
  std::span<const std::uint8_t> niveles_;
  Anchos& anchos_;
};

// The first strong character of `texto` outside isolates, `aislados` of
// them open at its start (and as many at its end when none): which
// character it is, and the level it gives the paragraph (rules P2 and P3).
// An isolate without an end runs to the text's end.
struct Fuerte {
  std::size_t en = 0;
  std::uint8_t nivel = 0;
};
std::optional<Fuerte> primer_fuerte(std::string_view texto, std::size_t& aislados) {
  for (std::size_t at = 0, i = 0; at < texto.size(); ++i) {
    const plat::base::Decoded d = plat::base::decode_utf8(texto, at);
    at += d.length;
    if (es_aislante(d.code_point)) {
      ++aislados;
    } else if (d.code_point == 0x2069) {
      aislados -= aislados > 0 ? 1 : 0;
    } else if (aislados == 0) {
      const BidiCategory categoria = plat::unicode::bidi_category(d.code_point);
      if (categoria == BidiCategory::Left) return Fuerte{i, 0};
      if (categoria == BidiCategory::Right) return Fuerte{i, 1};
    }
  }
  return std::nullopt;
}

std::uint8_t nivel_de_parrafo(std::string_view texto) {
  std::size_t aislados = 0;
  const std::optional<Fuerte> fuerte = primer_fuerte(texto, aislados);
  return fuerte ? fuerte->nivel : 0;
}

// The levels of the whole text, and what an edit of it asks of it later.
// A line from this many bytes on has its levels resolved in parts at once,
// each about this many characters long where the text allows.
constexpr std::size_t kLineaEnTrozos = 1 << 16;
constexpr std::size_t kTrozo = 4096;

// What rasgos_de reads of each character, and of each below U+0800 once.
struct Rasgo {
  plat::unicode::BidiClasses clases = 0;
  BidiCategory categoria = BidiCategory::Other;
  bool lejos = false;
};
Rasgo rasgo_de(char32_t c) {
  return Rasgo{plat::unicode::bidi_classes(c), plat::unicode::bidi_category(c), plat::unicode::bidi_reaches_far(c)};
}
const TablaDeCortos<Rasgo>& rasgos_cortos() {
  static const TablaDeCortos<Rasgo> tabla = tabla_de_cortos<Rasgo>(rasgo_de);
  return tabla;
}

// What the levels of a text tell an edit of it later, found in parts at once
// on the helper threads for a long text.
void rasgos_de(std::string_view texto, Niveles& out) {
  const std::size_t partes = partes_de_texto(texto.size());
  struct Parte {
    std::size_t caracteres = 0;
    bool lejos = false;
    plat::unicode::BidiClasses clases = 0;
    std::size_t izquierda = std::string::npos;
    std::size_t derecha = std::string::npos;
  };
  std::vector<Parte> halladas(partes);
  en_partes(partes, partes, [&](std::size_t p, std::size_t, std::size_t) {
    Parte& h = halladas[p];
    const TablaDeCortos<Rasgo>& cortos = rasgos_cortos();
    for (std::size_t at = inicio_de_parte(texto, p, partes), fin = inicio_de_parte(texto, p + 1, partes); at < fin;
         ++h.caracteres) {
      const Leido<Rasgo> leido = leer(texto, at, fin, cortos, rasgo_de);
      const Rasgo& r = leido.de;
      at += leido.largo;
      h.lejos = h.lejos || r.lejos;
      h.clases |= r.clases;
      const BidiCategory categoria = r.categoria;
      if (categoria == BidiCategory::Left && h.izquierda == std::string::npos) h.izquierda = h.caracteres;
      if (categoria == BidiCategory::Right && h.derecha == std::string::npos) h.derecha = h.caracteres;
    }
  });
  std::size_t antes = 0;
  for (const Parte& h : halladas) {
    out.lejos = out.lejos || h.lejos;
    out.clases |= h.clases;
    if (out.izquierda == std::string::npos && h.izquierda != std::string::npos) out.izquierda = antes + h.izquierda;
    if (out.derecha == std::string::npos && h.derecha != std::string::npos) out.derecha = antes + h.derecha;
    antes += h.caracteres;
  }
}

// Whether a text of bidi classes `clases`, whose first-strong isolates
// resolve as `fsi` says, runs one way only: it takes its paragraph's level
// throughout, embeddings and all, which parts resolved apart (each after a
// mark of either direction) would not, so it is resolved whole. Its
// first-strong isolates count as the isolates they resolve to, as they do
// for the resolver.
bool una_direccion(plat::unicode::BidiClasses clases, const std::vector<Fsi>& fsi, std::uint8_t parrafo) {
  const plat::unicode::BidiClasses primer_fuerte = plat::unicode::bidi_classes(kFsi);
  if ((clases & primer_fuerte) != 0) {
    clases &= ~primer_fuerte;
    for (const Fsi& f : fsi) clases |= plat::unicode::bidi_classes(f.como);
  }
  return plat::unicode::bidi_one_level(clases, parrafo);
}

// What an edit of the text asks of its levels later, `out` as rasgos_de
// found it, and where a long text may be cut for them. The first-strong
// isolates are resolved for them unless given in `fsi`, and then kept for
// the map.
Niveles antes_de_resolver(std::string_view texto, Niveles out, const std::vector<Fsi>* fsi = nullptr,
                          const std::function<void()>& reunidos = {}) {
  if (texto.size() < kLineaEnTrozos) return out;
  if (fsi == nullptr) out.fsi = resolver_fsi(texto);
  const std::vector<Fsi>& resueltos = fsi != nullptr ? *fsi : *out.fsi;
  const std::uint8_t parrafo = nivel_de_parrafo(texto);
  if (!una_direccion(out.clases, resueltos, parrafo))
    out.cortes_de_niveles = cortes_de_niveles(texto, parrafo, resueltos, kTrozo, nullptr, reunidos);
  return out;
}

// The levels of the text those cuts were found for, `n` characters long,
// whose first-strong isolates resolve as `fsi` says: in parts at once on the
// helpers where it may be cut, whole where not.
void resolver_en_partes(std::string_view texto, std::size_t n, const std::vector<Fsi>& fsi, Niveles& out) {
  if (out.cortes_de_niveles.empty()) {
    out.bidi = plat::unicode::bidi_levels(texto);
  } else {
    out.bidi = niveles_por_trozos(texto, n, nivel_de_parrafo(texto), fsi, out.cortes_de_niveles);
  }
}

// The levels of the whole text, and what an edit of it asks of it later. A
// long text is resolved in parts at once, where it may be cut.
Niveles niveles_de_todo(std::string_view texto) {
  Niveles rasgos;
  rasgos_de(texto, rasgos);
  Niveles out = antes_de_resolver(texto, std::move(rasgos));
  static const std::vector<Fsi> kNinguno;  // a short text is resolved whole
  resolver_en_partes(texto, plat::base::count_utf8_chars(texto), out.fsi ? *out.fsi : kNinguno, out);
  return out;
}

// A prefix of the line this many characters long at most is measured whole
// where the line's pieces do not tell its width (see ancho_hasta).
constexpr std::size_t kPrefijoEntero = 4096;

// A line from this many bytes on has its pieces found in parts at once.
constexpr std::size_t kLineaLarga = 1 << 16;

// A character of the text and the byte it starts at.
struct Lugar {
  std::size_t i = 0;
  std::size_t at = 0;
};

// Finds where pieces start in the text from `desde`, where one starts, up to
// byte `hasta`: calls `pieza(i, at)` for each later one until it returns
// false, and `control(i, c)` for each explicit control, first-strong
// isolates resolved by `fsi`.
template <class EnPieza, class EnControl>
void hallar_piezas(std::string_view todo, const std::vector<Fsi>& fsi, Lugar desde, std::size_t hasta,
                   EnPieza&& pieza, EnControl&& control) {
  const TablaDeCortos<DePieza>& cortos = de_pieza_cortos();
  DePieza previo = de_pieza(0);
  std::size_t caracteres = 0;
  std::size_t i = desde.i;
  for (std::size_t at = desde.at; at < hasta; ++i) {
    const Leido<DePieza> leido = leer(todo, at, hasta, cortos, de_pieza);
    const char32_t c = leido.c;
    const DePieza& este = leido.de;
    if (i > desde.i && es_inicio(previo, este, caracteres)) {
      if (!pieza(i, at)) return;
      caracteres = 0;
    }
    if (es_control(c)) control(i, resuelto(fsi, at, c));
    ++caracteres;
    at += leido.largo;
    if (!es_embebido(c)) previo = este;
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
// before, and counts its characters from there. Then they are put in place,
// where the characters before each part are known.
void hallar_todas(std::string_view todo, Mapa& mapa) {
  const std::size_t partes = partes_de_texto(todo.size());
  std::vector<std::size_t> desde{0};  // the byte each part starts at
  // A part's start is looked for this many bytes on at most: a text with no
  // blank near there (one long word) is left to the part before.
  constexpr std::size_t kBusqueda = 4096;
  for (std::size_t p = 1; p < partes; ++p) {
    const std::size_t nominal = std::max(desde.back() + 1, todo.size() * p / partes);
    const std::size_t at = inicio_seguro(todo, nominal, std::min(todo.size(), nominal + kBusqueda));
    if (at < todo.size()) desde.push_back(at);
  }
  struct Parte {
    std::size_t caracteres = 0;
    std::vector<Pieza> piezas;
    std::vector<Control> controles;
  };
  std::vector<Parte> halladas(desde.size());
  const auto fin = [&](std::size_t p) { return p + 1 < desde.size() ? desde[p + 1] : todo.size(); };
  en_partes(desde.size(), desde.size(), [&](std::size_t p, std::size_t, std::size_t) {
    Parte& h = halladas[p];
    h.caracteres = plat::base::count_utf8_chars(todo.substr(desde[p], fin(p) - desde[p]));
    h.piezas.push_back(Pieza{0, 0, desde[p]});
    hallar_piezas(
        todo, mapa.fsi, Lugar{0, desde[p]}, fin(p),
        [&](std::size_t i, std::size_t at) {
          h.piezas.push_back(Pieza{i, 0, at});
          return true;
        },
        [&](std::size_t i, char32_t ch) {
          h.controles.push_back(Control{i, ch});
        });
  });
  // Where each part's characters, pieces and controls go.
  struct Lugares {
    std::size_t caracter = 0;
    std::size_t pieza = 0;
    std::size_t control = 0;
  };
  std::vector<Lugares> lugares(halladas.size() + 1);
  for (std::size_t p = 0; p < halladas.size(); ++p) {
    lugares[p + 1] = Lugares{lugares[p].caracter + halladas[p].caracteres, lugares[p].pieza + halladas[p].piezas.size(),
                             lugares[p].control + halladas[p].controles.size()};
  }
  // Backed at once: touched a page at a time, fresh memory costs far more.
  // With room for what later edits add in place, which would otherwise move
  // them to a fresh block on the first edit that adds a piece or a control.
  const Lugares& todos = lugares.back();
  plat::base::reserve_backed(mapa.piezas, todos.pieza + 1, todos.pieza / 8);
  mapa.piezas.resize(todos.pieza);
  plat::base::reserve_backed(mapa.controles, todos.control, todos.control / 8);
  mapa.controles.resize(todos.control);
  en_partes(halladas.size(), halladas.size(), [&](std::size_t p, std::size_t, std::size_t) {
    const Lugares& l = lugares[p];
    for (std::size_t k = 0; k < halladas[p].piezas.size(); ++k) {
      const Pieza& pieza = halladas[p].piezas[k];
      mapa.piezas[l.pieza + k] = Pieza{l.caracter + pieza.en, 0, pieza.byte};
    }
    for (std::size_t k = 0; k < halladas[p].controles.size(); ++k) {
      const Control& control = halladas[p].controles[k];
      mapa.controles[l.control + k] = Control{l.caracter + control.en, control.c};
    }
  });
}

// What is open before every kPunto-th control of the map, found again from
// control `desde` on: those found before it stand.
void poner_puntos(Mapa& mapa, std::size_t desde = 0) {
  const std::size_t q = mapa.puntos.empty() ? 0 : std::min(desde / Mapa::kPunto, mapa.puntos.size() - 1);
  Abiertos pila(mapa.a_la_izquierda, mapa.puntos.empty() ? LoAbierto{} : std::move(mapa.puntos[q]));
  mapa.puntos.resize(q);
  mapa.puntos.reserve(mapa.controles.size() / Mapa::kPunto + 1);
  for (std::size_t k = q * Mapa::kPunto;; ++k) {
    if (k % Mapa::kPunto == 0) mapa.puntos.push_back(pila.estado());
    if (k == mapa.controles.size()) break;
    pila.aplicar(mapa.controles[k].c);
  }
}

// How far from an edit the strong characters that bound what it changes
// are looked for; past it the whole text is resolved again.
constexpr std::size_t kVentana = 4096;

bool cierra_aislado(char32_t c) { return c == 0x2069; }

// The character the isolate initiator that the PDI at character `en` of
// the map matches is at, or the PDI that the initiator there matches: none
// when it matches none, or none within kVentana characters.
std::optional<std::size_t> pareja(const std::vector<Control>& controles, std::size_t en) {
  const auto it = primero_desde(controles, en);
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

// The first-strong isolate at byte `at` of `texto` resolved on its own,
// reading at most `tope` bytes after it; none when that is not enough.
std::optional<Fsi> resolver_un_fsi(std::string_view texto, std::size_t at, std::size_t tope) {
  std::size_t hondo = 0;   // isolates within open
  std::size_t dentro = 0;  // where the outermost of them opened
  std::size_t b = at + 3;
  for (; b < texto.size() && b - at <= tope;) {
    const plat::base::Decoded d = plat::base::decode_utf8(texto, b);
    if (es_aislante(d.code_point)) {
      if (hondo++ == 0) dentro = b;
    } else if (d.code_point == 0x2069) {
      if (hondo == 0) return Fsi{at, kLri, b};
      --hondo;
    } else if (hondo == 0) {
      if (es_separador(d.code_point)) return Fsi{at, kLri, b};
      const BidiCategory categoria = plat::unicode::bidi_category(d.code_point);
      if (categoria == BidiCategory::Left) return Fsi{at, kLri, b};
      if (categoria == BidiCategory::Right) return Fsi{at, kRli, b};
    }
    b += d.length;
  }
  if (b < texto.size()) return std::nullopt;
  return Fsi{at, kLri, hondo > 0 ? dentro : texto.size()};
}

// The first-strong isolates of `texto`, which `hecho` made of the text of
// `previo`: those decided before the edit stand, those after it move with
// it, and those the edit may decide otherwise are read again. All are
// resolved afresh when that would read much of the text, or when the edit
// put in or took out an isolate's initiator or end, which may close one
// that decided an isolate around it far before.
std::vector<Fsi> fsi_tras_editar(std::string_view texto, const Mapa& previo, const Cambio& hecho) {
  if (hecho.controles) {
    const auto con_aislante = [](std::string_view t) {
      bool hay = false;
      por_cada_control(t, [&](std::size_t, char32_t c) {
        hay = es_aislante(c) || cierra_aislado(c);
        return !hay;
      });
      return hay;
    };
    if (con_aislante(texto.substr(hecho.desde, hecho.hasta_nuevo - hecho.desde)) ||
        con_aislante(std::string_view(previo.texto).substr(hecho.desde, hecho.hasta_viejo - hecho.desde)))
      return resolver_fsi(texto);
  }
  constexpr std::size_t kLectura = 1 << 16;
  std::vector<Fsi> out = previo.fsi;
  std::size_t leidos = 0;
  for (Fsi& f : out) {
    if (f.byte >= hecho.hasta_viejo) {
      f.byte = f.byte - hecho.hasta_viejo + hecho.hasta_nuevo;
      f.decidido = f.decidido - hecho.hasta_viejo + hecho.hasta_nuevo;
    } else if (f.decidido >= hecho.desde) {
      std::optional<Fsi> leido;
      if (f.byte < hecho.desde && leidos < kLectura) leido = resolver_un_fsi(texto, f.byte, kLectura - leidos);
      if (!leido) return resolver_fsi(texto);
      leidos += leido->decidido - f.byte;
      f = *leido;
    }
  }
  return out;
}

// The first-strong isolates of `fsi`, those of `texto` (which `hecho` made
// of the text of `previo`), that resolve otherwise than they did or that
// the edit put in, by their places among them.
std::vector<std::size_t> fsi_cambiados(const std::vector<Fsi>& fsi, const Mapa& previo, const Cambio& hecho) {
  std::vector<std::size_t> out;
  auto viejo = previo.fsi.begin();  // the earlier ones, passed in the same order
  for (std::size_t k = 0; k < fsi.size(); ++k) {
    const Fsi& f = fsi[k];
    if (f.byte >= hecho.desde && f.byte < hecho.hasta_nuevo) {
      out.push_back(k);
      continue;
    }
    const std::size_t antes = f.byte < hecho.desde ? f.byte : f.byte - hecho.hasta_nuevo + hecho.hasta_viejo;
    while (viejo != previo.fsi.end() && viejo->byte < antes) ++viejo;
    if (viejo == previo.fsi.end() || viejo->byte != antes || viejo->como != f.como) out.push_back(k);
  }
  return out;
}

// Whether a character of `texto` is one `es` takes.
template <class Es>
bool alguno(std::string_view texto, Es&& es) {
  for (std::size_t at = 0; at < texto.size();) {
    const plat::base::Decoded d = plat::base::decode_utf8(texto, at);
    if (es(d.code_point)) return true;
    at += d.length;
  }
  return false;
}

// The bidi classes of the characters of `texto`.
plat::unicode::BidiClasses clases_de(std::string_view texto) {
  plat::unicode::BidiClasses clases = 0;
  for (std::size_t at = 0; at < texto.size();) {
    const plat::base::Decoded d = plat::base::decode_utf8(texto, at);
    clases |= plat::unicode::bidi_classes(d.code_point);
    at += d.length;
  }
  return clases;
}

// Calls `seguir(c)` for the characters of `texto` around edit `hecho`, up to
// kCerca of them each way: those before the edit's end (what it put in
// first), nearest first, while it returns true; then likewise those after.
constexpr std::size_t kCerca = 4096;
template <class Seguir>
void alrededor(std::string_view texto, const Cambio& hecho, Seguir&& seguir) {
  for (std::size_t at = hecho.hasta_nuevo, k = 0; at > 0 && k < kCerca; ++k) {
    const plat::base::Decoded d = plat::base::decode_utf8_before(texto, at);
    if (!seguir(d.code_point)) break;
    at -= d.length;
  }
  for (std::size_t at = hecho.hasta_nuevo, k = 0; at < texto.size() && k < kCerca; ++k) {
    const plat::base::Decoded d = plat::base::decode_utf8(texto, at);
    if (!seguir(d.code_point)) break;
    at += d.length;
  }
}

// Whether `texto`, edited by `hecho`, holds a letter of each direction
// that the edit took out (`quitado`) near it, with no bracket and no control
// between: every pair of brackets the edit lies in then holds that letter
// too, in the edit's level run and so in the pair's sequence.
bool letras_cerca(std::string_view texto, const Cambio& hecho, std::string_view quitado) {
  const auto corta = [](char32_t c) { return plat::unicode::bidi_reaches_far(c) || es_control(c); };
  for (const BidiCategory buscada : {BidiCategory::Left, BidiCategory::Right}) {
    const auto es_buscada = [buscada](char32_t c) { return plat::unicode::bidi_category(c) == buscada; };
    if (!alguno(quitado, es_buscada)) continue;
    bool hallada = false;
    alrededor(texto, hecho, [&](char32_t c) {
      if (hallada || corta(c)) return false;
      hallada = es_buscada(c);
      return !hallada;
    });
    if (!hallada) return false;
  }
  return true;
}

// Whether `texto`, edited by `hecho`, holds near the edit a character of
// each bidi class the edit took out (`quitado`): its classes are then those
// it had.
bool clases_cerca(std::string_view texto, const Cambio& hecho, std::string_view quitado) {
  plat::unicode::BidiClasses quitadas = clases_de(quitado);
  alrededor(texto, hecho, [&](char32_t c) {
    quitadas &= ~plat::unicode::bidi_classes(c);
    return quitadas != 0;
  });
  return quitadas == 0;
}

// A cut inside a pair of brackets holds while the pair holds a letter of its
// sequence's direction, which an edit of `texto` that took out `quitado` may
// take when no other letter of its direction lies near it. Any pair that
// loses its letter lies between the nearest cuts of `previo` around the
// edit that no pair reaches across: the cuts strictly between these two
// (returned as characters of the earlier text; none when every pair keeps
// a letter) no longer hold.
std::pair<std::size_t, std::size_t> sin_pares_alrededor(std::string_view texto, const Mapa& previo,
                                                        const Cambio& hecho, std::string_view quitado) {
  const std::vector<CorteDeNiveles>& cortes = previo.cortes_de_niveles;
  const auto sin_pares = [](const CorteDeNiveles& c) { return c.corchetes.empty(); };
  if (std::all_of(cortes.begin(), cortes.end(), sin_pares) || letras_cerca(texto, hecho, quitado)) return {0, 0};
  std::size_t desde = 0;
  std::size_t hasta = std::numeric_limits<std::size_t>::max();
  for (const CorteDeNiveles& c : cortes) {
    if (!sin_pares(c)) continue;
    if (c.en < hecho.caracter) desde = c.en;
    if (c.en >= hecho.fin_viejo) {
      hasta = c.en;
      break;
    }
  }
  return {desde, hasta};
}

// Whether edit `hecho` of `texto`, which put in `puesto` and took out
// `quitado`, may change which embeddings and overrides hold text, or join
// or part the level runs of two of them: it puts in or takes out the only
// characters rule X9 keeps between two of their controls.
bool cambia_lo_guardado(std::string_view texto, const Cambio& hecho, std::string_view puesto,
                        std::string_view quitado) {
  const auto guarda = [](std::string_view t) {
    return alguno(t, [](char32_t c) { return !plat::unicode::bidi_set_aside(c); });
  };
  if (guarda(puesto) == guarda(quitado)) return false;
  // The nearest control on each side, past what X9 sets aside.
  std::size_t at = hecho.desde;
  for (;;) {
    if (at == 0) return false;
    const plat::base::Decoded d = plat::base::decode_utf8_before(texto, at);
    if (es_embebido(d.code_point)) break;
    if (!plat::unicode::bidi_set_aside(d.code_point)) return false;
    at -= d.length;
  }
  for (at = hecho.hasta_nuevo; at < texto.size();) {
    const plat::base::Decoded d = plat::base::decode_utf8(texto, at);
    if (es_embebido(d.code_point)) return true;
    if (!plat::unicode::bidi_set_aside(d.code_point)) return false;
    at += d.length;
  }
  return false;
}

// The levels of `texto`, an edit of the text of `previo` that put in and
// took out nothing that looks far and kept the paragraph's level, resolved
// again only between the cuts of `base` (those of `previo` moved by the
// edit, which took out `quitado`) around the edit; the rest are those of
// `previo`. None when the edit changed the isolate a first-strong isolate
// resolves to, or lies where no cut is near.
std::optional<Niveles> en_su_trozo(std::string_view texto, const Mapa& previo, const Cambio& hecho,
                                   std::string_view quitado, const Niveles& base) {
  const std::vector<CorteDeNiveles>& cortes = base.cortes_de_niveles;
  if (cortes.empty()) return std::nullopt;
  const std::uint8_t parrafo = previo.a_la_izquierda ? 0 : 1;
  std::vector<Fsi> fsi = fsi_tras_editar(texto, previo, hecho);
  if (!std::equal(fsi.begin(), fsi.end(), previo.fsi.begin(), previo.fsi.end(),
                  [](const Fsi& a, const Fsi& b) { return a.como == b.como; }))
    return std::nullopt;
  // The classes kept over edits hold those of what edits took out: a text
  // that lost characters is read again, for it may run one way only now,
  // unless each class it lost has a character near the edit.
  plat::unicode::BidiClasses clases = base.clases;
  if (!quitado.empty() && !clases_cerca(texto, hecho, quitado)) {
    Niveles leido;
    rasgos_de(texto, leido);
    clases = leido.clases;
  }
  if (una_direccion(clases, fsi, parrafo)) return std::nullopt;
  // The last cut before the edit and the first after it (its letter kept).
  const auto tras = std::upper_bound(cortes.begin(), cortes.end(), hecho.caracter,
                                     [](std::size_t i, const CorteDeNiveles& c) { return i <= c.en; });
  const CorteDeNiveles* desde = tras == cortes.begin() ? nullptr : &*std::prev(tras);
  const auto hasta_it = primero_desde(cortes, hecho.fin_nuevo);
  const CorteDeNiveles* hasta = hasta_it == cortes.end() ? nullptr : &*hasta_it;
  const std::optional<std::vector<std::uint8_t>> nuevos = niveles_de_trozo(texto, parrafo, fsi, desde, hasta);
  if (!nuevos) return std::nullopt;
  Niveles out = base;
  out.clases = clases;
  out.fsi = std::move(fsi);
  out.bidi.paragraph = parrafo;
  const std::size_t i0 = desde != nullptr ? desde->en : 0;
  const std::vector<std::uint8_t>& viejos = previo.niveles;
  const std::size_t fin_viejo = hasta != nullptr ? hasta->en - hecho.fin_nuevo + hecho.fin_viejo : viejos.size();
  out.bidi.levels.reserve(i0 + nuevos->size() + viejos.size() - fin_viejo);
  out.bidi.levels.assign(viejos.begin(), viejos.begin() + static_cast<std::ptrdiff_t>(i0));
  out.bidi.levels.insert(out.bidi.levels.end(), nuevos->begin(), nuevos->end());
  out.bidi.levels.insert(out.bidi.levels.end(), viejos.begin() + static_cast<std::ptrdiff_t>(fin_viejo), viejos.end());
  return out;
}

}  // namespace

std::vector<Fsi> resolver_fsi(std::string_view texto) {
  std::vector<Fsi> out;
  if (texto.find("\u2068") == std::string_view::npos) return out;
  // The ends of the isolates, each opening one with the place of its PDI,
  // numbered in the text's order. Those of a long line are found in parts
  // at once, each part's kept in its own list, which its thread writes
  // first: fresh memory costs most where one thread alone touches it.
  struct Extremo {
    std::size_t byte = 0;
    bool abre = false;
    std::size_t pareja = std::string::npos;
  };
  class Extremos {
   public:
    explicit Extremos(std::size_t partes) : partes_(partes), antes_(partes + 1, 0) {}
    std::vector<Extremo>& parte(std::size_t p) { return partes_[p]; }
    // Numbers them all once the parts are found.
    void contar() {
      for (std::size_t p = 0; p < partes_.size(); ++p) antes_[p + 1] = antes_[p] + partes_[p].size();
    }
    [[nodiscard]] std::size_t size() const { return antes_.back(); }
    Extremo& operator[](std::size_t k) {
      const std::size_t p =
          static_cast<std::size_t>(std::upper_bound(antes_.begin(), antes_.end(), k) - antes_.begin()) - 1;
      return partes_[p][k - antes_[p]];
    }

   private:
    std::vector<std::vector<Extremo>> partes_;
    std::vector<std::size_t> antes_;  // how many lie in the parts before each
  };
  const std::size_t partes = partes_de_texto(texto.size());
  Extremos extremos(partes);
  en_partes(partes, partes, [&](std::size_t p, std::size_t, std::size_t) {
    const std::size_t desde = inicio_de_parte(texto, p, partes);
    const std::string_view parte = texto.substr(desde, inicio_de_parte(texto, p + 1, partes) - desde);
    std::vector<Extremo>& suyos = extremos.parte(p);
    // Room for as many as its controls may be (each starts with the byte
    // E2): grown as they came, they would be copied through fresh memory
    // again and again, and room never written to is never backed.
    suyos.reserve(static_cast<std::size_t>(std::count(parte.begin(), parte.end(), '\xE2')));
    por_cada_control(parte, [&](std::size_t at, char32_t c) {
      if (es_aislante(c) || c == 0x2069) suyos.push_back(Extremo{desde + at, es_aislante(c)});
      return true;
    });
  });
  extremos.contar();
  // Each initiator paired with the PDI that closes it.
  std::vector<std::size_t> sin_cerrar;
  std::vector<std::size_t> primeros_fuertes;  // the first-strong isolates among them
  for (std::size_t p = 0, k = 0; p < partes; ++p) {
    for (Extremo& e : extremos.parte(p)) {
      if (e.abre) {
        sin_cerrar.push_back(k);
        if (plat::base::decode_utf8(texto, e.byte).code_point == kFsi) primeros_fuertes.push_back(k);
      } else if (!sin_cerrar.empty()) {
        extremos[sin_cerrar.back()].pareja = k;
        sin_cerrar.pop_back();
      }
      ++k;
    }
  }
  // Each by the first strong letter after it outside the isolates within,
  // many at once.
  const auto resuelto = [&](std::size_t k) {
    std::size_t j = k + 1;  // the next end of an isolate
    std::size_t at = extremos[k].byte + 3;
    while (at < texto.size()) {
      if (j < extremos.size() && extremos[j].byte == at) {
        // Its own PDI, or an isolate within that runs to the paragraph's end.
        const Extremo& e = extremos[j];
        if (!e.abre || e.pareja == std::string::npos) break;
        at = extremos[e.pareja].byte + 3;
        j = e.pareja + 1;
        continue;
      }
      const plat::base::Decoded d = plat::base::decode_utf8(texto, at);
      if (es_separador(d.code_point)) break;
      const BidiCategory categoria = plat::unicode::bidi_category(d.code_point);
      if (categoria == BidiCategory::Left || categoria == BidiCategory::Right)
        return Fsi{extremos[k].byte, categoria == BidiCategory::Left ? kLri : kRli, at};
      at += d.length;
    }
    return Fsi{extremos[k].byte, kLri, std::min(at, texto.size())};
  };
  out.resize(primeros_fuertes.size());
  en_partes(primeros_fuertes.size(), partes_de(primeros_fuertes.size()),
            [&](std::size_t, std::size_t f0, std::size_t f1) {
              for (std::size_t f = f0; f < f1; ++f) out[f] = resuelto(primeros_fuertes[f]);
            });
  return out;
}

std::uint8_t nivel_de_parrafo(const Buffer& buffer) {
  std::size_t aislados = 0;
  for (const std::string_view trozo : buffer.chunks()) {
    // A character lies whole in one piece.
    if (const std::optional<Fuerte> fuerte = primer_fuerte(trozo, aislados)) return fuerte->nivel;
  }
  return 0;
}

namespace {

// The text of a buffer split into parts read at once, each a list of
// stretches of its chunks (a character lies whole in one chunk, and a
// stretch never ends inside one), with the byte the part starts at.
struct ParteDeTrozos {
  std::vector<std::string_view> tramos;
  std::size_t byte = 0;
};
std::vector<ParteDeTrozos> partes_de_trozos(const Buffer& buffer) {
  std::vector<std::string_view> trozos;
  std::size_t bytes = 0;
  for (const std::string_view trozo : buffer.chunks()) {
    trozos.push_back(trozo);
    bytes += trozo.size();
  }
  const std::size_t partes = partes_de_texto(bytes);
  std::vector<ParteDeTrozos> out(partes);
  std::size_t byte = 0;  // where the stretch being placed starts
  std::size_t p = 0;
  for (std::string_view trozo : trozos) {
    while (!trozo.empty()) {
      // Part p takes up to its share of the bytes, ending on a character's
      // first byte; the last takes the rest.
      const std::size_t hasta = bytes * (p + 1) / partes;
      std::size_t corte = p + 1 == partes ? trozo.size() : std::min(trozo.size(), hasta > byte ? hasta - byte : 0);
      while (corte < trozo.size() && (static_cast<unsigned char>(trozo[corte]) & 0xC0) == 0x80) ++corte;
      if (corte > 0) {
        if (out[p].tramos.empty()) out[p].byte = byte;
        out[p].tramos.push_back(trozo.substr(0, corte));
        trozo.remove_prefix(corte);
        byte += corte;
      }
      if (!trozo.empty()) ++p;
    }
  }
  return out;
}

// A walk whose steps never go below zero, as a function of where it
// starts: e ↦ max(e + suma, suelo). The ends of embeddings and isolates
// that close nothing change nothing.
struct Saturada {
  std::ptrdiff_t suma = 0;
  std::ptrdiff_t suelo = 0;

  [[nodiscard]] std::size_t en(std::size_t desde) const {
    return static_cast<std::size_t>(std::max(static_cast<std::ptrdiff_t>(desde) + suma, suelo));
  }
  // This walk, then `luego`.
  [[nodiscard]] Saturada y(const Saturada& luego) const {
    return Saturada{suma + luego.suma, std::max(suelo + luego.suma, luego.suelo)};
  }
};
constexpr Saturada kSube{1, 1};
constexpr Saturada kBaja{-1, 0};

}  // namespace

std::optional<std::vector<Borde>> bordes_de_lo_abierto(const Buffer& buffer) {
  // Whether anything is open does not hang on levels, however deep the
  // nest: an opener past the deepest level is ignored, but so is the end
  // that would close it; and an isolate's end closes all within it, in
  // force or not. So two counts tell it, whatever the line's direction and
  // the way each first-strong isolate goes: the isolates open, and the
  // embeddings and overrides open outside every isolate.
  //
  // A long text is read in parts at once. Each part first tells what it
  // does to the two counts, whatever they are at its start: the isolates
  // open are a walk that never goes below zero; and its embeddings and
  // their ends count only where no isolate is open, which within the part
  // is where the isolates it opened are closed and it has closed as many
  // more as it can (those open at its start). So its embeddings, from each
  // such depth of isolates closed on, are walks of their own. Then the
  // counts at each part's start are known, and each part finds its edges.
  const std::vector<ParteDeTrozos> partes = partes_de_trozos(buffer);
  struct Lectura {
    bool separador = false;
    bool a_la_derecha = false;  // an embedding, override or isolate opens right to left
    std::size_t caracteres = 0;
    Saturada aislados;
    // The embeddings and their ends where the isolates the part closed
    // before them outnumber those it opened: how many more (never fewer
    // from one to the next), and the walk of those from each on.
    std::vector<std::size_t> cerrados;
    std::vector<Saturada> desde_cada;
  };
  std::vector<Lectura> lecturas(partes.size());
  en_partes(partes.size(), partes.size(), [&](std::size_t p, std::size_t, std::size_t) {
    Lectura& l = lecturas[p];
    std::ptrdiff_t suma = 0;  // isolates opened less those closed
    std::ptrdiff_t minimo = 0;
    std::vector<Saturada> pasos;
    for (const std::string_view tramo : partes[p].tramos) {
      l.caracteres += plat::base::count_utf8_chars(tramo);
      if (tiene_separador_salvo_ps(tramo)) l.separador = true;
      por_cada_e2(tramo, [&](std::size_t, unsigned char b1, unsigned char b2) {
        if (es_ps(b1, b2)) l.separador = true;
        const char32_t c = control_de(b1, b2);
        if (l.separador) return false;
        if (c == 0) return true;
        l.a_la_derecha = l.a_la_derecha || c == 0x202B || c == 0x202E || c == kRli;
        if (es_aislante(c) || c == 0x2069) {
          suma += es_aislante(c) ? 1 : -1;
          minimo = std::min(minimo, suma);
        } else if (suma == minimo) {
          l.cerrados.push_back(static_cast<std::size_t>(-suma));
          pasos.push_back(c == 0x202C ? kBaja : kSube);
        }
        return true;
      });
      if (l.separador) return;
    }
    l.aislados = Saturada{suma, suma - minimo};
    l.desde_cada.resize(pasos.size());
    Saturada luego;
    for (std::size_t k = pasos.size(); k-- > 0;) l.desde_cada[k] = luego = pasos[k].y(luego);
  });
  if (std::any_of(lecturas.begin(), lecturas.end(), [](const Lectura& l) { return l.separador; })) return std::nullopt;

  // The counts and the characters before each part.
  struct Inicio {
    std::size_t aislados = 0;
    std::size_t embebidos = 0;
    std::size_t caracter = 0;
  };
  std::vector<Inicio> inicios(partes.size());
  for (std::size_t p = 0; p + 1 < partes.size(); ++p) {
    const Lectura& l = lecturas[p];
    const Inicio& i = inicios[p];
    const auto primero = std::lower_bound(l.cerrados.begin(), l.cerrados.end(), i.aislados) - l.cerrados.begin();
    const std::size_t embebidos = static_cast<std::size_t>(primero) < l.desde_cada.size()
                                      ? l.desde_cada[static_cast<std::size_t>(primero)].en(i.embebidos)
                                      : i.embebidos;
    inicios[p + 1] = Inicio{l.aislados.en(i.aislados), embebidos, i.caracter + l.caracteres};
  }

  std::vector<std::vector<Borde>> halladas(partes.size());
  en_partes(partes.size(), partes.size(), [&](std::size_t p, std::size_t, std::size_t) {
    std::size_t aislados = inicios[p].aislados;
    std::size_t embebidos = inicios[p].embebidos;
    std::size_t caracter = inicios[p].caracter;
    std::size_t byte = partes[p].byte;
    for (const std::string_view tramo : partes[p].tramos) {
      std::size_t contado = 0;  // the bytes of the stretch counted into `caracter`
      por_cada_e2(tramo, [&](std::size_t i, unsigned char b1, unsigned char b2) {
        const char32_t c = control_de(b1, b2);
        if (c == 0) return true;
        const bool fuera = aislados == 0 && embebidos == 0;
        if (es_aislante(c)) {
          ++aislados;
        } else if (c == 0x2069) {
          aislados -= aislados > 0 ? 1 : 0;
        } else if (aislados == 0) {
          // Within an isolate, embeddings and their ends change nothing
          // here: its end closes them.
          if (c != 0x202C) {
            ++embebidos;
          } else {
            embebidos -= embebidos > 0 ? 1 : 0;
          }
        }
        if (fuera != (aislados == 0 && embebidos == 0)) {
          caracter += plat::base::count_utf8_chars(tramo.substr(contado, i - contado));
          contado = i;
          halladas[p].push_back(Borde{caracter, byte + i});
        }
        return true;
      });
      caracter += plat::base::count_utf8_chars(tramo.substr(contado));
      byte += tramo.size();
    }
  });
  std::vector<Borde> bordes;
  for (const std::vector<Borde>& suyas : halladas) bordes.insert(bordes.end(), suyas.begin(), suyas.end());

  // With nothing that runs right to left, not even an Arabic digit, the
  // levels are all the paragraph's: the algorithm's result shows the same
  // as the levels the embeddings would give, so it gives no others.
  if (std::none_of(lecturas.begin(), lecturas.end(), [](const Lectura& l) { return l.a_la_derecha; })) {
    std::atomic<bool> derecha{false};
    en_partes(partes.size(), partes.size(), [&](std::size_t p, std::size_t, std::size_t) {
      for (const std::string_view tramo : partes[p].tramos) {
        for (std::size_t at = 0; at < tramo.size() && !derecha.load(std::memory_order_relaxed);) {
          const plat::base::Decoded d = plat::base::decode_utf8(tramo, at);
          at += d.length;
          const BidiCategory categoria = plat::unicode::bidi_category(d.code_point);
          if (categoria == BidiCategory::Right || categoria == BidiCategory::ArabicNumber) derecha = true;
        }
      }
    });
    if (!derecha) bordes.clear();
  }
  return bordes;
}

// The brackets pending at one end of a part (see CorteDeNiveles): each
// with its mark, two characters apiece, and which character of the edited
// text it is.
struct Pendientes {
  std::u32string_view corchetes;
  std::vector<std::size_t> donde;

  [[nodiscard]] std::size_t size() const { return donde.size(); }
  // Whether brackets [a, a + n) are those of `otros` from `b` on.
  [[nodiscard]] bool iguales(std::size_t a, const Pendientes& otros, std::size_t b, std::size_t n) const {
    return a + n <= size() && b + n <= otros.size() &&
           corchetes.substr(2 * a, 2 * n) == otros.corchetes.substr(2 * b, 2 * n) &&
           std::equal(donde.begin() + static_cast<std::ptrdiff_t>(a),
                      donde.begin() + static_cast<std::ptrdiff_t>(a + n),
                      otros.donde.begin() + static_cast<std::ptrdiff_t>(b));
  }
};

// Whether a part pairs its brackets as it did, from the brackets pending
// at its start and its end before an edit (`antes_desde`, `antes_hasta`)
// and after it: when they are the same, or when those of one side are the
// other's with the same brackets, the very same characters, put in at
// both ends in the same place among them. Those pass through the part
// untouched: a closer in it that reached one of them, or one below them,
// would have taken it away. They lie before the part's first character, a
// strong letter that ends every look back, and after the next part's, and
// change no level within it. Brackets of the same kind and mark pending at
// both ends that are not the same characters pass through nothing: a
// closer within may have taken one and left another pending.
bool mismos_pares_dentro(const Pendientes& antes_desde, const Pendientes& antes_hasta, const Pendientes& desde,
                         const Pendientes& hasta) {
  const bool mas_despues = desde.size() >= antes_desde.size();
  const Pendientes& largo_desde = mas_despues ? desde : antes_desde;
  const Pendientes& largo_hasta = mas_despues ? hasta : antes_hasta;
  const Pendientes& corto_desde = mas_despues ? antes_desde : desde;
  const Pendientes& corto_hasta = mas_despues ? antes_hasta : hasta;
  const std::size_t de_paso = largo_desde.size() - corto_desde.size();
  if (de_paso == 0) return desde.corchetes == antes_desde.corchetes && hasta.corchetes == antes_hasta.corchetes;
  if (largo_hasta.size() != corto_hasta.size() + de_paso) return false;
  // Below them, the same brackets at both ends.
  for (std::size_t a = 0; a <= corto_desde.size() && a <= corto_hasta.size(); ++a) {
    if (largo_desde.iguales(a, largo_hasta, a, de_paso) &&
        largo_desde.iguales(a + de_paso, corto_desde, a, corto_desde.size() - a) &&
        largo_hasta.iguales(a + de_paso, corto_hasta, a, corto_hasta.size() - a))
      return true;
    if (!largo_desde.iguales(a, corto_desde, a, 1) || !largo_desde.iguales(a, largo_hasta, a, 1) ||
        !largo_hasta.iguales(a, corto_hasta, a, 1))
      return false;
  }
  return false;
}

// The levels of `texto`, an edit `hecho` of the text of `previo` that kept
// the paragraph's level and put in or took out no explicit control, where
// the earlier cuts do not hold as they are (the edit put in or took out a
// bracket, or decides a first-strong isolate otherwise): the line is cut
// afresh, at the earlier cuts moved by the edit wherever a part may still
// start there. A part between two cuts that stand where earlier ones stood
// one after the other, with what is open and the brackets pending there as
// they were, around text the edit left alone whose first-strong isolates
// resolve as they did, is resolved from what it was resolved from before:
// it keeps its levels. The others are resolved again. None when the line is
// not cut.
std::optional<Niveles> niveles_tras_editar(std::string_view texto, const Mapa& previo, const Cambio& hecho,
                                           std::string_view puesto, std::string_view quitado) {
  const std::vector<CorteDeNiveles>& viejos = previo.cortes_de_niveles;
  if (viejos.empty() || texto.size() < kLineaEnTrozos) return std::nullopt;
  const std::uint8_t parrafo = previo.a_la_izquierda ? 0 : 1;
  const auto lejos = [](std::string_view t) { return alguno(t, plat::unicode::bidi_reaches_far); };
  Niveles out{.lejos = previo.lejos || lejos(puesto), .clases = previo.clases | clases_de(puesto)};
  // What it took out may have been its last far-reaching character, or the
  // last of a class: read again unless another lies near.
  if (lejos(quitado) || (!quitado.empty() && !clases_cerca(texto, hecho, quitado))) {
    out = Niveles{};
    rasgos_de(texto, out);
  }
  std::vector<Fsi> fsi = fsi_tras_editar(texto, previo, hecho);
  if (una_direccion(out.clases, fsi, parrafo)) return std::nullopt;
  const auto en_el_nuevo = [&](std::size_t viejo) { return viejo - hecho.fin_viejo + hecho.fin_nuevo; };
  std::vector<std::size_t> donde;
  donde.reserve(viejos.size());
  for (const CorteDeNiveles& corte : viejos) {
    if (corte.en < hecho.caracter) donde.push_back(corte.en);
    if (corte.en >= hecho.fin_viejo) donde.push_back(en_el_nuevo(corte.en));
  }
  out.cortes_de_niveles = cortes_de_niveles(texto, parrafo, fsi, kTrozo, &donde);
  const std::vector<CorteDeNiveles>& cortes = out.cortes_de_niveles;
  if (cortes.empty()) return std::nullopt;

  // The earlier levels, moved by the edit; those of the parts resolved
  // again are written over them.
  const std::size_t n = previo.niveles.size() - (hecho.fin_viejo - hecho.caracter) + (hecho.fin_nuevo - hecho.caracter);
  std::vector<std::uint8_t>& niveles = out.bidi.levels;
  niveles.reserve(n);
  niveles.assign(previo.niveles.begin(), previo.niveles.begin() + static_cast<std::ptrdiff_t>(hecho.caracter));
  niveles.resize(hecho.fin_nuevo, parrafo);
  niveles.insert(niveles.end(), previo.niveles.begin() + static_cast<std::ptrdiff_t>(hecho.fin_viejo),
                 previo.niveles.end());
  out.bidi.paragraph = parrafo;
  // The first bytes of the first-strong isolates that resolve otherwise now,
  // or that the edit put in, in order.
  std::vector<std::size_t> otros_fsi;
  for (const std::size_t k : fsi_cambiados(fsi, previo, hecho)) otros_fsi.push_back(fsi[k].byte);
  // Where a cut stood among the earlier text's start (0), cuts (from 1)
  // and end: where the earlier cut it stands for stood, with what is open
  // as it was. None for one the edit moved in.
  constexpr std::size_t kNinguno = std::string::npos;
  const auto el_de_antes = [&](const CorteDeNiveles& corte) {
    if (corte.en >= hecho.caracter && corte.en < hecho.fin_nuevo) return kNinguno;
    const std::size_t en = corte.en < hecho.caracter ? corte.en : corte.en - hecho.fin_nuevo + hecho.fin_viejo;
    const auto it = primero_desde(viejos, en);
    if (it == viejos.end() || it->en != en || it->abierto != corte.abierto) return kNinguno;
    return static_cast<std::size_t>(it - viejos.begin()) + 1;
  };
  // The brackets pending at one of the earlier text's start, cuts and end,
  // each bracket's character as the edited text numbers it: one the edit
  // took out as no character of it is.
  const auto pendientes_de_antes = [&](std::size_t k) {
    if (k == 0 || k > viejos.size()) return Pendientes{};
    const CorteDeNiveles& corte = viejos[k - 1];
    Pendientes out{corte.corchetes, corte.donde_corchetes};
    for (std::size_t& en : out.donde) {
      if (en >= hecho.fin_viejo) {
        en = en_el_nuevo(en);
      } else if (en >= hecho.caracter) {
        en = std::numeric_limits<std::size_t>::max() - en;
      }
    }
    return out;
  };
  const auto pendientes = [](const CorteDeNiveles* corte) {
    return corte != nullptr ? Pendientes{corte->corchetes, corte->donde_corchetes} : Pendientes{};
  };
  const auto se_guarda = [&](std::size_t j) {
    const CorteDeNiveles* desde = j > 0 ? &cortes[j - 1] : nullptr;
    const CorteDeNiveles* hasta = j < cortes.size() ? &cortes[j] : nullptr;
    const std::size_t b0 = desde != nullptr ? desde->byte : 0;
    const std::size_t b1 =
        hasta != nullptr ? hasta->byte + plat::base::decode_utf8(texto, hasta->byte).length : texto.size();
    if (hecho.desde <= b1 && hecho.hasta_nuevo >= b0) return false;
    if (const auto otro = std::lower_bound(otros_fsi.begin(), otros_fsi.end(), b0);
        otro != otros_fsi.end() && *otro < b1)
      return false;
    const std::size_t a = desde != nullptr ? el_de_antes(*desde) : 0;
    const std::size_t b = hasta != nullptr ? el_de_antes(*hasta) : viejos.size() + 1;
    return a != kNinguno && b != kNinguno && b == a + 1 &&
           mismos_pares_dentro(pendientes_de_antes(a), pendientes_de_antes(b), pendientes(desde), pendientes(hasta));
  };
  std::vector<std::size_t> de_nuevo;
  for (std::size_t j = 0; j <= cortes.size(); ++j) {
    if (!se_guarda(j)) de_nuevo.push_back(j);
  }
  if (!resolver_trozos(texto, parrafo, fsi, cortes, de_nuevo, niveles)) return std::nullopt;
  out.fsi = std::move(fsi);
  return out;
}

Niveles resolver_niveles(std::string_view texto, const Mapa* previo) {
  if (previo == nullptr) return niveles_de_todo(texto);
  const std::optional<Cambio> hecho = cambio(*previo, texto);
  if (!hecho) return niveles_de_todo(texto);
  const std::string_view puesto = texto.substr(hecho->desde, hecho->hasta_nuevo - hecho->desde);
  const std::string_view quitado =
      std::string_view(previo->texto).substr(hecho->desde, hecho->hasta_viejo - hecho->desde);
  const auto lejos = [](std::string_view t) { return alguno(t, plat::unicode::bidi_reaches_far); };
  // What the edit put in, and where its first letter of each direction lies.
  Niveles out{.lejos = previo->lejos, .clases = previo->clases | clases_de(puesto)};
  // Where the text may be cut for its levels: where the earlier one could,
  // moved by the edit, when it put in and took out nothing that looks far
  // and no control.
  const bool cortes_validos = !hecho->controles && !lejos(puesto) && !lejos(quitado) &&
                              !cambia_lo_guardado(texto, *hecho, puesto, quitado);
  if (cortes_validos) {
    const auto [suelto_desde, suelto_hasta] = sin_pares_alrededor(texto, *previo, *hecho, quitado);
    for (CorteDeNiveles corte : previo->cortes_de_niveles) {
      if (corte.en >= hecho->caracter && corte.en < hecho->fin_viejo) continue;
      if (corte.en > suelto_desde && corte.en < suelto_hasta) continue;
      if (corte.en >= hecho->fin_viejo) {
        corte.en = corte.en - hecho->fin_viejo + hecho->fin_nuevo;
        corte.byte = corte.byte - hecho->hasta_viejo + hecho->hasta_nuevo;
        for (std::size_t& en : corte.donde_corchetes) {
          if (en >= hecho->fin_viejo) en = en - hecho->fin_viejo + hecho->fin_nuevo;
        }
      }
      out.cortes_de_niveles.push_back(std::move(corte));
    }
  }
  // Resolved again between the cuts around the edit, or whole.
  const auto entero = [&] {
    if (nivel_de_parrafo(texto) == (previo->a_la_izquierda ? 0 : 1)) {
      if (cortes_validos) {
        if (std::optional<Niveles> trozo = en_su_trozo(texto, *previo, *hecho, quitado, out))
          return std::move(*trozo);
      }
      if (std::optional<Niveles> rehechos = niveles_tras_editar(texto, *previo, *hecho, puesto, quitado))
        return std::move(*rehechos);
    }
    return niveles_de_todo(texto);
  };
  if (previo->lejos || hecho->controles) return entero();
  // Overrides turn the letters they hold to their direction, and ICU gives
  // a text whose letters then all run one way the paragraph's level
  // throughout, which no stretch of it alone can tell: a short text is
  // resolved whole, as a fresh map resolves it.
  const auto anula = [&] {
    return texto.find("\u202D") != std::string_view::npos || texto.find("\u202E") != std::string_view::npos;
  };
  if (texto.size() < kLineaEnTrozos && anula()) return entero();
  std::size_t puesta_izquierda = std::string::npos;
  std::size_t puesta_derecha = std::string::npos;
  for (std::size_t at = 0, i = hecho->caracter; at < puesto.size(); ++i) {
    const plat::base::Decoded d = plat::base::decode_utf8(puesto, at);
    at += d.length;
    if (plat::unicode::bidi_reaches_far(d.code_point)) return entero();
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
      // What rule X9 sets aside just before it takes its level, which the
      // stretch alone resolves otherwise: the line's sequence around the
      // isolate is not there.
      if (b > 0 && plat::unicode::bidi_set_aside(plat::base::decode_utf8_before(texto, b).code_point))
        return entero();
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
  const std::u32string pila = abiertos_antes(*previo, a_char, b_char - hecho->fin_nuevo + hecho->fin_viejo + cola_chars);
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

namespace {

// Zones `lejanas` of the characters of `texto`, the map's, whose levels an
// edit changed far from it, outside pieces [k0, fin) found and measured
// again around it and the runs that start in characters [desde, hasta]
// found again there: the pieces measured with those levels (with their
// text's) are measured again when `con_niveles`, the widths before the
// pieces after them move with theirs, and the runs that start in them are
// found again.
void rehacer_lejanas(Mapa& mapa, const Buffer& buffer, std::string_view texto, Medidor& medidor, bool con_niveles,
                     const std::vector<Zona>& lejanas, std::size_t k0, std::size_t fin, std::size_t desde,
                     std::size_t hasta) {
  std::vector<Pieza>& piezas = mapa.piezas;
  const std::vector<std::uint8_t>& niveles = mapa.niveles;
  // Those pieces, in order, apart from [k0, fin).
  std::vector<Zona> tramos;
  const auto poner = [&tramos](std::size_t a, std::size_t b) {
    if (a < b) juntar(tramos, a, b, 0);
  };
  for (const Zona& z : lejanas) {
    // A piece is measured with up to kContexto characters on each side, the
    // controls among them not counted (see contexto_antes and
    // contexto_despues): those whose text so far reaches the zone.
    const std::size_t b0 = buffer.char_to_byte(z.desde);
    const std::size_t b1 = buffer.char_to_byte(z.hasta);
    std::size_t ka = pieza_de(piezas, z.desde);
    while (ka > 0 && adelante(texto, piezas[ka].byte, kContexto) > b0) --ka;
    std::size_t kb = pieza_de(piezas, z.hasta - 1) + 1;
    while (kb + 1 < piezas.size() && atras(texto, piezas[kb].byte, kContexto) < b1) ++kb;
    poner(ka, std::min(kb, k0));
    poner(std::max(ka, fin), kb);
  }
  if (con_niveles) {
    double movido = 0;  // how far the pieces after the last zone measured move
    std::size_t j = tramos.empty() ? piezas.size() : tramos.front().desde + 1;
    for (const Zona& t : tramos) {
      const std::vector<const std::vector<float>*> medidas = medidor.prefijos(mapa, t.desde, t.hasta);
      for (; j <= t.desde; ++j) piezas[j].antes += movido;
      const double antes_viejo = piezas[t.hasta].antes;
      for (std::size_t k = t.desde; k < t.hasta; ++k)
        piezas[k + 1].antes = piezas[k].antes + medidas[k - t.desde]->back();
      movido = piezas[t.hasta].antes - antes_viejo;
      j = t.hasta + 1;
    }
    for (; j < piezas.size(); ++j) piezas[j].antes += movido;
  }
  // The runs that start in characters [c0, c1) found again.
  std::vector<InicioDeCorrida>& inicios = mapa.inicios;
  const auto rehacer = [&](std::size_t c0, std::size_t c1) {
    if (c0 >= c1) return;
    std::vector<InicioDeCorrida> entre;
    std::size_t kp = pieza_de(piezas, c0);
    const std::vector<float>* prefijos = nullptr;  // those of piece kp, once asked for
    for (std::size_t i = c0; i < c1; ++i) {
      if (i > 0 && niveles[i] == niveles[i - 1]) continue;
      while (piezas[kp + 1].en <= i) {
        ++kp;
        prefijos = nullptr;
      }
      double dentro = 0;
      if (piezas[kp].en != i) {
        if (prefijos == nullptr) prefijos = &medidor.prefijos(mapa, kp);
        dentro = (*prefijos)[i - piezas[kp].en];
      }
      entre.push_back(InicioDeCorrida{i, dentro});
    }
    const auto a = primero_desde(inicios, c0);
    const auto b = primero_desde(inicios, c1);
    if (static_cast<std::size_t>(b - a) == entre.size()) {
      std::copy(entre.begin(), entre.end(), a);
    } else {
      inicios.insert(inicios.erase(a, b), entre.begin(), entre.end());
    }
  };
  for (const Zona& t : tramos) {
    const std::size_t c0 = piezas[t.desde].en;
    const std::size_t c1 = piezas[t.hasta].en;
    rehacer(c0, std::min(c1, desde));
    rehacer(std::max(c0, hasta + 1), c1);
  }
}

}  // namespace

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
  // A text with explicit controls has its pieces measured with its levels,
  // and so has one whose brackets may pair across pieces and take a
  // direction the piece alone would not give them.
  const bool con_controles = tiene_control_explicito(todo);
  const auto corchetes_cruzan = [&](const Niveles& rasgos) {
    return rasgos.lejos && !plat::unicode::bidi_one_level(rasgos.clases, nivel_de_parrafo(buffer));
  };
  // Without them, a long new line's levels are resolved on another thread
  // while its pieces are found and measured, which need only its
  // paragraph's level. With them, where the line may be cut for its levels
  // is found on another thread while its pieces are found, and the levels
  // are resolved in parts before they are measured.
  std::vector<Fsi> fsi_de_los_cortes;  // resolved once, for the cuts and the map
  // A new long line's controls and brackets are gathered on the helpers
  // before its pieces are found there: the walk over them, which its levels
  // wait for, then runs beside the search for its pieces.
  std::promise<void> reunidos;
  std::future<void> tras_reunir;
  std::future<Niveles> por_resolver;
  std::future<Niveles> por_cortar;
  const bool nueva_y_larga = !resueltos && !previo && n >= kLineaLarga;
  // Those of a new long line without controls tell which way it goes, and
  // are handed on to what resolves its levels.
  std::optional<Niveles> rasgos;
  if (nueva_y_larga && !con_controles) rasgos_de(todo, rasgos.emplace());
  if (rasgos && !corchetes_cruzan(*rasgos)) {
    // Nothing in it pairs across its pieces, and a line that runs one way
    // is never cut: resolved whole, with no cuts for its edits.
    por_resolver = std::async(std::launch::async, [&todo, hallados = std::move(*rasgos)]() mutable {
      hallados.bidi = plat::unicode::bidi_levels(todo);
      return std::move(hallados);
    });
  } else if (nueva_y_larga) {
    // Those of a line with controls are found on the helpers while its
    // first-strong isolates are resolved here.
    std::future<Niveles> por_leer;
    if (!rasgos) {
      por_leer = std::async(std::launch::async, [&todo] {
        Niveles leidos;
        rasgos_de(todo, leidos);
        return leidos;
      });
    }
    fsi_de_los_cortes = resolver_fsi(todo);
    tras_reunir = reunidos.get_future();
    por_cortar = std::async(std::launch::async, [&todo, &fsi_de_los_cortes, &reunidos, rasgos = std::move(rasgos),
                                                 por_leer = std::move(por_leer)]() mutable {
      // Given once the line's controls and brackets are gathered, or as this
      // ends, by an error too: the search for the pieces waits for it.
      struct Aviso {
        std::promise<void>& reunidos;
        bool dado = false;
        void operator()() {
          if (!std::exchange(dado, true)) reunidos.set_value();
        }
        ~Aviso() { (*this)(); }
      } aviso{reunidos};
      return antes_de_resolver(todo, rasgos ? std::move(*rasgos) : por_leer.get(), &fsi_de_los_cortes, std::ref(aviso));
    });
  } else if (!resueltos) {
    resueltos = resolver_niveles(todo, previo ? &*previo : nullptr);
  }
  const bool con_niveles = con_controles || por_cortar.valid() || (resueltos && corchetes_cruzan(*resueltos));
  const bool a_la_izquierda = (resueltos ? resueltos->bidi.paragraph : nivel_de_parrafo(buffer)) % 2 == 0;
  // Pieces edits left behind are dropped once they outnumber the text's.
  if (previo && anchos.size() > 2 * previo->piezas.size() + kPieza) anchos.clear();

  // The pieces [0, k0] and, from `sigue` on, those of the earlier map are
  // kept; the ones between are found again, from the start of piece k0.
  std::vector<Fsi> fsi = resueltos && resueltos->fsi ? std::move(*resueltos->fsi)
                         : por_cortar.valid()           ? fsi_de_los_cortes
                                                        : resolver_fsi(todo);
  std::optional<Cambio> hecho;
  if (previo && previo->a_la_izquierda == a_la_izquierda) hecho = cambio(*previo, todo);
  // An edit that changes the isolate a first-strong isolate resolves to
  // changes what is open after it, as one that puts in or takes out a
  // control does. The controls of those it resolves as they were, which it
  // left alone or moved, hold theirs.
  const std::vector<std::size_t> otros_fsi = hecho ? fsi_cambiados(fsi, *previo, *hecho) : std::vector<std::size_t>{};
  Mapa mapa;
  // What is open before every kPunto-th control of a new line, found on a
  // thread of its own: nothing reads it until the map is made, and the walk
  // over the controls would leave the helpers idle. Declared after the map,
  // it is waited for before the map goes, whatever way this ends.
  std::future<void> puntos;
  std::size_t k0 = 0;
  // How many characters at the text's start, and after the edit at its end,
  // keep the levels of the earlier map: none when the two do not line up.
  std::size_t niveles_iguales_al_inicio = 0;
  std::size_t niveles_iguales_al_final = 0;
  // Where else the edit changed the levels, far from it (see niveles_cambiados).
  std::vector<Zona> lejanas;
  // The pieces of characters `primero` to `ultimo` are found and measured
  // again: those the edit put in and, in a text measured with its levels,
  // every one whose level it changed, which may lie far from it (a bracket
  // it paired with another or parted from one).
  std::size_t primero = 0;
  std::size_t ultimo = n;
  if (hecho) {
    mapa = std::move(*previo);
    const std::vector<std::uint8_t>& nuevos = resueltos->bidi.levels;
    if (mapa.niveles.size() + hecho->fin_nuevo == n + hecho->fin_viejo && nuevos.size() == n) {
      const auto como_texto = [](const std::vector<std::uint8_t>& v) {
        return std::string_view(reinterpret_cast<const char*>(v.data()), v.size());
      };
      std::vector<Zona> zonas = niveles_cambiados(como_texto(mapa.niveles), como_texto(nuevos), hecho->caracter,
                                                  hecho->fin_viejo, hecho->fin_nuevo);
      // The zone of the edit is found again with it; the others, when few,
      // only have their own pieces measured and runs found again.
      const auto del_cambio =
          std::find_if(zonas.begin(), zonas.end(), [&](const Zona& z) { return z.hasta >= hecho->caracter; });
      Zona cerca = *del_cambio;
      if (zonas.size() - 1 > kZonasLejanas) {
        cerca = Zona{zonas.front().desde, zonas.back().hasta};
      } else {
        lejanas.assign(zonas.begin(), del_cambio);
        lejanas.insert(lejanas.end(), std::next(del_cambio), zonas.end());
      }
      niveles_iguales_al_inicio = cerca.desde;
      niveles_iguales_al_final = n - cerca.hasta;
    }
    primero = hecho->caracter;
    // The pieces whose windows look back past the edit for the script their
    // blanks and digits take (see contexto_antes), or for the strong letter
    // before them (see marca_de_lo_anterior), lie up to the first character
    // after it that sets a script and the first strong one, and the piece
    // after each.
    const auto pone_escritura = [](char32_t c) { return escritura_que_pone(c).has_value(); };
    ultimo = hecho->fin_nuevo + std::max(hasta_uno(todo, hecho->hasta_nuevo, pone_escritura),
                                         hasta_uno(todo, hecho->hasta_nuevo, es_fuerte));
    if (con_niveles) {
      primero = std::min(primero, niveles_iguales_al_inicio);
      ultimo = std::max(ultimo, n - niveles_iguales_al_final);
    }
    // The pieces before k0 are measured with at most kContexto characters
    // after them, and the explicit controls among those, which the edit
    // left alone, levels and all.
    const auto tras = std::upper_bound(mapa.piezas.begin(), mapa.piezas.end(), primero,
                                       [](std::size_t c, const Pieza& p) { return c < p.en + kContexto + 1; });
    k0 = tras == mapa.piezas.begin() ? 0 : static_cast<std::size_t>(tras - mapa.piezas.begin()) - 1;
    const std::size_t byte_primero = buffer.char_to_byte(primero);
    while (k0 > 0 && contexto_despues(todo, mapa.piezas[k0 - 1].byte, mapa.piezas[k0].byte) > byte_primero) --k0;
  } else {
    mapa.piezas.push_back(Pieza{});
  }
  mapa.a_la_izquierda = a_la_izquierda;
  mapa.fsi = std::move(fsi);
  const std::ptrdiff_t d_chars =
      hecho ? static_cast<std::ptrdiff_t>(hecho->fin_nuevo) - static_cast<std::ptrdiff_t>(hecho->fin_viejo) : 0;
  const std::ptrdiff_t d_bytes =
      hecho ? static_cast<std::ptrdiff_t>(hecho->hasta_nuevo) - static_cast<std::ptrdiff_t>(hecho->hasta_viejo) : 0;

  // Where pieces start after piece k0, up to one that starts where one of
  // the earlier map started, the edit and its surroundings behind.
  std::vector<Pieza> nuevas;
  std::size_t sigue = mapa.piezas.size();  // the first earlier piece kept after them
  // An updated map gathers them apart and puts them in place of those the
  // edit changed.
  if (hecho) {
    std::size_t j = k0 + 1;
    // A piece after the edit is kept once what it is measured with lies
    // past the last character the edit changed.
    const std::size_t byte_ultimo = buffer.char_to_byte(std::min(ultimo, n));
    hallar_piezas(
        todo, mapa.fsi, {mapa.piezas[k0].en, mapa.piezas[k0].byte}, todo.size(),
        [&](std::size_t i, std::size_t at) {
          if (at >= hecho->hasta_nuevo && i > ultimo + kContexto && contexto_antes(todo, at) >= byte_ultimo) {
            const auto viejo_byte = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(at) - d_bytes);
            while (j + 1 < mapa.piezas.size() && mapa.piezas[j].byte < viejo_byte) ++j;
            if (j + 1 < mapa.piezas.size() && mapa.piezas[j].byte == viejo_byte) {
              sigue = j;
              return false;
            }
          }
          nuevas.push_back(Pieza{i, 0, at});
          return true;
        },
        [](std::size_t, char32_t) {});
    if (sigue == mapa.piezas.size()) nuevas.push_back(Pieza{n, 0, todo.size()});
  } else {
    mapa.piezas.clear();
    if (tras_reunir.valid()) tras_reunir.wait();
    hallar_todas(todo, mapa);
    mapa.piezas.push_back(Pieza{n, 0, todo.size()});
    puntos = std::async(std::launch::async, [&mapa] { poner_puntos(mapa); });
  }
  // The first control an edit changed, put in or took out: what is open
  // before those before it stands.
  std::size_t primer_control = SIZE_MAX;
  if (hecho) {
    // The controls after the edit move with it; those it took out go, those
    // it put in come in their place, and what is open before every kPunto-th
    // is found again.
    std::vector<Control>& controles = mapa.controles;
    const auto tras =
        controles.erase(primero_desde(controles, hecho->caracter), primero_desde(controles, hecho->fin_viejo));
    if (hecho->controles) primer_control = static_cast<std::size_t>(tras - controles.begin());
    for (auto it = tras; it != controles.end(); ++it)
      it->en = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(it->en) + d_chars);
    if (hecho->controles) {
      std::vector<Control> puestos;
      const std::string_view puesto = std::string_view(todo).substr(hecho->desde, hecho->hasta_nuevo - hecho->desde);
      por_cada_control(puesto, [&](std::size_t at, char32_t c) {
        const std::size_t i = hecho->caracter + plat::base::count_utf8_chars(puesto.substr(0, at));
        puestos.push_back(Control{i, resuelto(mapa.fsi, hecho->desde + at, c)});
        return true;
      });
      controles.insert(tras, puestos.begin(), puestos.end());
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
  }

  // The kept pieces after the new ones start where the edit moved them;
  // the pieces found again are measured, and the kept ones after them move
  // by the change of width.
  for (std::size_t k = fin_nuevas; hecho && k < mapa.piezas.size(); ++k) {
    Pieza& p = mapa.piezas[k];
    p.en = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(p.en) + d_chars);
    p.byte = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(p.byte) + d_bytes);
  }
  // The control of each first-strong isolate the edit resolves otherwise
  // takes the isolate it resolves to now; then what is open before every
  // kPunto-th control is found again from the first that changed.
  for (const std::size_t k : otros_fsi) {
    const Fsi& f = mapa.fsi[k];
    const std::size_t i = caracter_en_byte(mapa.piezas, todo, f.byte);
    const auto control = primero_desde(mapa.controles, i);
    INVARIANT(control != mapa.controles.end() && control->en == i, "each first-strong isolate is a control");
    if (control->c == f.como) continue;
    control->c = f.como;
    primer_control = std::min(primer_control, static_cast<std::size_t>(control - mapa.controles.begin()));
  }
  if (primer_control != SIZE_MAX) poner_puntos(mapa, primer_control);
  if (por_cortar.valid()) {
    resueltos = por_cortar.get();
    resolver_en_partes(todo, n, mapa.fsi, *resueltos);
    // Found in the other direction than the levels': made again in theirs.
    if (resueltos->bidi.paragraph % 2 != (a_la_izquierda ? 0 : 1))
      return construir_mapa(buffer, anchos, std::nullopt, std::move(resueltos));
  }
  Medidor medidor(todo, a_la_izquierda,
                  con_niveles ? std::span<const std::uint8_t>(resueltos->bidi.levels) : std::span<const std::uint8_t>(),
                  anchos);
  const std::vector<const std::vector<float>*> medidas =
      medidor.prefijos(mapa, k0, std::min(fin_nuevas, mapa.piezas.size() - 1));
  for (std::size_t k = k0; k < k0 + medidas.size(); ++k)
    mapa.piezas[k + 1].antes = mapa.piezas[k].antes + medidas[k - k0]->back();
  if (fin_nuevas < mapa.piezas.size()) {
    const double d_ancho = mapa.piezas[fin_nuevas].antes - antes_viejo;
    for (std::size_t k = fin_nuevas + 1; k < mapa.piezas.size(); ++k) mapa.piezas[k].antes += d_ancho;
  }

  if (por_resolver.valid()) {
    resueltos = por_resolver.get();
    // Measured in the other direction than the levels': made again in theirs.
    if (resueltos->bidi.paragraph % 2 != (a_la_izquierda ? 0 : 1))
      return construir_mapa(buffer, anchos, std::nullopt, std::move(resueltos));
  }

  // The level runs, each with the width before it: kept pieces keep the
  // width before each run that started in them. Where the edit left the
  // levels and the pieces alone, at the start and the end, the runs are
  // those of the earlier map; they are found again between.
  plat::unicode::BidiLevels& niveles = resueltos->bidi;
  std::size_t desde = 0;  // the first character whose run is found again
  std::size_t hasta = n;  // the last one, when before the end
  if (hecho) {
    desde = std::min({niveles_iguales_al_inicio, hecho->caracter, mapa.piezas[k0].en});
    const std::size_t kept = fin_nuevas < mapa.piezas.size() ? mapa.piezas[fin_nuevas].en : n;
    hasta = std::min(n, std::max({n - niveles_iguales_al_final, hecho->fin_nuevo, kept}));
  }
  mapa.niveles = std::move(niveles.levels);
  mapa.niveles.resize(n, static_cast<std::uint8_t>(niveles.paragraph));
  if (!hecho) {
    mapa.inicios = inicios_de(mapa, medidas);
  } else {
    // Those of the earlier map before `desde` stand and those after `hasta`
    // move with the edit, in place; those between are found again.
    std::vector<InicioDeCorrida>& inicios = mapa.inicios;
    // The first of the earlier map's at or after character i.
    const auto desde_el = [&inicios](std::size_t i) {
      return static_cast<std::size_t>(primero_desde(inicios, i) - inicios.begin());
    };
    const auto hasta_viejo = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(hasta) - d_chars);
    const std::size_t primero = desde_el(desde);                                      // the first found again
    const std::size_t tras = hasta < n ? desde_el(hasta_viejo + 1) : inicios.size();  // the first moved
    std::vector<InicioDeCorrida> entre;
    std::size_t v = primero;
    std::size_t kp = pieza_de(mapa.piezas, desde);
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
          while (v < inicios.size() && inicios[v].en < viejo) ++v;
          hallado = v < inicios.size() && inicios[v].en == viejo;
          if (hallado) dentro = inicios[v].dentro;
        }
        if (!hallado) {
          const std::vector<float>& prefijos =
              nueva && kp - k0 < medidas.size() ? *medidas[kp - k0] : medidor.prefijos(mapa, kp);
          dentro = prefijos[i - pieza.en];
        }
      }
      entre.push_back(InicioDeCorrida{i, dentro});
    }
    for (std::size_t k = tras; k < inicios.size(); ++k)
      inicios[k].en = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(inicios[k].en) + d_chars);
    inicios.erase(inicios.begin() + static_cast<std::ptrdiff_t>(primero),
                  inicios.begin() + static_cast<std::ptrdiff_t>(tras));
    inicios.insert(inicios.begin() + static_cast<std::ptrdiff_t>(primero), entre.begin(), entre.end());
    if (!lejanas.empty())
      rehacer_lejanas(mapa, buffer, todo, medidor, con_niveles, lejanas, k0, fin_nuevas, desde, hasta);
  }
  poner_corridas(mapa);
  if (puntos.valid()) puntos.get();
  std::size_t aislados = 0;
  const std::optional<Fuerte> fuerte = primer_fuerte(todo, aislados);
  mapa.primer_fuerte = fuerte ? fuerte->en : std::string::npos;
  mapa.texto = std::move(todo);
  mapa.lejos = resueltos->lejos;
  mapa.izquierda = resueltos->izquierda;
  mapa.derecha = resueltos->derecha;
  mapa.clases = resueltos->clases;
  mapa.cortes_de_niveles = std::move(resueltos->cortes_de_niveles);
  return mapa;
}

nivora_text::Layout disponer(std::string_view texto, const nivora_text::GivenBidiLevels& niveles) {
  return nivora_text::with_measure_ts([&](nivora_text::Typesetter& typesetter) {
    nivora_text::ShapeKey key;
    key.text = texto;
    key.size = 13.0F;
    key.line_height = 1.2F;
    key.bidi_levels = niveles;
    return typesetter.layout_inner(std::move(key));
  });
}

namespace {

// The width of `texto` by the prefix-width rule (trailing blanks counted),
// its advances summed in double: a long prefix's places pass the precision
// of floats.
double ancho_de(const std::string& texto) {
  const auto suma = [](const nivora_text::Layout& layout) {
    double out = 0;
    for (const auto& run : layout.runs) {
      for (const auto& g : run.glyphs) out += g.advance;
    }
    return out;
  };
  if (texto.empty()) return 0.0;
  const char32_t ultimo = plat::base::decode_utf8_before(texto, texto.size()).code_point;
  if (!plat::unicode::is_white_space(ultimo)) return suma(disponer(texto));
  return suma(disponer(texto + "0")) - suma(disponer("0"));
}

}  // namespace

double ancho_hasta(const Mapa& mapa, const Buffer& buffer, std::size_t i) {
  // The text before i laid out alone resolves its own levels. It resolves
  // those of the pieces before i's as the whole line does, but where the
  // line's direction comes from a strong character at or after i, or an
  // isolate open at i closes after it (what lies before its opener then
  // resolves by what follows its end, or by nothing in the prefix): a prefix
  // as long as a few screens is then measured whole, which is exact; a
  // longer one is measured as the line has it.
  if (i <= kPrefijoEntero && i > 0) {
    const bool sin_direccion =
        !mapa.a_la_izquierda && (mapa.primer_fuerte == std::string::npos || i <= mapa.primer_fuerte);
    const std::u32string abierto = abiertos_antes(mapa, i, i);
    if (sin_direccion || std::any_of(abierto.begin(), abierto.end(), es_aislante)) return ancho_de(buffer.slice(0, i));
  }
  const auto pieza = std::prev(std::upper_bound(mapa.piezas.begin(), mapa.piezas.end(), i,
                                                [](std::size_t v, const Pieza& p) { return v < p.en; }));
  if (pieza->en == i) return pieza->antes;
  // The rest of the piece as a prefix ending at i lays it out: shaped after
  // what comes before it, with nothing after it, from what is open where
  // that starts (the controls it holds then close and open what they do in
  // the line).
  const std::size_t desde = contexto_antes(mapa.texto, pieza->byte);
  const std::string_view delante = std::string_view(mapa.texto).substr(desde, pieza->byte - desde);
  const std::size_t en = pieza->en - plat::base::count_utf8_chars(delante);
  std::string texto(marca(mapa.a_la_izquierda));
  texto += plat::base::encode_utf8_all(abiertos_antes(mapa, en, i));
  texto += marca_de_lo_anterior(mapa.texto, desde);
  texto += con_fsi_resueltos(mapa, std::string(delante), desde);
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

std::u32string abiertos_antes(const Mapa& mapa, std::size_t i, std::size_t hasta) {
  // From what is open before the last checkpoint's control.
  const auto antes_de = [&](std::size_t en) {
    return static_cast<std::size_t>(primero_desde(mapa.controles, en) - mapa.controles.begin());
  };
  const std::size_t k = antes_de(i);
  if (k == 0) return {};
  const std::size_t punto = k / Mapa::kPunto;
  INVARIANT(punto < mapa.puntos.size(), "the map keeps what is open at every checkpoint");
  Abiertos pila(mapa.a_la_izquierda, mapa.puntos[punto]);
  for (std::size_t c = punto * Mapa::kPunto; c < k; ++c) pila.aplicar(mapa.controles[c].c);
  // The ignored openers that the ends up to `hasta` may take away, and one more.
  std::size_t pdf = 1;
  std::size_t pdi = 1;
  for (std::size_t c = k; c < mapa.controles.size() && mapa.controles[c].en < hasta; ++c) {
    pdf += mapa.controles[c].c == 0x202C ? 1 : 0;
    pdi += mapa.controles[c].c == 0x2069 ? 1 : 0;
  }
  return pila.caracteres(pdf, pdi);
}

std::string con_fsi_resueltos(const Mapa& mapa, std::string texto, std::size_t byte) {
  return con_fsi_resueltos(mapa.fsi, std::move(texto), byte);
}

}  // namespace nivora_widget_text_input::detail
