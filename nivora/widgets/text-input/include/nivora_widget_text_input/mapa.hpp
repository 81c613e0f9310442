// The map of a line that holds right-to-left text, built once for each
// revision of it: the level of each character, the widths of its pieces and
// where each level run lies in the whole line's layout. From it, what a box
// shows of a long line is found without laying the line out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nivora_text/typesetter.hpp"
#include "nivora_widget_text_editor_core/buffer.hpp"
#include "plat/unicode/bidi.hpp"

namespace nivora_widget_text_input::detail {

// The start of a piece of the line measured alone: a letter after a blank,
// or after a letter that joins nothing after it, which shaping does not look
// across and whose script is its own (digits and signs take the script of
// the letters before them), so that the widths of the pieces add up to the
// width of the line.
struct Pieza {
  std::size_t en = 0;    // the character the piece starts with
  double antes = 0;      // the width of all the text before it, in px
  std::size_t byte = 0;  // the byte it starts at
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

// Where a level run starts, and the width of its piece's text before it.
struct InicioDeCorrida {
  std::size_t en = 0;
  double dentro = 0;
};

// An explicit embedding, override or isolate, or the end of one; a
// first-strong isolate as the isolate it resolves to (`Fsi`).
struct Control {
  std::size_t en = 0;
  char32_t c = 0;
};

// A first-strong isolate (FSI) of the text, by its first byte, and the
// isolate it resolves to in the whole text: RLI or LRI, by the first strong
// character after it up to its matching PDI or the paragraph's end, outside
// the isolates within it. Reopened before a stretch of the text, or laid out
// in one, it is that isolate: the stretch may not hold that character.
struct Fsi {
  std::size_t byte = 0;
  char32_t como = 0;
  // The byte that decided it: that character, its PDI, an isolate within
  // that runs to the end, or the text's end. An edit after it changes
  // nothing.
  std::size_t decidido = 0;
  friend bool operator==(const Fsi&, const Fsi&) = default;
};

// The isolate each first-strong isolate of `texto` resolves to, in order:
// RLI when the first strong character after it, up to its matching PDI or
// the paragraph's end and outside the isolates within it, runs right to
// left, LRI otherwise. An isolate within is passed over to its matching
// PDI, so each character is read for one of them at most.
[[nodiscard]] std::vector<Fsi> resolver_fsi(std::string_view texto);

// What is open at a point of a line, kept as the bidirectional algorithm
// keeps it (rules X1 to X8): the embeddings, overrides and isolates in
// force, outermost first, each at the next level of its direction above the
// one before, up to the deepest level allowed; past it, only counts of the
// openers ignored, which their ends take away before they close anything in
// force. A first-strong isolate is held as the isolate it resolved to.
struct LoAbierto {
  std::u32string en_fuerza;
  std::vector<std::uint8_t> niveles;  // of those in force
  std::size_t aislados = 0;           // isolates in force
  std::size_t embebidos_ignorados = 0;
  std::size_t aislados_ignorados = 0;
  friend bool operator==(const LoAbierto&, const LoAbierto&) = default;
};

// Where a part of a long line starts whose levels resolve apart from the
// rest (trozos.hpp): its first character, that character's first byte,
// what is open before it, and the opening brackets pending there whose
// pairs close later, each followed by a mark of the direction its pair
// resolves to, and the character each of those brackets is.
struct CorteDeNiveles {
  std::size_t en = 0;
  std::size_t byte = 0;
  LoAbierto abierto;
  std::u32string corchetes;
  std::vector<std::size_t> donde_corchetes;
};

struct Mapa {
  bool a_la_izquierda = true;         // the line's paragraph runs left to right
  std::vector<std::uint8_t> niveles;  // one per character
  std::vector<Pieza> piezas;          // from {0, 0} to {n, the line's width}
  std::vector<Corrida> corridas;      // left to right
  // Where each run, in the text's order, goes among `corridas`, and the
  // levels of the runs it was found for; none for a line of few levels.
  std::vector<std::uint32_t> lugares;
  std::vector<std::uint8_t> niveles_de_lugares;
  std::vector<Control> controles;     // in the text's order
  std::vector<Fsi> fsi;               // in the text's order
  // What is open before every kPunto-th control: before control k, what
  // `puntos[k / kPunto]` holds with the controls from there to k applied.
  // Each is at most as deep as the deepest level: memory and the work to
  // find what is open anywhere stay bounded however deep the text nests.
  static constexpr std::size_t kPunto = 256;
  std::vector<LoAbierto> puntos;
  std::vector<InicioDeCorrida> inicios;  // in the text's order
  std::string texto;                     // the text it was made for
  // The first strong character outside isolates, which sets the line's
  // direction; none when there is none.
  std::size_t primer_fuerte = std::string::npos;
  // The text holds a character that may change levels far from it, so an
  // edit resolves the levels again between the cuts around it, or whole.
  bool lejos = false;
  // A left-to-right and a right-to-left letter of it, when it holds them.
  std::size_t izquierda = std::string::npos;
  std::size_t derecha = std::string::npos;
  // The bidirectional classes of its characters, and of those edits took
  // out since its levels were last resolved whole.
  plat::unicode::BidiClasses clases = 0;
  // Where its levels may be resolved again in parts; none for a short text.
  std::vector<CorteDeNiveles> cortes_de_niveles;
};

// The levels of `texto`'s characters. After an edit of the text of
// `previo`, only those around the stretch it changed are resolved again,
// between the strong characters nearest to it, which no rule looks past, or
// else between the cuts around it where a long line has them (trozos.hpp).
struct Niveles {
  plat::unicode::BidiLevels bidi;
  bool lejos = false;  // as the map's fields of these names say
  std::size_t izquierda = std::string::npos;
  std::size_t derecha = std::string::npos;
  plat::unicode::BidiClasses clases = 0;
  std::vector<CorteDeNiveles> cortes_de_niveles;
  // The text they were found for, when its caller hands it on to the map.
  std::optional<std::string> texto;
  // Its first-strong isolates as resolver_fsi finds them, when resolving
  // them needed it: the map takes them instead of scanning the line again.
  std::optional<std::vector<Fsi>> fsi;
};
[[nodiscard]] Niveles resolver_niveles(std::string_view texto, const Mapa* previo);

// The paragraph's level as the bidirectional algorithm finds it for the
// buffer's text when it holds no paragraph separator: that of its first
// strong character outside isolates, left to right when none.
[[nodiscard]] std::uint8_t nivel_de_parrafo(const nivora_widget_text_editor_core::buffer::Buffer& buffer);

// A character where the text goes from lying outside every explicit
// embedding, override and isolate to lying inside one, or back, and its
// first byte.
struct Borde {
  std::size_t en = 0;
  std::size_t byte = 0;
  friend bool operator==(const Borde&, const Borde&) = default;
};

// The edges of what is open in the buffer's text, in order from its start,
// where it lies outside. In a line that runs left to right a strong
// left-to-right character lies at level 0 exactly where it lies outside
// them. None when that takes resolving the levels: the text holds a
// paragraph separator, after which the algorithm starts again.
[[nodiscard]] std::optional<std::vector<Borde>> bordes_de_lo_abierto(
    const nivora_widget_text_editor_core::buffer::Buffer& buffer);

// The same after an edit of the text `previo`, whose edges `bordes_de_lo_abierto`
// found to be `bordes` (not none): those edges moved by the edit, when it
// put in and took out no explicit control and no paragraph separator. None
// otherwise, and for `bordes` empty (a text with nothing that runs right to
// left has none, which a letter typed may change).
[[nodiscard]] std::optional<std::vector<Borde>> bordes_tras_editar(
    std::string_view previo, const std::vector<Borde>& bordes,
    const nivora_widget_text_editor_core::buffer::Buffer& buffer);

// Whether `texto` holds an explicit embedding, override or isolate, or the
// end of one: LRE, RLE, PDF, LRO, RLO (U+202A to U+202E) and LRI, RLI, FSI,
// PDI (U+2066 to U+2069), that is E2 80 AA..AE and E2 81 A6..A9.
[[nodiscard]] bool tiene_control_explicito(std::string_view texto);

// The prefix widths of measured pieces by their key (the text measured and
// where the piece lies in it), in shards by the key's hash, which helper
// threads fill at once, each its own. A shard keeps its keys one after the
// other in one string and finds them by their hash: a new key costs no
// allocation of its own, which a million-character line has tens of
// thousands of.
class Anchos {
 public:
  static constexpr std::size_t kPartes = 64;

  class Parte {
   public:
    // The widths kept for `clave`, whose hash is `hash`; none when none are.
    [[nodiscard]] const std::vector<float>* buscar(std::uint64_t hash, std::string_view clave) const;
    // The widths kept for `clave`, and whether the key is new: they are
    // then empty, for the caller to fill. Their place never moves.
    std::pair<std::vector<float>*, bool> poner(std::uint64_t hash, std::string_view clave);
    [[nodiscard]] std::size_t size() const { return entradas_.size(); }
    // Room for `entradas` more keys of `bytes` in all, made at once.
    void reservar(std::size_t entradas, std::size_t bytes);

   private:
    struct Entrada {
      std::size_t en = 0;  // its key's place in `claves_`
      std::size_t largo = 0;
      std::vector<float> anchos;
    };
    // A slot of the open-addressed table: its entry's number plus one, 0
    // when free.
    struct Hueco {
      std::uint64_t hash = 0;
      std::size_t entrada = 0;
    };
    // The slot holding `clave`, or the free one where it would go.
    [[nodiscard]] std::size_t hueco(std::uint64_t hash, std::string_view clave) const;
    // The table made `huecos` slots long, a power of two, its keys put
    // back in.
    void crecer(std::size_t huecos);

    std::vector<Hueco> huecos_;
    std::deque<Entrada> entradas_;  // which stay in place as more come
    std::string claves_;
  };

  [[nodiscard]] static std::uint64_t hash_de(std::string_view clave);
  [[nodiscard]] static std::size_t parte_de(std::uint64_t hash);
  // Makes the shards, when they are not made yet.
  void preparar();
  // Shard k of those made. One thread may change a shard while others read
  // or change others.
  [[nodiscard]] Parte& parte(std::size_t k) { return partes_[k]; }
  [[nodiscard]] std::size_t size() const;
  void clear() { partes_.clear(); }

 private:
  std::vector<Parte> partes_;
};

// The map of the buffer's text. `anchos` keeps the width of each piece by its
// text and surroundings. With the map of an earlier revision, only the pieces
// around the stretch the edit changed, and in a text measured with its levels
// around the characters whose levels it changed, are found and measured
// again; the rest keep their widths, moved by what the edit added or took
// away.
// `niveles`, when given, are those `resolver_niveles` found for the text.
[[nodiscard]] Mapa construir_mapa(const nivora_widget_text_editor_core::buffer::Buffer& buffer,
                                  Anchos& anchos,
                                  std::optional<Mapa> previo = std::nullopt,
                                  std::optional<Niveles> niveles = std::nullopt);

// `texto` laid out as the input's text node lays it out (size 13, default
// face, line height 1.2, unwrapped, with the levels given), with this
// thread's measuring typesetter.
[[nodiscard]] nivora_text::Layout disponer(std::string_view texto, const nivora_text::GivenBidiLevels& niveles = {});

// Width of the text before character i by the prefix-width rule: the pieces
// before it, and the rest of its piece measured from the piece's start; or,
// where what lies before i alone resolves otherwise than in the line (the
// line takes its direction from a strong character at or after i, or an
// isolate open at i closes after it) and it is at most a few screens long,
// that text measured whole.
[[nodiscard]] double ancho_hasta(const Mapa& mapa, const nivora_widget_text_editor_core::buffer::Buffer& buffer,
                                 std::size_t i);

// The last piece that starts at most `x` px in, and the first that starts at
// least `x` px in (the last when none does).
[[nodiscard]] std::size_t pieza_antes(const Mapa& mapa, double x);
[[nodiscard]] std::size_t pieza_despues(const Mapa& mapa, double x);

// What is open before character i, as the opening characters that set it up
// again after a mark of the line's direction, for the text up to character
// `hasta`: the embeddings, overrides and isolates in force, outermost
// first, then as many of those the bidirectional algorithm ignores past its
// deepest level, whose ends close nothing in force, as the ends of their
// kind up to `hasta` take away, and one more.
[[nodiscard]] std::u32string abiertos_antes(const Mapa& mapa, std::size_t i, std::size_t hasta);

// `texto`, the map's text from byte `byte` on, with each first-strong
// isolate in it replaced by the isolate it resolves to in the whole text.
[[nodiscard]] std::string con_fsi_resueltos(const Mapa& mapa, std::string texto, std::size_t byte);

}  // namespace nivora_widget_text_input::detail
