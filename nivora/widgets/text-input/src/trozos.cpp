#include "nivora_widget_text_input/trozos.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <limits>
#include <memory>
#include <numeric>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>

#include "abiertos.hpp"
#include "cortos.hpp"
#include "en_partes.hpp"
#include "plat/base/invariant.hpp"
#include "plat/base/utf8.hpp"
#include "plat/unicode/properties.hpp"

namespace nivora_widget_text_input::detail {
namespace {

using plat::unicode::BidiCategory;

constexpr std::size_t kNinguno = std::string::npos;

// What in the line may look far: an explicit control (a first-strong
// isolate as the isolate it resolves to) or a paired bracket, at character
// `en`, with the last character before it that rule X9 keeps, which tells
// whether an embedding holds any.
// Whether a character is a letter that runs left to right or right to
// left, as the pairing of brackets asks.
enum class Letra : std::uint8_t { kNinguna, kIzquierda, kDerecha };
Letra letra_de(char32_t c) {
  const BidiCategory categoria = plat::unicode::bidi_category(c);
  return categoria == BidiCategory::Left    ? Letra::kIzquierda
         : categoria == BidiCategory::Right ? Letra::kDerecha
                                            : Letra::kNinguna;
}

// A character or a byte of the line as the gathered items keep it, in half
// the room: a line of 4 GiB or more is not gathered (see sucesos_de).
using Indice = std::uint32_t;
constexpr Indice kSinIndice = std::numeric_limits<Indice>::max();
constexpr Indice indice(std::size_t i) { return i == kNinguno ? kSinIndice : static_cast<Indice>(i); }
constexpr std::size_t de_indice(Indice i) { return i == kSinIndice ? kNinguno : i; }

// The first byte of the last letter of each direction in a stretch of the
// text.
struct Letras {
  Indice izquierda = kSinIndice;
  Indice derecha = kSinIndice;

  void poner(Letra l, std::size_t at) {
    if (l == Letra::kIzquierda) izquierda = static_cast<Indice>(at);
    if (l == Letra::kDerecha) derecha = static_cast<Indice>(at);
  }
  // These, after `previas` where the stretch began: each direction it
  // lacks taken from them.
  [[nodiscard]] Letras tras(const Letras& previas) const {
    return Letras{izquierda != kSinIndice ? izquierda : previas.izquierda,
                  derecha != kSinIndice ? derecha : previas.derecha};
  }
};

// 32 bytes: a long line's edits gather some hundred thousand of them again,
// and the block they fill is written whole each time.
struct Suceso {
  Indice en = 0;
  Indice byte = 0;
  Indice guardado_antes = kSinIndice;
  // Those between the one before it and it, which the walk asks of each
  // stretch where a bracket is pending.
  Letras letras_antes;
  char32_t c = 0;       // the control, or the bracket as brackets are matched
  char32_t pareja = 0;  // the bracket an opening one pairs with
  std::uint8_t largo = 0;
  bool control = false;
  bool abre = false;
  bool cerrado = false;  // an isolate's initiator that a PDI in the text closes (rule BD9)
};

static_assert(std::is_trivially_copyable_v<Suceso> && std::is_trivially_destructible_v<Suceso>);

// The gathered items in one block of memory, left unwritten until each is
// put in place: a long line's parts write theirs straight into it, so its
// pages, fresh and dear to touch, are touched once.
class Sucesos {
 public:
  explicit Sucesos(std::size_t sitio) : datos_(static_cast<Suceso*>(::operator new(sitio * sizeof(Suceso)))) {}

  // Puts `s` at place `k`, within the block.
  void poner(std::size_t k, const Suceso& s) { std::construct_at(datos_.get() + k, s); }
  Suceso& operator[](std::size_t k) { return datos_[k]; }
  // Moves `cuantos` from `desde` down to `hacia`, the stretches possibly
  // overlapping.
  void mover(std::size_t desde, std::size_t hacia, std::size_t cuantos) {
    std::memmove(datos_.get() + hacia, datos_.get() + desde, cuantos * sizeof(Suceso));
  }
  // The first `n`, all put in place, are the items.
  void quedan(std::size_t n) { n_ = n; }
  [[nodiscard]] std::span<const Suceso> todos() const { return {datos_.get(), n_}; }

 private:
  struct Liberar {
    void operator()(Suceso* p) const { ::operator delete(p); }
  };
  std::unique_ptr<Suceso[], Liberar> datos_;
  std::size_t n_ = 0;
};

// Whether each character below U+0800 is plain: neither a control, a
// bracket nor a paragraph separator, and kept by rule X9; and which letter
// it is. Most of a long line is plain letters, passed over in place.
struct Llano {
  bool llano = false;
  Letra letra = Letra::kNinguna;
};
const TablaDeCortos<Llano>& llanos() {
  static const TablaDeCortos<Llano> tabla = tabla_de_cortos<Llano>([](char32_t c) {
    return Llano{
        !es_separador(c) && !es_control(c) && !plat::unicode::paired_bracket(c) && !plat::unicode::bidi_set_aside(c),
        letra_de(c)};
  });
  return tabla;
}

// Whether byte `b`, beyond ASCII, may start a control or a paired bracket:
// they all start with E0 to E3 or EF.
constexpr bool empieza_fuera_de_ascii(unsigned char b) { return (b >= 0xE0 && b <= 0xE3) || b == 0xEF; }

// How many bytes of `texto` may start a control or a paired bracket, read
// from a table: the tests one after the other branch at every byte, and a
// line mixes the bytes they take apart.
std::size_t pueden_empezar_uno(std::string_view texto) {
  static constexpr std::array<std::uint8_t, 256> kPuede = [] {
    std::array<std::uint8_t, 256> puede{};
    for (const unsigned char b : std::string_view("()[]{}")) puede[b] = 1;
    for (unsigned b = 0x80; b < 0x100; ++b) puede[b] = empieza_fuera_de_ascii(static_cast<unsigned char>(b)) ? 1 : 0;
    return puede;
  }();
  std::size_t n = 0;
  for (const char c : texto) n += kPuede[static_cast<unsigned char>(c)];
  return n;
}

// The text's controls and brackets in order; none for a text that holds a
// paragraph separator, or of 4 GiB or more. A long text's are found in parts
// at once, each numbering its characters from its start, then moved by
// those before it.
std::optional<Sucesos> sucesos_de(std::string_view texto, const std::vector<Fsi>& fsi) {
  if (texto.size() >= kSinIndice) return std::nullopt;
  const std::size_t partes = partes_de_texto(texto.size());
  // Each part writes its items into the block from `sitio[p]` on, room for
  // as many as the bytes in it that may start one.
  std::vector<std::size_t> sitio(partes + 1, 0);
  en_partes(partes, partes, [&](std::size_t p, std::size_t, std::size_t) {
    const std::size_t desde = inicio_de_parte(texto, p, partes);
    sitio[p + 1] = pueden_empezar_uno(texto.substr(desde, inicio_de_parte(texto, p + 1, partes) - desde));
  });
  std::partial_sum(sitio.begin(), sitio.end(), sitio.begin());
  Sucesos out(sitio[partes]);
  struct Parte {
    std::size_t hallados = 0;
    std::size_t caracteres = 0;
    std::size_t guardado = kNinguno;  // its last character rule X9 keeps
    Letras letras;                    // after its last one, or in all of it
    bool separador = false;
    // The isolates' initiators no PDI in it closes, by their places in the
    // block, and its PDIs that close one before it.
    std::vector<std::size_t> sin_cerrar;
    std::size_t cierran_antes = 0;
  };
  std::vector<Parte> halladas(partes);
  en_partes(partes, partes, [&](std::size_t p, std::size_t, std::size_t) {
    // Kept here and handed over at the end: the parts' records lie side by
    // side, and each written at every character would pass its cache line
    // back and forth between the parts' threads.
    Parte h;
    const std::size_t fin = inicio_de_parte(texto, p + 1, partes);
    std::size_t at = inicio_de_parte(texto, p, partes);
    const TablaDeCortos<Llano>& llano = llanos();
    Letras& letras = h.letras;
    const auto poner = [&](Suceso s) {
      s.letras_antes = std::exchange(letras, Letras{});
      INVARIANT(sitio[p] + h.hallados < sitio[p + 1], "an item starts with a byte counted for it");
      out.poner(sitio[p] + h.hallados++, s);
    };
    for (std::size_t& en = h.caracteres; at < fin; ++en) {
      if (const std::optional<Corto> c = corto(texto, at, fin)) {
        const Llano l = llano[c->c];
        if (l.llano) {
          letras.poner(l.letra, at);
          h.guardado = en;
          at += c->dos_bytes ? 2 : 1;
          continue;
        }
      }
      const auto b = static_cast<unsigned char>(texto[at]);
      // A control, told by its bytes: each is E2 and two bytes that say
      // which (see control_de), and a part never ends inside a character.
      // Rule X9 keeps the ends of isolates, and sets the others aside.
      if (b == 0xE2 && at + 2 < fin) {
        if (const char32_t c =
                control_de(static_cast<unsigned char>(texto[at + 1]), static_cast<unsigned char>(texto[at + 2]))) {
          poner(Suceso{.en = static_cast<Indice>(en),
                       .byte = static_cast<Indice>(at),
                       .guardado_antes = indice(h.guardado),
                       .c = resuelto(fsi, at, c),
                       .largo = 3,
                       .control = true});
          if (es_aislante(c)) {
            h.guardado = en;
            h.sin_cerrar.push_back(sitio[p] + h.hallados - 1);
          } else if (c == 0x2069) {
            h.guardado = en;
            if (h.sin_cerrar.empty()) {
              ++h.cierran_antes;
            } else {
              out[h.sin_cerrar.back()].cerrado = true;
              h.sin_cerrar.pop_back();
            }
          }
          at += 3;
          continue;
        }
      }
      const plat::base::Decoded d = b < 0x80 ? plat::base::Decoded{b, 1} : plat::base::decode_utf8(texto, at);
      const char32_t c = d.code_point;
      if (es_separador(c)) {
        h.separador = true;
        break;
      }
      const auto corchete = b < 0x80 || empieza_fuera_de_ascii(b) ? plat::unicode::paired_bracket(c) : std::nullopt;
      if (corchete) {
        poner(Suceso{.en = static_cast<Indice>(en),
                     .byte = static_cast<Indice>(at),
                     .guardado_antes = indice(h.guardado),
                     .c = corchete->itself,
                     .pareja = corchete->pair,
                     .largo = static_cast<std::uint8_t>(d.length),
                     .abre = corchete->opens});
      } else {
        letras.poner(letra_de(c), at);
      }
      if (!plat::unicode::bidi_set_aside(c)) h.guardado = en;
      at += d.length;
    }
    halladas[p] = std::move(h);
  });
  if (std::any_of(halladas.begin(), halladas.end(), [](const Parte& h) { return h.separador; })) return std::nullopt;
  // The PDIs that close an isolate opened in a part before their own.
  std::vector<std::size_t> sin_cerrar;
  for (Parte& h : halladas) {
    for (; h.cierran_antes > 0 && !sin_cerrar.empty(); --h.cierran_antes) {
      out[sin_cerrar.back()].cerrado = true;
      sin_cerrar.pop_back();
    }
    sin_cerrar.insert(sin_cerrar.end(), h.sin_cerrar.begin(), h.sin_cerrar.end());
  }
  if (partes == 1) {
    out.quedan(halladas.front().hallados);
    return out;
  }
  std::vector<std::size_t> antes(partes + 1, 0);        // characters before each part
  std::vector<std::size_t> desde(partes + 1, 0);        // its first in the whole
  std::vector<std::size_t> guardado(partes, kNinguno);  // the last kept before each
  std::vector<Letras> letras(partes);                   // those since the last one before each
  for (std::size_t p = 0; p < partes; ++p) {
    antes[p + 1] = antes[p] + halladas[p].caracteres;
    desde[p + 1] = desde[p] + halladas[p].hallados;
    if (p + 1 < partes) {
      guardado[p + 1] = halladas[p].guardado != kNinguno ? antes[p] + halladas[p].guardado : guardado[p];
      const Letras& suyas = halladas[p].letras;
      letras[p + 1] = halladas[p].hallados == 0 ? suyas.tras(letras[p]) : suyas;
    }
  }
  en_partes(partes, partes, [&](std::size_t p, std::size_t, std::size_t) {
    for (std::size_t k = sitio[p]; k < sitio[p] + halladas[p].hallados; ++k) {
      Suceso& s = out[k];
      s.en = static_cast<Indice>(s.en + antes[p]);
      s.guardado_antes =
          s.guardado_antes != kSinIndice ? static_cast<Indice>(s.guardado_antes + antes[p]) : indice(guardado[p]);
      // The first one's stretch began in the parts before.
      if (k == sitio[p]) s.letras_antes = s.letras_antes.tras(letras[p]);
    }
  });
  // Closed up, in order: each part's items move down by the room the parts
  // before it left unused.
  for (std::size_t p = 1; p < partes; ++p) {
    if (desde[p] != sitio[p]) out.mover(sitio[p], desde[p], halladas[p].hallados);
  }
  out.quedan(desde[partes]);
  return out;
}

// The paragraph, or an embedding, override or isolate in force, as the
// brackets of the text it holds are paired: each sequence of level runs
// that the algorithm resolves as one (an isolating run sequence) pairs its
// own. An isolate's sequence goes on after it; an embedding ends the
// sequence it lies in when it holds text, and the text after it starts
// another.
struct Marco {
  char32_t c = 0;  // 0: the paragraph
  std::uint8_t nivel = 0;
  std::size_t desde = 0;       // the character that opened it
  bool cerrado_luego = false;  // an isolate the text closes
  struct Pendiente {
    char32_t pareja;
    // A closer takes it later, and the pair may resolve otherwise than to
    // the sequence's direction (known on the second pass).
    bool se_empareja;
    std::size_t suceso;
  };
  std::vector<Pendiente> corchetes;
  std::size_t emparejables = 0;  // of them, those a closer takes later
  bool sigue = false;            // its text goes on the level run of one closed just before it
  // The first byte of the last letter of its sequence's direction (its
  // level's) in its sequence, and whether part of the sequence lies under
  // an override.
  std::size_t ultima_propia = kNinguno;
  bool anula = false;
};

// What the first walk tells of an opening bracket: no closer takes it, one
// does, or one does and the pair holds a letter of its sequence's direction
// (rule N0 then gives both brackets that direction, whatever else it holds).
enum Pareja : char { kSinPareja = 0, kConPareja = 1, kAsentada = 2 };

// An embedding or override that a PDF closed after the last character rule
// X9 keeps, with the brackets pending in it. Until another such character,
// one opened at its level goes on its level run (the controls between are
// removed), and so pairs what it left pending.
struct Cerrado {
  std::size_t en = 0;  // the PDF
  Marco marco;
};

bool es_anulacion(char32_t c) { return c == 0x202D || c == 0x202E; }

// The first byte of the last letter of bytes [desde, hasta) of `texto` that
// runs left to right (`nivel` even) or right to left (odd).
std::size_t ultima_letra(std::string_view texto, std::size_t desde, std::size_t hasta, std::uint8_t nivel) {
  const Letra buscada = nivel % 2 == 0 ? Letra::kIzquierda : Letra::kDerecha;
  for (std::size_t at = hasta; at > desde;) {
    const plat::base::Decoded d = plat::base::decode_utf8_before(texto, at);
    at -= d.length;
    if (letra_de(d.code_point) == buscada) return at;
  }
  return kNinguno;
}

// Walks the text's controls and brackets with what is open and the
// brackets pending in each sequence, and calls `region(seguro, abierto,
// marcos, en0, byte0, en1, byte1)` for each stretch between them: whether a
// part may start there as far as the walk knows (every isolate in force
// one the text never closes, and, with `emparejado`, each opening bracket's
// `Pareja` from a first walk, no opener pending in the sequences that may
// go on whose pair a closer later may resolve otherwise than to its
// sequence's direction). Without it, marks in `empareja` the opening
// brackets a closer takes, and which of those pairs hold a letter of their
// sequence's direction. Openers pending that nothing takes change nothing:
// ICU, whose levels the layout has, keeps any number pending (rule BD16
// gives up after 63).
template <class Region>
void recorrer(std::string_view texto, std::size_t n, std::uint8_t parrafo, std::span<const Suceso> sucesos,
              const std::vector<char>* emparejado, std::vector<char>* empareja, Region&& region) {
  Abiertos pila(parrafo % 2 == 0);
  std::vector<Marco> marcos(1);
  marcos[0].nivel = parrafo;
  // For the paragraph and each isolate in force, how many of the frames
  // from it up have openers pending that a closer takes later.
  std::vector<std::size_t> emparejables{0};
  std::size_t cerrados = 0;  // isolates in force the text closes
  std::optional<Cerrado> ultimo_cerrado;
  // Whether nothing rule X9 keeps lies between the last frame closed and `s`.
  const auto cerrado_justo_antes = [&](const Suceso& s) {
    return ultimo_cerrado && (s.guardado_antes == kSinIndice || s.guardado_antes < ultimo_cerrado->en);
  };
  // The stretch between two of them, or before the first or after the
  // last, up to `fin` (none for the last).
  const auto emitir = [&](std::size_t en0, std::size_t byte0, std::size_t en1, std::size_t byte1, const Suceso* fin) {
    if (en0 >= en1) return;
    // The stretch lies in the innermost frame's sequence, and only a pair
    // opened before it may hold its letters.
    if (Marco& m = marcos.back(); emparejado == nullptr && !m.corchetes.empty()) {
      const std::size_t ultima = fin == nullptr     ? ultima_letra(texto, byte0, byte1, m.nivel)
                                 : m.nivel % 2 == 0 ? de_indice(fin->letras_antes.izquierda)
                                                    : de_indice(fin->letras_antes.derecha);
      if (ultima != kNinguno) m.ultima_propia = ultima;
    }
    region(cerrados == 0 && emparejables.back() == 0, pila.estado(), marcos, en0, byte0, en1, byte1);
  };
  const auto quitar_marco = [&](const Suceso& s) {
    Marco quitado = std::move(marcos.back());
    marcos.pop_back();
    emparejables.back() -= quitado.emparejables > 0 ? 1 : 0;
    if (es_aislante(quitado.c)) {
      emparejables.pop_back();
      cerrados -= quitado.cerrado_luego ? 1 : 0;
      return;
    }
    const bool tuvo_texto = s.guardado_antes != kSinIndice && s.guardado_antes > quitado.desde;
    if (tuvo_texto) {
      // An embedding that held text: the sequence it lay in ended there.
      Marco& fuera = marcos.back();
      emparejables.back() -= fuera.emparejables > 0 ? 1 : 0;
      fuera.corchetes.clear();
      fuera.emparejables = 0;
    }
    // Only the innermost frame around the last character kept holds its
    // level run; those closed after it around it do not.
    if (s.c == 0x202C && (tuvo_texto || quitado.sigue) && !cerrado_justo_antes(s)) {
      ultimo_cerrado = Cerrado{s.en, std::move(quitado)};
    }
  };
  emitir(0, 0, sucesos.empty() ? n : sucesos[0].en, sucesos.empty() ? texto.size() : sucesos[0].byte,
         sucesos.empty() ? nullptr : &sucesos[0]);
  for (std::size_t k = 0; k < sucesos.size(); ++k) {
    const Suceso& s = sucesos[k];
    if (s.control) {
      const std::size_t antes = pila.estado().en_fuerza.size();
      pila.aplicar(s.c);
      const std::size_t despues = pila.estado().en_fuerza.size();
      for (std::size_t q = despues; q < antes; ++q) quitar_marco(s);
      if (despues > antes) {
        Marco m;
        m.c = pila.estado().en_fuerza.back();
        m.nivel = pila.estado().niveles.back();
        m.desde = s.en;
        m.anula = es_anulacion(m.c);
        if (es_aislante(m.c)) {
          m.cerrado_luego = s.cerrado;
          cerrados += m.cerrado_luego ? 1 : 0;
          emparejables.push_back(0);
        } else if (cerrado_justo_antes(s) && ultimo_cerrado->marco.nivel == m.nivel) {
          Marco& antes = ultimo_cerrado->marco;
          m.corchetes = std::move(antes.corchetes);
          m.emparejables = antes.emparejables;
          m.sigue = true;
          m.ultima_propia = antes.ultima_propia;
          m.anula = m.anula || antes.anula;
          ultimo_cerrado.reset();
          emparejables.back() += m.emparejables > 0 ? 1 : 0;
        }
        marcos.push_back(std::move(m));
      }
    } else {
      // Brackets pair under an override too: the pair takes its direction
      // from what it holds, as the layout's resolver does.
      Marco& m = marcos.back();
      const bool antes = m.emparejables > 0;
      if (s.abre) {
        const bool luego = emparejado != nullptr && (*emparejado)[k] == kConPareja;
        m.corchetes.push_back(Marco::Pendiente{s.pareja, luego, k});
        m.emparejables += luego ? 1 : 0;
      } else {
        for (std::size_t j = m.corchetes.size(); j-- > 0;) {
          if (m.corchetes[j].pareja != s.c) continue;
          if (empareja != nullptr) {
            // ICU pairs an opening angle bracket in its own way (see
            // angulos_de_dos_formas); an override's brackets are left alone.
            const Suceso& abre = sucesos[m.corchetes[j].suceso];
            const bool asentada =
                !m.anula && m.ultima_propia != kNinguno && m.ultima_propia > abre.byte && abre.c != 0x3008;
            (*empareja)[m.corchetes[j].suceso] = asentada ? kAsentada : kConPareja;
          }
          for (std::size_t q = j; q < m.corchetes.size(); ++q) m.emparejables -= m.corchetes[q].se_empareja ? 1 : 0;
          m.corchetes.resize(j);
          break;
        }
      }
      if ((m.emparejables > 0) != antes) {
        if (antes) {
          --emparejables.back();
        } else {
          ++emparejables.back();
        }
      }
    }
    const bool ultimo = k + 1 == sucesos.size();
    emitir(s.en + 1, s.byte + s.largo, ultimo ? n : sucesos[k + 1].en, ultimo ? texto.size() : sucesos[k + 1].byte,
           ultimo ? nullptr : &sucesos[k + 1]);
  }
}

// Whether `texto` holds an opening angle bracket and both forms of the
// closing one. Brackets are paired here by their canonical forms; the
// layout's resolver, once it pairs an opening angle bracket with its own
// closing form and finds nothing strong between them, leaves it waiting for
// the other form, and a later one pairs with it again. The rarest bytes are
// searched for first.
bool angulos_de_dos_formas(std::string_view texto) {
  const auto tiene = [texto](std::string_view s) { return texto.find(s) != std::string_view::npos; };
  return tiene("\u3009") && tiene("\u232A") && (tiene("\u3008") || tiene("\u2329"));
}

// The mark of the direction of a sequence at `nivel`.
char32_t marca_de(std::uint8_t nivel) { return nivel % 2 == 0 ? U'\u200E' : U'\u200F'; }

// An opening bracket pending where a part may start, as a walk found it:
// which item it is, its frame's level, whether that frame is the innermost
// (which holds the part's first letter), and whether it lies in the
// sequences that may go on past there (from the innermost isolate up).
struct PendienteEnElCorte {
  std::size_t suceso = 0;
  std::uint8_t nivel = 0;
  bool en_el_ultimo = false;
  bool sigue = false;
};

// Those of `marcos` into `out`; false, with `out` left part filled, when
// they are more than `tope`.
bool pendientes_en(const std::vector<Marco>& marcos, std::size_t tope, std::vector<PendienteEnElCorte>& out) {
  std::size_t desde = 0;  // the innermost isolate's frame, or the paragraph's
  for (std::size_t f = marcos.size(); f-- > 1;) {
    if (es_aislante(marcos[f].c)) {
      desde = f;
      break;
    }
  }
  for (std::size_t f = 0; f < marcos.size(); ++f) {
    if (out.size() + marcos[f].corchetes.size() > tope) return false;
    for (const Marco::Pendiente& p : marcos[f].corchetes)
      out.push_back(PendienteEnElCorte{p.suceso, marcos[f].nivel, f + 1 == marcos.size(), f >= desde});
  }
  return true;
}

// The opening brackets pending at a place where a part may start whose
// pairs close later, each followed by the mark of the direction the pair
// resolves to, and the characters they are: those of the innermost frame,
// which holds the part's first letter. None when a frame outside it holds
// one, whose sequence a part opened again there would not go on; or when
// an opener pending in the sequences that go on pairs with a closer and
// the pair may resolve otherwise than to its sequence's direction.
struct PorReabrir {
  std::u32string corchetes;
  std::vector<std::size_t> donde;
};
std::optional<PorReabrir> por_reabrir(std::span<const PendienteEnElCorte> pendientes, std::span<const Suceso> sucesos,
                                      const std::vector<char>& emparejado) {
  PorReabrir out;
  for (const PendienteEnElCorte& p : pendientes) {
    const char pareja = emparejado[p.suceso];
    if (pareja == kConPareja && p.sigue) return std::nullopt;
    if (pareja != kAsentada) continue;
    if (!p.en_el_ultimo) return std::nullopt;
    out.corchetes.push_back(sucesos[p.suceso].c);
    out.corchetes.push_back(marca_de(p.nivel));
    out.donde.push_back(sucesos[p.suceso].en);
  }
  return out;
}

// At most this many openers pending where parts may start, all places
// taken together, are kept from the first walk for when the pairs are
// known: a line with many left pending at every place is walked again.
constexpr std::size_t kMasPendientes = std::size_t{1} << 16;

}  // namespace

std::vector<CorteDeNiveles> cortes_de_niveles(std::string_view texto, std::uint8_t parrafo, const std::vector<Fsi>& fsi,
                                              std::size_t cada, const std::vector<std::size_t>* donde,
                                              const std::function<void()>& reunidos) {
  const std::optional<Sucesos> hallados = sucesos_de(texto, fsi);
  if (reunidos) reunidos();
  if (!hallados) return {};
  const std::span<const Suceso> sucesos = hallados->todos();
  if (angulos_de_dos_formas(texto)) return {};
  const std::size_t n =
      sucesos.empty() ? plat::base::count_utf8_chars(texto)
                      : sucesos.back().en + 1 +
                            plat::base::count_utf8_chars(texto.substr(sucesos.back().byte + sucesos.back().largo));
  // Where the next part may start at the earliest: the next place asked for
  // past a cut at `en`, or `cada` after it.
  std::size_t pedido = 0;     // the first of `donde` not passed yet
  std::size_t siguiente = 0;  // no part starts before it
  const auto empezar = [&] {
    pedido = 0;
    siguiente = donde != nullptr && !donde->empty() ? donde->front() : cada;
  };
  const auto despues_de = [&](std::size_t en) {
    while (donde != nullptr && pedido < donde->size() && (*donde)[pedido] <= en) ++pedido;
    return donde != nullptr && pedido < donde->size() ? (*donde)[pedido] : en + cada;
  };
  // Calls `cortar(en, at)` for each place in bytes [byte0, byte1), which
  // start at character en0, where the next part would start: the first
  // strong letter at or after `siguiente`. It says whether the part starts
  // there; the stretch is left at the first where it does not.
  const auto en_el_tramo = [&](std::size_t en0, std::size_t byte0, std::size_t byte1, auto&& cortar) {
    std::size_t en = en0;
    std::size_t at = byte0;
    while (at < byte1) {
      // On to the next place a part may start, a stretch of bytes at a
      // time (each is a character at most).
      while (en < siguiente && at < byte1) {
        std::size_t hasta = std::min(byte1, at + (siguiente - en));
        while (hasta < byte1 && (static_cast<unsigned char>(texto[hasta]) & 0xC0) == 0x80) ++hasta;
        en += plat::base::count_utf8_chars(texto.substr(at, hasta - at));
        at = hasta;
      }
      if (at >= byte1) return;
      const plat::base::Decoded d = plat::base::decode_utf8(texto, at);
      const BidiCategory categoria = plat::unicode::bidi_category(d.code_point);
      if (categoria == BidiCategory::Left || categoria == BidiCategory::Right) {
        if (!cortar(en, at)) return;
        siguiente = despues_de(en);
      }
      at += d.length;
      ++en;
    }
  };

  // The first walk pairs the brackets, and meanwhile finds where parts
  // would start were no opener pending there to pair otherwise than to its
  // sequence's direction, keeping those pending. Once the pairs are known,
  // those places stand unless an opener pending at one does pair so: they
  // are then found again by a second walk that knows the pairs.
  struct Candidato {
    std::size_t en = 0;
    std::size_t byte = 0;
    LoAbierto abierto;
    std::vector<PendienteEnElCorte> pendientes;
  };
  std::vector<Candidato> candidatos;
  std::size_t guardados = 0;  // the openers pending kept for them
  bool en_pie = true;         // the places found stand so far
  std::vector<char> emparejado(sucesos.size(), kSinPareja);
  empezar();
  recorrer(texto, n, parrafo, sucesos, nullptr, &emparejado,
           [&](bool seguro, const LoAbierto& abierto, const std::vector<Marco>& marcos, std::size_t en0,
               std::size_t byte0, std::size_t en1, std::size_t byte1) {
             if (!en_pie || !seguro || siguiente >= en1) return;
             en_el_tramo(en0, byte0, byte1, [&](std::size_t en, std::size_t at) {
               Candidato& c = candidatos.emplace_back(Candidato{en, at, abierto, {}});
               en_pie = pendientes_en(marcos, kMasPendientes - guardados, c.pendientes);
               guardados += c.pendientes.size();
               return en_pie;
             });
           });
  std::vector<CorteDeNiveles> out;
  out.reserve(candidatos.size());
  for (std::size_t k = 0; en_pie && k < candidatos.size(); ++k) {
    Candidato& c = candidatos[k];
    std::optional<PorReabrir> corchetes = por_reabrir(c.pendientes, sucesos, emparejado);
    en_pie = corchetes.has_value();
    if (en_pie)
      out.push_back(CorteDeNiveles{c.en, c.byte, std::move(c.abierto), std::move(corchetes->corchetes),
                                   std::move(corchetes->donde)});
  }
  if (en_pie) return out;

  out.clear();
  empezar();
  std::vector<PendienteEnElCorte> pendientes;
  recorrer(texto, n, parrafo, sucesos, &emparejado, nullptr,
           [&](bool seguro, const LoAbierto& abierto, const std::vector<Marco>& marcos, std::size_t en0,
               std::size_t byte0, std::size_t en1, std::size_t byte1) {
             if (!seguro || siguiente >= en1) return;
             // The brackets to open again, read once the stretch has a
             // letter to cut at: most stretches between controls have none.
             std::optional<PorReabrir> corchetes;
             en_el_tramo(en0, byte0, byte1, [&](std::size_t en, std::size_t at) {
               if (!corchetes) {
                 pendientes.clear();
                 pendientes_en(marcos, SIZE_MAX, pendientes);
                 corchetes = por_reabrir(pendientes, sucesos, emparejado);
                 if (!corchetes) return false;
               }
               out.push_back(CorteDeNiveles{en, at, abierto, corchetes->corchetes, corchetes->donde});
               return true;
             });
           });
  return out;
}

std::optional<std::vector<std::uint8_t>> niveles_de_trozo(std::string_view texto, std::uint8_t parrafo,
                                                          const std::vector<Fsi>& fsi, const CorteDeNiveles* desde,
                                                          const CorteDeNiveles* hasta) {
  const std::size_t b0 = desde != nullptr ? desde->byte : 0;
  const std::size_t b1 = hasta != nullptr ? hasta->byte : texto.size();
  const std::string_view trozo = texto.substr(b0, b1 - b0);
  // After a mark of each direction (ICU gives a text with letters of one
  // direction only the paragraph's level throughout, which the whole line,
  // holding both, does not get), the paragraph's last.
  std::string local = parrafo % 2 == 0 ? "\u200F\u200E" : "\u200E\u200F";
  std::size_t delante = 2;
  if (desde != nullptr) {
    // What is open, with as many openers past the deepest level as the ends
    // in the part may take away, and one more.
    std::size_t pdf = 1;
    std::size_t pdi = 1;
    por_cada_control(trozo, [&](std::size_t, char32_t c) {
      pdf += c == 0x202C ? 1 : 0;
      pdi += c == 0x2069 ? 1 : 0;
      return true;
    });
    // Then the brackets pending whose pairs close in it or later, each
    // with a mark that holds its pair to the direction it resolves to.
    const std::u32string abierto = Abiertos(parrafo % 2 == 0, desde->abierto).caracteres(pdf, pdi) + desde->corchetes;
    local += plat::base::encode_utf8_all(abierto);
    delante += abierto.size();
  }
  local += con_fsi_resueltos(fsi, std::string(trozo), b0);
  std::size_t despues = 0;
  if (hasta != nullptr) {
    // The next part's letter, and the ends of the pairs pending there, each
    // after its mark, the innermost first.
    local.append(texto, hasta->byte, plat::base::decode_utf8(texto, hasta->byte).length);
    std::u32string cierres;
    for (std::size_t k = hasta->corchetes.size(); k >= 2; k -= 2) {
      cierres.push_back(hasta->corchetes[k - 1]);
      cierres.push_back(plat::unicode::paired_bracket(hasta->corchetes[k - 2])->pair);
    }
    local += plat::base::encode_utf8_all(cierres);
    despues = 1 + cierres.size();
  }
  const plat::unicode::BidiLevels resueltos = plat::unicode::bidi_levels(local, parrafo);
  return std::vector<std::uint8_t>(resueltos.levels.begin() + static_cast<std::ptrdiff_t>(delante),
                                   resueltos.levels.end() - static_cast<std::ptrdiff_t>(despues));
}

bool resolver_trozos(std::string_view texto, std::uint8_t parrafo, const std::vector<Fsi>& fsi,
                     const std::vector<CorteDeNiveles>& cortes, const std::vector<std::size_t>& cuales,
                     std::vector<std::uint8_t>& niveles) {
  std::atomic<std::size_t> siguiente{0};
  std::atomic<bool> todos{true};
  const std::size_t partes = std::min(cuales.size(), partes_de(cuales.size() * 64));
  en_partes(cuales.size(), partes, [&](std::size_t, std::size_t, std::size_t) {
    for (std::size_t k; (k = siguiente++) < cuales.size();) {
      const std::size_t j = cuales[k];
      const CorteDeNiveles* desde = j > 0 ? &cortes[j - 1] : nullptr;
      const CorteDeNiveles* hasta = j < cortes.size() ? &cortes[j] : nullptr;
      const std::optional<std::vector<std::uint8_t>> trozo = niveles_de_trozo(texto, parrafo, fsi, desde, hasta);
      if (!trozo) {
        todos = false;
        continue;
      }
      std::copy(trozo->begin(), trozo->end(),
                niveles.begin() + static_cast<std::ptrdiff_t>(desde != nullptr ? desde->en : 0));
    }
  });
  return todos;
}

plat::unicode::BidiLevels niveles_por_trozos(std::string_view texto, std::size_t n, std::uint8_t parrafo,
                                             const std::vector<Fsi>& fsi, const std::vector<CorteDeNiveles>& cortes) {
  plat::unicode::BidiLevels out;
  out.paragraph = parrafo;
  out.levels.resize(n, parrafo);
  std::vector<std::size_t> todos(cortes.size() + 1);
  std::iota(todos.begin(), todos.end(), std::size_t{0});
  if (!resolver_trozos(texto, parrafo, fsi, cortes, todos, out.levels))
    return plat::unicode::bidi_levels(texto, parrafo);
  return out;
}

}  // namespace nivora_widget_text_input::detail
