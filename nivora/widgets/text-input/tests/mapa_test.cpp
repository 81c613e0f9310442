// The map of a long line kept up to date edit by edit: after any edit it is
// the map made afresh for the edited text.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "../src/corridas.hpp"
#include "nivora_widget_text_editor_core/buffer.hpp"
#include "nivora_widget_text_input/mapa.hpp"
#include "nivora_widget_text_input/trozos.hpp"
#include "plat/base/utf8.hpp"
#include "plat/unicode/bidi.hpp"
#include "random_text.hpp"

namespace {

using nivora_widget_text_editor_core::buffer::Buffer;
using nivora_widget_text_input::detail::construir_mapa;
using nivora_widget_text_input::detail::Mapa;
using nivora_widget_text_input::detail::Anchos;
using nivora_widget_text_input::detail::Borde;
using nivora_widget_text_input::detail::bordes_de_lo_abierto;
using nivora_widget_text_input::detail::bordes_tras_editar;
using nivora_widget_text_input::detail::tiene_control_explicito;

std::string veces(const std::string& s, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

// Words that alternate `a` and `b`, numbered.
std::string alternas(const std::string& a, const std::string& b, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += a + " " + b + std::to_string(i % 13) + " ";
  return out;
}

// An edit of a line: `puesto` put in at `lugar`.
struct EditOfALongLine {
  std::string texto;
  std::size_t lugar;   // where the edit goes, in characters
  std::string puesto;  // empty: the character there is taken out
};

// `puesto` put in at `lugar`, or the character there taken out when empty.
void editar(Buffer& buffer, std::size_t lugar, const std::string& puesto) {
  if (puesto.empty()) {
    buffer.delete_range(lugar, lugar + 1);
  } else {
    buffer.insert(lugar, puesto);
  }
}

void expect_same(const Mapa& actualizado, const Mapa& fresco) {
  ASSERT_EQ(actualizado.texto, fresco.texto);
  EXPECT_EQ(actualizado.a_la_izquierda, fresco.a_la_izquierda);
  ASSERT_EQ(actualizado.niveles.size(), fresco.niveles.size());
  const auto distinto = std::mismatch(actualizado.niveles.begin(), actualizado.niveles.end(), fresco.niveles.begin());
  ASSERT_TRUE(distinto.first == actualizado.niveles.end())
      << "the level of character " << distinto.first - actualizado.niveles.begin() << ": " << int{*distinto.first}
      << " instead of " << int{*distinto.second};
  ASSERT_EQ(actualizado.piezas.size(), fresco.piezas.size());
  for (std::size_t k = 0; k < fresco.piezas.size(); ++k) {
    ASSERT_EQ(actualizado.piezas[k].en, fresco.piezas[k].en) << "piece " << k;
    ASSERT_EQ(actualizado.piezas[k].byte, fresco.piezas[k].byte) << "piece " << k;
    ASSERT_NEAR(actualizado.piezas[k].antes, fresco.piezas[k].antes, 1e-3) << "piece " << k;
  }
  for (std::size_t k = 0; k + 1 < fresco.piezas.size(); ++k) {
    const std::size_t en = fresco.piezas[k].en;
    ASSERT_EQ(nivora_widget_text_input::detail::abiertos_antes(actualizado, en, fresco.niveles.size()),
              nivora_widget_text_input::detail::abiertos_antes(fresco, en, fresco.niveles.size()))
        << "what is open at piece " << k;
  }
  ASSERT_EQ(actualizado.controles.size(), fresco.controles.size());
  for (std::size_t k = 0; k < fresco.controles.size(); ++k) {
    EXPECT_EQ(actualizado.controles[k].en, fresco.controles[k].en);
    EXPECT_EQ(actualizado.controles[k].c, fresco.controles[k].c);
  }
  ASSERT_EQ(actualizado.puntos.size(), fresco.puntos.size());
  for (std::size_t k = 0; k < fresco.puntos.size(); ++k)
    ASSERT_TRUE(actualizado.puntos[k] == fresco.puntos[k]) << "what is open before control " << k * Mapa::kPunto;
  ASSERT_EQ(actualizado.corridas.size(), fresco.corridas.size());
  for (std::size_t k = 0; k < fresco.corridas.size(); ++k) {
    const auto& a = actualizado.corridas[k];
    const auto& f = fresco.corridas[k];
    ASSERT_EQ(a.desde, f.desde) << "run " << k;
    ASSERT_EQ(a.hasta, f.hasta) << "run " << k;
    ASSERT_EQ(a.nivel, f.nivel) << "run " << k;
    ASSERT_NEAR(a.x, f.x, 1e-3) << "run " << k;
    ASSERT_NEAR(a.antes, f.antes, 1e-3) << "run " << k;
    ASSERT_NEAR(a.ancho, f.ancho, 1e-3) << "run " << k;
  }
}

// The map of `texto`, `antes`, updated after `quitados` characters at `en`
// are replaced by `puesto`, is the one made afresh for the edited text.
void expect_edit_updates_map(const std::string& texto, const Mapa& antes, Anchos& anchos, std::size_t en,
                             std::size_t quitados, const std::string& puesto) {
  Buffer editado = Buffer::from_str(texto);
  editado.delete_range(en, en + quitados);
  editado.insert(en, puesto);
  const Mapa actualizado = construir_mapa(editado, anchos, antes);
  Anchos otros;
  expect_same(actualizado, construir_mapa(editado, otros));
}

// The seeds of the random edits; NIVORA_MAPA_SEMILLAS=n runs n more.
std::vector<unsigned> semillas() {
  std::vector<unsigned> out{1, 2, 3, 4, 5, 6};
  if (const char* mas = std::getenv("NIVORA_MAPA_SEMILLAS")) {
    for (unsigned k = 0, n = static_cast<unsigned>(std::strtoul(mas, nullptr, 10)); k < n; ++k) out.push_back(100 + k);
  }
  return out;
}

// Letters, blanks, digits, signs, marks, brackets and explicit controls
// typed and deleted anywhere, near the start and the end too, in lines that
// run either way.
TEST(TextInputMap, AnUpdatedMapIsTheMapOfTheEditedText) {
  const std::string arabe = "\u0645\u0631\u062D\u0628\u0627";
  const std::string hebreo = "\u05E9\u05DC\u05D5\u05DD";
  struct Case {
    const char* name;
    std::string text;
  };
  const std::vector<Case> cases{
      {"Arabic first", alternas(arabe, "semilla", 60)},
      {"Hebrew first", alternas(hebreo, "semilla", 60)},
      {"Latin with Arabic runs and digits", alternas("semilla", arabe + " 2024", 60)},
      {"one Arabic word", veces(arabe, 150)},
      {"an embedding left open", "abc " + alternas("x", "\u202B" + arabe + "\u202C", 10) + "\u202B" +
                                     alternas("semilla", "\u202B" + arabe + "\u202C", 40)},
      {"an isolate left open", "abc " + alternas("x", "\u2067" + arabe + "\u2069", 10) + "\u2067" +
                                   alternas("semilla", "\u2067" + arabe + "\u2069", 40)},
      {"a first-strong isolate left open", "abc \u2068" + alternas(hebreo, "semilla", 40)},
      {"Hebrew with brackets and signs", alternas(hebreo + " (12.5%)", "v", 50)},
      {"Arabic digits", alternas(arabe + " \u0661\u0662\u0663", "de", 50)},
      {"digits alone", veces("1234 ", 100) + hebreo},
      {"closed isolates between Latin words", alternas("semilla", "\u2067" + arabe + " 12\u2069", 60)},
      {"nested isolates in a line that runs right to left",
       alternas(hebreo, "\u2066abc \u2067" + arabe + "\u2069 d\u2069", 50)},
      {"isolates ending in blanks", alternas("semilla", "\u2067" + arabe + "  \u2069", 60)},
      {"Hebrew alone, with embeddings and isolates",
       veces(hebreo + " \u202B" + hebreo + "\u202C \u2067" + hebreo + "\u2069 ", 60)},
      {"Latin alone, with digits and signs", veces("semilla 12.5% (x) ", 40)},
      {"PDIs that close nothing", "abc " + alternas(arabe, "semilla\u2069", 50)},
      {"an isolate opened at the end, in an embedding",
       "abc " + alternas(hebreo, "x", 40) + "\u202B" + arabe + "\u2067"},
  };
  const std::vector<std::string> escritos{
      "e", "\u0628", "\u05D0", " ",      "1",      "\u0661", ".",      "(",
      ")", "\u0300", "\u202B", "\u202C", "\u2067", "\u2068", "\u2069", "ab \u05D0\u05D1 12"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const unsigned semilla : semillas()) {
      SCOPED_TRACE(testing::Message() << "seed " << semilla);
      std::mt19937 rng(semilla);
      Buffer buffer = Buffer::from_str(c.text);
      Anchos anchos;
      Mapa mapa = construir_mapa(buffer, anchos);
      for (int paso = 0; paso < 12; ++paso) {
        const std::size_t n = buffer.len_chars();
        // Beside an explicit control too, where the stretch resolved again
        // meets embeddings and isolates.
        const std::size_t control =
            mapa.controles.empty() ? 0 : mapa.controles[rng() % mapa.controles.size()].en + rng() % 2;
        const std::size_t lugar =
            std::array<std::size_t, 5>{0, n, rng() % (n + 1), n / 2 + rng() % 20, control}[rng() % 5];
        if (rng() % 3 == 0 && n > 0) {
          const std::size_t desde = std::min(lugar, n - 1);
          buffer.delete_range(desde, desde + 1 + rng() % 3);
        } else {
          buffer.insert(lugar, escritos[rng() % escritos.size()]);
        }
        SCOPED_TRACE(testing::Message() << "step " << paso << " at " << lugar);
        mapa = construir_mapa(buffer, anchos, std::move(mapa));
        Anchos nuevos;
        expect_same(mapa, construir_mapa(buffer, nuevos));
        if (testing::Test::HasFatalFailure()) return;
      }
    }
  }
}

// A digit after an isolate's end takes the script of the letters inside
// it, which the layout reads across the controls: a piece after it is
// measured without it, so that shaping never joins it to the piece's
// Latin letter. Put with it, "1 x 1" would take the font's multiplication
// sign. The piece measured alone after the edits must have the width the
// fresh map measures it with among its neighbours.
TEST(TextInputMap, APieceAfterAnIsolateIsMeasuredWithTheScriptItsDigitsTakeThere) {
  const std::string arabe = "\u2067\u0645\u0631\u062D\u0628\u0627\u2069";
  const std::vector<EditOfALongLine> filas{
      {"abc " + alternas("x", arabe, 3) + "\u2067", 29, "1"},
      // Far from the letter whose script they take.
      {"abc x " + arabe + "0 x " + arabe + veces("1 ", 40) + "x " + arabe + "2 \u2067", 107, "1"},
      {"abc x " + arabe + "0 x y " + veces("1 ", 40) + "x " + arabe + "2 \u2067", 102, "1"},
  };
  for (const EditOfALongLine& fila : filas) {
    SCOPED_TRACE(fila.texto);
    // Typed while the line runs right to left, then turned left to right.
    Buffer buffer = Buffer::from_str(fila.texto);
    Anchos anchos;
    Mapa mapa = construir_mapa(buffer, anchos);
    buffer.insert(0, "\u05D0");
    mapa = construir_mapa(buffer, anchos, std::move(mapa));
    buffer.insert(fila.lugar, fila.puesto);
    mapa = construir_mapa(buffer, anchos, std::move(mapa));
    buffer.insert(0, "a");
    mapa = construir_mapa(buffer, anchos, std::move(mapa));
    Anchos nuevos;
    expect_same(mapa, construir_mapa(buffer, nuevos));
  }
}

// Shaping joins a piece to the characters before it when the line puts
// them in one item: the same script (that of a grapheme's first character,
// blanks, digits and signs taking the last one set before them, however
// far) and level. Inter's contextual alternates then turn "1 x 1" into a
// multiplication sign, 1.55 px wider. Each row is edited where the piece it
// is about is measured again, or kept; the updated map must be the map made
// afresh.
TEST(TextInputMap, APieceIsMeasuredWithTheScriptAndLevelTheLineGivesWhatPrecedesIt) {
  const std::string relleno = alternas("semilla", "otra", 30);
  struct Fila {
    const char* caso;
    EditOfALongLine edicion;
  };
  const std::vector<Fila> filas{
      // A Cyrillic mark on a blank: the grapheme is the blank's, Latin here.
      {"a script's own mark in a grapheme that starts with a blank", {"abc \u0483 1 x 1 2 3 4 5 d", 18, "6 "}},
      // A letter with no script of its own starts the piece: alone, it takes
      // the x's Latin, in the line the Cyrillic before it.
      {"a piece that starts with a letter of no script", {"\u0436\u0443\u043A \u02BC1 x 1 2 3 4", 13, "5 "}},
      // Taking out the T gives the digits the Cyrillic before it, far from x.
      {"the letter that sets the digits' script, far before", {"\u0436\u0443\u043AT 1 2 3 4 5 1 x 1", 3, ""}},
      // The window before x would start at the mark, cut from its blank.
      {"a window that would start inside a grapheme", {" \u0483     1 x1a aaa  ", 17, " "}},
      // A PDF that closes nothing lies between a digit and the x: the line
      // shapes "1 x 1" across it, and so must the window of the piece
      // measured alone after an edit beside it.
      {"an explicit control that changes no level before the piece", {relleno + "a 1 \u202Cx 1 b " + relleno, 429, "y"}},
      // Seven of them, and the edit after the x's piece, within what it is
      // measured with.
      {"seven of them", {relleno + "a 1 " + veces("\u202C", 7) + "x 1 b semilla otra " + relleno, 445, "y"}},
  };
  for (const Fila& fila : filas) {
    SCOPED_TRACE(fila.caso);
    Buffer buffer = Buffer::from_str(fila.edicion.texto);
    Anchos anchos;
    Mapa mapa = construir_mapa(buffer, anchos);
    editar(buffer, fila.edicion.lugar, fila.edicion.puesto);
    mapa = construir_mapa(buffer, anchos, std::move(mapa));
    Anchos nuevos;
    expect_same(mapa, construir_mapa(buffer, nuevos));
  }
}

// The width of `texto` laid out whole.
double ancho_entero(const std::string& texto) {
  double ancho = 0;
  for (const auto& run : nivora_widget_text_input::detail::disponer(texto).runs) {
    for (const auto& glifo : run.glyphs) ancho += glifo.advance;
  }
  return ancho;
}

// The width before each character from `desde` to `hasta` is that of the
// text before it laid out alone (where that does not end in a blank, whose
// width is found another way).
void expect_widths_before(const Mapa& mapa, const Buffer& buffer, std::size_t desde, std::size_t hasta) {
  for (std::size_t i = desde; i < hasta; ++i) {
    const std::string antes = buffer.slice(0, i);
    if (antes.back() == ' ') continue;
    EXPECT_NEAR(nivora_widget_text_input::detail::ancho_hasta(mapa, buffer, i), ancho_entero(antes), 1e-3)
        << "before " << i;
  }
}

// Widths as the whole line has them where explicit controls that change no
// level lie between a digit and an x, however many: the line shapes
// "1 x 1" across them. The width before the x's piece and each of the next
// few characters is that of the text before it laid out alone, and the
// width of the whole line, with a piece of the same text and surroundings
// before it, is the line's.
TEST(TextInputMap, WidthsAcrossControlsThatChangeNoLevelAreThoseOfTheWholeLine) {
  const std::string relleno = alternas("semilla", "otra", 30);
  const std::vector<std::string> controles{"\u202C", veces("\u202C", 7)};  // PDFs that close nothing
  for (const std::string& entre : controles) {
    SCOPED_TRACE(plat::base::count_utf8_chars(entre));
    const std::string texto = relleno + "a 1 " + entre + "x 1 b " + relleno;
    const std::size_t x = plat::base::count_utf8_chars(texto.substr(0, texto.find('x')));
    const Buffer buffer = Buffer::from_str(texto);
    Anchos anchos;
    const Mapa mapa = construir_mapa(buffer, anchos);
    expect_widths_before(mapa, buffer, x, x + 5);
    // The same piece after "zz" first: measured once, for both.
    const std::string dos = relleno + "zz " + entre + "x 1 b semilla otra " + relleno + "a 1 " + entre +
                            "x 1 b semilla otra " + relleno;
    Anchos otros;
    EXPECT_NEAR(construir_mapa(Buffer::from_str(dos), otros).piezas.back().antes, ancho_entero(dos), 1e-3)
        << "the whole line";
  }
}

// The blanks and digits a piece is measured after take their direction
// from the strong letter before them in the line, not from the line's own:
// in a line that runs right to left, or after an RLM, "a 1 2 3 4 5 x 1"
// holds a Latin letter far enough before the x that the piece's window does
// not. The width before each of the characters from the x on is that of
// the text before it laid out alone. An edit within what the x's piece is
// measured with, which then measures it alone, or one that changes that
// letter far before the x, leaves the map a fresh one.
TEST(TextInputMap, TheNeutralsBeforeAPieceTakeTheDirectionOfTheLetterBeforeThem) {
  const std::string relleno = alternas("semilla", "otra", 30);
  struct Fila {
    std::string texto;
    std::size_t letra;     // characters before the x: where the far edit goes
    std::string en_letra;  // what it puts in, or none to take out what is there
  };
  const std::vector<Fila> filas{
      {"\u05D0 " + relleno + "a 1 2 3 4 5 x 1 b semilla otra " + relleno, 11, "\u05D1"},
      {relleno + "a\u200F 1 2 3 4 5 x 1 b semilla otra " + relleno, 12, ""},
  };
  for (const Fila& fila : filas) {
    SCOPED_TRACE(fila.texto.substr(0, 20));
    const std::size_t x = plat::base::count_utf8_chars(fila.texto.substr(0, fila.texto.find(" x 1 b") + 1));
    for (const auto& [lugar, puesto] : {std::pair{x + 9, std::string("y")}, std::pair{x - fila.letra, fila.en_letra}}) {
      SCOPED_TRACE(testing::Message() << "edit at " << lugar);
      Buffer buffer = Buffer::from_str(fila.texto);
      Anchos anchos;
      Mapa mapa = construir_mapa(buffer, anchos);
      expect_widths_before(mapa, buffer, x, x + 5);
      editar(buffer, lugar, puesto);
      mapa = construir_mapa(buffer, anchos, std::move(mapa));
      Anchos nuevos;
      expect_same(mapa, construir_mapa(buffer, nuevos));
    }
  }
}

// An edit that pairs a bracket with one far from it, or parts them, changes
// the far one's level. In a line measured with its levels (one with an
// explicit control), that changes how the piece it lies in is shaped: the
// updated map measures that piece again. A line with no control whose
// brackets pair across pieces (the last rows) is measured with its levels
// too: alone, the piece would shape its bracket at another level, and an
// edited piece, measured without the neighbour a fresh map measures it
// with, would take another width. Each row's text holds a `|` where
// the edit goes, which takes out the character after it when it puts in
// nothing.
TEST(TextInputMap, AnEditThatPairsOrPartsBracketsFarApartMeasuresTheFarOnesPieceAgain) {
  const std::string hebreo = "\u05E9\u05DC\u05D5\u05DD";
  const std::string palabras = alternas(hebreo, "semilla", 10);
  const std::string embebido = "\u202B\u0645\u0631\u062D\u0628\u0627";  // left open
  struct Fila {
    std::string texto;
    std::string puesto;
  };
  const std::vector<Fila> filas{
      {"|" + hebreo + " " + palabras + "semi)lla " + palabras + embebido, "("},
      {"|(" + hebreo + " " + palabras + "semi)lla " + palabras + embebido, ""},
      {hebreo + " ba(jo " + palabras + hebreo + " |" + embebido, ")"},
      {hebreo + " ba(jo " + palabras + hebreo + " |)" + embebido, ""},
      {"\u05D0{b \u05D1b}1|a", ""},
      {"\u05E9{axc+1]) a})(bb)[|", "\u0663"},
  };
  for (const Fila& fila : filas) {
    SCOPED_TRACE(fila.texto + " with " + fila.puesto);
    const std::size_t marca = fila.texto.find('|');
    Buffer buffer = Buffer::from_str(fila.texto.substr(0, marca) + fila.texto.substr(marca + 1));
    Anchos anchos;
    Mapa mapa = construir_mapa(buffer, anchos);
    const std::size_t lugar = plat::base::count_utf8_chars(fila.texto.substr(0, marca));
    if (fila.puesto.empty()) {
      buffer.delete_range(lugar, lugar + 1);
    } else {
      buffer.insert(lugar, fila.puesto);
    }
    mapa = construir_mapa(buffer, anchos, std::move(mapa));
    Anchos nuevos;
    expect_same(mapa, construir_mapa(buffer, nuevos));
  }
}

// Brackets typed and taken out in lines whose brackets pair across hundreds
// of characters, many at once: the levels change at the edit and at the
// far ends of the pairs it made or parted, often at several places, near
// the line's ends too. After each edit the map is the edited text's.
TEST(TextInputMap, BracketsPairedOrPartedFarApartLeaveTheMapOfTheEditedText) {
  const std::vector<std::string> palabras{
      "semilla", "\u05E9\u05DC\u05D5\u05DD", "\u0645\u0631\u062D\u0628\u0627", "12", "x.5", "\u05D0b"};
  const std::string_view corchetes = "()[]{}";
  const std::vector<std::string> inicios{"", "\u202B", "\u2067", "\u05D0 "};
  // Seed 102 changes widths in two zones far from an edit, with pieces
  // between them that move with the first.
  std::vector<unsigned> lista = semillas();
  lista.push_back(102);
  for (const unsigned semilla : lista) {
    SCOPED_TRACE(testing::Message() << "seed " << semilla);
    std::mt19937 rng(semilla);
    std::string texto = inicios[semilla % inicios.size()];
    while (texto.size() < 5000) {
      texto += palabras[rng() % palabras.size()];
      texto += rng() % 24 == 0 ? corchetes[rng() % corchetes.size()] : ' ';
    }
    if (semilla % 2 == 0) texto += "\u202B\u0645";  // an embedding left open
    Buffer buffer = Buffer::from_str(texto);
    Anchos anchos;
    Mapa mapa = construir_mapa(buffer, anchos);
    for (int paso = 0; paso < 40; ++paso) {
      const std::size_t n = buffer.len_chars();
      const std::string actual = buffer.slice(0, n);
      std::vector<std::pair<std::size_t, std::size_t>> suyos;  // each bracket's character, and which it is
      for (std::size_t at = 0, i = 0; at < actual.size(); ++i) {
        if (const std::size_t k = corchetes.find(actual[at]); k != std::string_view::npos) suyos.emplace_back(i, k);
        at += plat::base::decode_utf8(actual, at).length;
      }
      std::ostringstream que;
      que << "step " << paso << ": ";
      if (rng() % 3 == 0 && !suyos.empty()) {
        const std::size_t quitado = suyos[rng() % suyos.size()].first;
        que << "the bracket at " << quitado << " taken out";
        editar(buffer, quitado, "");
      } else if (rng() % 2 == 0 && !suyos.empty()) {
        // The other end of a bracket of the line, far from it.
        const auto [otro, k] = suyos[rng() % suyos.size()];
        const std::size_t lejos = 300 + rng() % 1200;
        const std::size_t en = k % 2 == 0 ? std::min(n, otro + lejos) : otro - std::min(otro, lejos);
        que << corchetes[k ^ 1] << " put in at " << en << " for the one at " << otro;
        editar(buffer, en, std::string(1, corchetes[k ^ 1]));
      } else {
        const std::size_t lugar = std::array<std::size_t, 4>{0, n, rng() % (n + 1), rng() % (n + 1)}[rng() % 4];
        const char puesto = corchetes[rng() % corchetes.size()];
        que << puesto << " put in at " << lugar;
        editar(buffer, lugar, std::string(1, puesto));
      }
      SCOPED_TRACE(que.str());
      mapa = construir_mapa(buffer, anchos, std::move(mapa));
      Anchos nuevos;
      expect_same(mapa, construir_mapa(buffer, nuevos));
      if (testing::Test::HasFatalFailure()) return;
    }
  }
}

// A letter typed or taken out near the start changes the level of a digit
// far after it, across a closed isolate (it takes the direction of the
// strong letter before it), and of the isolate's end. The piece "x 1" after
// a run of PDFs is measured with that digit, the controls not counted among
// the characters around it: measured at one level, "1 x 1" shapes into a
// multiplication sign, and at two levels it does not. Its width and those
// after it must be the edited text's.
TEST(TextInputMap, AnEditThatChangesLevelsFarAwayMeasuresEachPieceMeasuredWithThem) {
  struct Fila {
    const char* name;
    std::string antes;  // the letter at character 2
    std::size_t en;
    std::size_t quitados;
    std::string puesto;
  };
  const std::vector<Fila> filas{
      {"a Hebrew letter in place of a Latin one", "b", 2, 1, "\u05D0"},
      {"a Hebrew letter typed after a Latin one", "b", 3, 0, "\u05D0"},
      {"the only Hebrew letter before taken out", "\u05D0", 2, 1, ""},
      {"a Latin letter typed after the Hebrew one", "\u05D0", 3, 0, "b"},
  };
  for (const Fila& fila : filas) {
    for (const std::size_t cierres : {std::size_t{0}, std::size_t{8}, std::size_t{20}}) {
      SCOPED_TRACE(testing::Message() << fila.name << ", " << cierres << " PDFs");
      const std::string texto = "a " + fila.antes + " \u2066" + veces("semilla ", 40) + "\u2069" + "1 " +
                                veces("\u202C", cierres) + "x 1 \u05D1";
      Anchos anchos;
      const Mapa antes = construir_mapa(Buffer::from_str(texto), anchos);
      expect_edit_updates_map(texto, antes, anchos, fila.en, fila.quitados, fila.puesto);
      if (testing::Test::HasFatalFailure()) return;
    }
  }
}

// A long new line has its levels resolved on another thread while its
// pieces are measured: its map is the one made with its levels given.
TEST(TextInputMap, ALongLineResolvedBesideItsPiecesIsMappedAsWithItsLevelsGiven) {
  const std::string arabe = "\u0645\u0631\u062D\u0628\u0627";
  const std::string hebreo = "\u05E9\u05DC\u05D5\u05DD";
  for (const std::string& texto : {alternas(arabe, "semilla", 5000), alternas("semilla", hebreo + " 2024", 5000),
                                   "\u2067abc\u2069 " + alternas(hebreo, "x", 9000)}) {
    const Buffer buffer = Buffer::from_str(texto);
    ASSERT_GE(buffer.len_chars(), std::size_t{1} << 16);
    Anchos anchos;
    Anchos otros;
    const Mapa dado =
        construir_mapa(buffer, otros, std::nullopt, nivora_widget_text_input::detail::resolver_niveles(texto, nullptr));
    expect_same(construir_mapa(buffer, anchos), dado);
  }
}

// A long new line's pieces are found in parts at once, each part starting
// with what is open there: they are those an update finds one after the
// other when its edit reaches over nearly the whole line.
TEST(TextInputMap, ALongLineFoundInPartsHasThePiecesFoundInOneGo) {
  const std::string arabe = "\u0645\u0631\u062D\u0628\u0627";
  const std::string cuerpo = alternas("semilla", arabe, 9000);
  std::string sin_blancos = cuerpo;
  std::replace(sin_blancos.begin(), sin_blancos.end(), ' ', '_');
  const std::string abre = "\u2067\u202Bab\u202C";
  const std::string cierra = "\u2069z";
  const Buffer buffer = Buffer::from_str(abre + cuerpo + cierra);
  ASSERT_GE(buffer.len_bytes(), std::size_t{1} << 16);
  Anchos anchos;
  Mapa actualizado = construir_mapa(Buffer::from_str(abre + sin_blancos + cierra), anchos);
  actualizado = construir_mapa(buffer, anchos, std::move(actualizado));
  Anchos otros;
  expect_same(actualizado, construir_mapa(buffer, otros));
}

// A line with so many level runs that they are found in parts at once, and
// kept around an edit where it leaves them: its map updated is the one
// made afresh, whether the edit splits runs or joins them, near the start,
// in the middle or at the end.
TEST(TextInputMap, ALongLinesRunsKeptAroundAnEditAreThoseOfTheEditedText) {
  const std::string hebreo = "\u05E9\u05DC\u05D5\u05DD";
  const std::string texto = alternas("semilla", hebreo, 12000);
  const std::size_t n = plat::base::count_utf8_chars(texto);
  // The character `que` is first found at from the middle on.
  const auto en_medio = [&](const std::string& que) {
    return plat::base::count_utf8_chars(std::string_view(texto).substr(0, texto.find(que, texto.size() / 2)));
  };
  struct Caso {
    const char* name;
    std::size_t en;
    std::size_t quitados;
    std::string puesto;
  };
  const std::vector<Caso> casos{
      {"a Hebrew letter splits the first Latin word", 3, 0, "\u05D0"},
      {"a Latin letter splits the first Hebrew word", 10, 0, "x"},
      {"a Hebrew letter splits a Latin word in the middle", en_medio("semilla") + 2, 0, "\u05D0"},
      {"digits split a Hebrew word in the middle", en_medio(hebreo) + 2, 0, "12"},
      {"a Latin word taken out joins Hebrew runs in the middle", en_medio("semilla"), 8, ""},
      {"a Hebrew word taken out joins Latin runs in the middle", en_medio(hebreo), 7, ""},
      {"a Hebrew word typed at the end", n, 0, " " + hebreo},
      {"the last words taken out", n - 12, 12, ""},
  };
  const Buffer buffer = Buffer::from_str(texto);
  Anchos anchos;
  const Mapa antes = construir_mapa(buffer, anchos);
  ASSERT_GE(antes.corridas.size(), std::size_t{1} << 15);
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.name);
    expect_edit_updates_map(texto, antes, anchos, caso.en, caso.quitados, caso.puesto);
    if (testing::Test::HasFatalFailure()) return;
  }
}

// Where the bordes say a strong left-to-right character lies outside every
// embedding, override and isolate, in a line that runs left to right, the
// bidirectional algorithm puts it at level 0, and nowhere else; the texts
// that need the levels to tell give none.
// The characters of the edges of what is open, each at its first byte.
std::optional<std::vector<std::size_t>> caracteres_de(const std::optional<std::vector<Borde>>& bordes,
                                                      const Buffer& buffer) {
  if (!bordes) return std::nullopt;
  std::vector<std::size_t> out;
  for (const Borde& borde : *bordes) {
    EXPECT_EQ(buffer.char_to_byte(borde.en), borde.byte);
    out.push_back(borde.en);
  }
  return out;
}

TEST(TextInputMap, TheEdgesOfWhatIsOpenTellWhereLeftToRightLettersLieAtLevelZero) {
  struct Caso {
    const char* texto;
    std::optional<std::vector<std::size_t>> bordes;
  };
  const Caso casos[] = {
      {"abc", std::vector<std::size_t>{}},
      {"a\u202Bb\u202Cc", std::vector<std::size_t>{1, 3}},
      {"a\u202Ab\u202C\u05D0", std::vector<std::size_t>{1, 3}},
      {"a\u2067b", std::vector<std::size_t>{1}},
      {"a\u202C b\u2069", std::vector<std::size_t>{}},
      {"a\u2067b\u202Cc\u2069d", std::vector<std::size_t>{1, 5}},
      {"a\u2029b\u202Bc", std::nullopt},
      {"a\u202Bb\u0085c", std::nullopt},
      {"a\u202Bb\x1D" "c", std::nullopt},
      {"a\u202Ab\u2068c", std::vector<std::size_t>{}},
  };
  for (const Caso& caso : casos) {
    const Buffer buffer = Buffer::from_str(caso.texto);
    EXPECT_EQ(caracteres_de(bordes_de_lo_abierto(buffer), buffer), caso.bordes) << caso.texto;
  }
  // Past the deepest level the openers are ignored, and so are their ends.
  const Buffer hondo = Buffer::from_str(veces("\u202A", 130) + "a" + veces("\u202C", 130) + "b\u05D0");
  EXPECT_EQ(caracteres_de(bordes_de_lo_abierto(hondo), hondo), (std::vector<std::size_t>{0, 260}));

  // Where a left-to-right letter lies outside, the whole line's levels give
  // it level 0, and inside (with letters that run right to left and no
  // override to turn them) another.
  const auto como_los_niveles = [](const std::string& texto) {
    const Buffer buffer = Buffer::from_str(texto);
    const auto bordes = caracteres_de(bordes_de_lo_abierto(buffer), buffer);
    ASSERT_TRUE(bordes.has_value()) << texto;
    const plat::unicode::BidiLevels resueltos = plat::unicode::bidi_levels(texto);
    EXPECT_EQ(nivora_widget_text_input::detail::nivel_de_parrafo(buffer), resueltos.paragraph) << texto;
    if (resueltos.paragraph != 0) return;
    const bool exoticos = (texto.find("\u05D0") == std::string::npos && texto.find("\u0628") == std::string::npos) ||
                          texto.find("\u202D") != std::string::npos || texto.find("\u202E") != std::string::npos;
    for (std::size_t i = 0, at = 0; at < texto.size(); ++i) {
      const char32_t c = plat::base::decode_utf8(texto, at).code_point;
      at += plat::base::decode_utf8(texto, at).length;
      if (c != U'a' && c != U'b') continue;
      const bool fuera = (std::upper_bound(bordes->begin(), bordes->end(), i) - bordes->begin()) % 2 == 0;
      if (fuera) {
        EXPECT_EQ(resueltos.levels[i], 0) << texto << " character " << i;
      }
      // Where no letter runs right to left (none is in the text, or
      // overrides may turn them), the algorithm may find that nothing does
      // and give every character level 0, embeddings and all; the bordes,
      // which resolve nothing, see the embeddings there.
      if (!fuera && !exoticos) {
        EXPECT_NE(resueltos.levels[i], 0) << texto << " character " << i;
      }
    }
  };
  const std::vector<std::string> letras{"a",      "b ",     " ",      "1",      "\u05D0", "\u0628",
                                        "(",      "\u202A", "\u202B", "\u202C", "\u202D", "\u202E",
                                        "\u2066", "\u2067", "\u2068", "\u2069", "\u0661", "."};
  std::mt19937 rng(71);
  for (int caso = 0; caso < 3000; ++caso) {
    std::string texto;
    for (std::size_t k = rng() % 24; k > 0; --k) texto += letras[rng() % letras.size()];
    como_los_niveles(texto);
  }
  // Nests of 60 to 200 openers of every kind, first-strong isolates
  // included, past the deepest level, closed in full, in part, by the wrong
  // ends or left open, with letters of both directions within and after.
  const std::vector<std::string> abre{"\u202A", "\u202B", "\u202D", "\u202E", "\u2066", "\u2067", "\u2068"};
  const std::vector<std::string> cierra{"\u202C", "\u2069"};
  const std::vector<std::string> dentro{"a", "b ", " ", "\u05D0", "\u0628", "1"};
  const auto nido = [&](std::string& texto) {
    const std::size_t hondo = 60 + rng() % 141;
    for (std::size_t k = 0; k < hondo; ++k) {
      texto += abre[rng() % abre.size()];
      if (rng() % 8 == 0) texto += dentro[rng() % dentro.size()];
    }
    for (std::size_t k = rng() % 3 == 0 ? hondo : rng() % (hondo + 20); k > 0; --k) {
      texto += cierra[rng() % cierra.size()];
      if (rng() % 8 == 0) texto += dentro[rng() % dentro.size()];
    }
    texto += " a \u05D0 b ";
  };
  for (int caso = 0; caso < 300; ++caso) {
    std::string texto = "a ";
    for (int k = 1 + static_cast<int>(rng() % 3); k > 0; --k) nido(texto);
    como_los_niveles(texto);
  }
  // Long enough to be read in parts at once, with embeddings and isolates
  // opened and closed all along, a few ends closing nothing or the wrong
  // kind (in half the cases embeddings alone, each closed by its end):
  // each part starts inside what the parts before left open. The edges are
  // where the two counts, kept one character after another, change whether
  // anything is open.
  for (int caso = 0; caso < 6; ++caso) {
    const bool embebidos_solos = caso % 2 == 1;
    std::string texto = "a ";
    std::vector<bool> aislantes;  // the openers not closed yet, as written
    while (texto.size() < 600'000) {
      const unsigned r = rng() % 10;
      if (r < 3 && aislantes.size() < 30) {
        const std::string& a = abre[rng() % (embebidos_solos ? 4 : abre.size())];
        texto += a;
        aislantes.push_back(a >= "\u2066");
      } else if (r < 6 && !aislantes.empty()) {
        texto += aislantes.back() ? "\u2069" : "\u202C";
        aislantes.pop_back();
      } else if (r == 6 && !embebidos_solos) {
        texto += cierra[rng() % cierra.size()];
      } else {
        texto += dentro[rng() % dentro.size()];
      }
    }
    std::vector<std::size_t> esperados;
    std::size_t aislados = 0;
    std::size_t embebidos = 0;
    for (std::size_t i = 0, at = 0; at < texto.size(); ++i) {
      const plat::base::Decoded d = plat::base::decode_utf8(texto, at);
      at += d.length;
      const bool fuera = aislados == 0 && embebidos == 0;
      if (d.code_point >= 0x2066 && d.code_point <= 0x2068) {
        ++aislados;
      } else if (d.code_point == 0x2069) {
        aislados -= aislados > 0 ? 1 : 0;
      } else if (aislados == 0 && d.code_point >= 0x202A && d.code_point <= 0x202E) {
        embebidos = d.code_point == 0x202C ? embebidos - (embebidos > 0 ? 1 : 0) : embebidos + 1;
      }
      if (fuera != (aislados == 0 && embebidos == 0)) esperados.push_back(i);
    }
    const Buffer buffer = Buffer::from_str(texto);
    const auto bordes = caracteres_de(bordes_de_lo_abierto(buffer), buffer);
    ASSERT_TRUE(bordes.has_value());
    const auto distinto = std::mismatch(bordes->begin(), bordes->end(), esperados.begin(), esperados.end());
    EXPECT_TRUE(distinto.first == bordes->end() && distinto.second == esperados.end())
        << "case " << caso << ": " << bordes->size() << " edges, " << esperados.size() << " expected, the first "
        << distinto.first - bordes->begin() << " alike";
  }
}

// After an edit that puts in and takes out no control, the edges moved by
// it are those found in the edited text; any other edit finds them again.
TEST(TextInputMap, AnEditMovesTheEdgesOfWhatIsOpen) {
  const std::vector<std::string> letras{"a",      "b ",     " ",      "1",      "\u05D0", "\u0628",
                                        "\u202B", "\u202C", "\u2067", "\u2069", "\u202A", "."};
  const std::vector<std::string> escritos{"e", "\u0628", " ", "12", "\u05D0\u05D1", "\u202B", "\u2069", "\u2029"};
  std::mt19937 rng(72);
  // Short texts, and long ones that the buffer holds in many chunks, with
  // embeddings (no isolates) open at most a few deep.
  for (int caso = 0; caso < 3100; ++caso) {
    std::string texto = "\u05D0";
    std::size_t abiertos = 0;
    for (std::size_t k = caso < 3000 ? rng() % 40 : 20000 + rng() % 20000; k > 0; --k) {
      const std::string& letra = letras[rng() % letras.size()];
      if (caso >= 3000 && tiene_control_explicito(letra)) {
        if (letra == "\u2067" || letra == "\u2069") continue;
        const bool abre = letra == "\u202B" || letra == "\u202A";
        if (abre && abiertos >= 8) continue;
        abiertos = abre ? abiertos + 1 : (abiertos > 0 ? abiertos - 1 : 0);
      }
      texto += letra;
    }
    Buffer buffer = Buffer::from_str(texto);
    const auto antes = bordes_de_lo_abierto(buffer);
    ASSERT_TRUE(antes.has_value()) << texto;
    const std::size_t n = buffer.len_chars();
    const std::size_t lugar = rng() % (n + 1);
    // The first letter, right to left, stays: a text with nothing that runs
    // right to left has no edges (see above), which moved ones would keep.
    const bool borrar = rng() % 3 == 0 && lugar > 0 && lugar < n;
    std::string quitado;
    if (borrar) {
      const std::size_t hasta = std::min(n, lugar + 1 + rng() % 3);
      quitado = buffer.slice(lugar, hasta);
      buffer.delete_range(lugar, hasta);
    }
    const std::string puesto = borrar ? std::string() : escritos[rng() % escritos.size()];
    if (!borrar) buffer.insert(lugar, puesto);
    SCOPED_TRACE(testing::Message() << texto << (borrar ? " less " : " with ") << quitado << puesto << " at "
                                    << lugar);
    const auto movidos = bordes_tras_editar(texto, *antes, buffer);
    const bool sin_controles = !tiene_control_explicito(quitado + puesto) && (quitado + puesto).find("\u2029") ==
                                                                                std::string::npos;
    if (antes->empty() || !sin_controles) {
      EXPECT_EQ(movidos, std::nullopt);
    } else {
      EXPECT_EQ(movidos, bordes_de_lo_abierto(buffer));
    }
  }
}

// Random lines of words of three scripts, numbers and signs, with controls
// of every kind matched or not, nests of 60 to 200, or none; and lines of
// brackets that pair near, far apart or never, in isolates and embeddings,
// some with more openers that nothing closes than the pairing keeps.
std::string linea_al_azar(unsigned semilla, std::size_t caracteres) {
  if (semilla % 3 != 2) {
    return nivora_widget_text_input::testing_texts::RandomText(semilla, semilla % 3 == 0)
        .text(caracteres, semilla % 2 == 0 ? U'a' : U'\u05D0');
  }
  std::vector<std::string> partes{"(", ")", "[", "\u2329", "\u3009", "ab ", "\u05D0\u05D1 ", "12 ",
                                  "\u0645\u0631 ", "\u2067", "\u2069", "\u202B", "\u202C", "\u2068", "\u202D"};
  if (semilla / 3 % 3 == 0) partes.push_back("]");
  if (semilla / 3 % 3 == 2) partes.resize(9);  // brackets and words, no control
  std::mt19937 rng(semilla);
  std::string out;
  while (plat::base::count_utf8_chars(out) < caracteres) out += partes[rng() % partes.size()];
  return out;
}

// Whether `texto`, resolved in parts between the places it may be cut, one
// at least every `cada` characters, has the levels of the whole line; and
// whether it was cut.
bool expect_levels_in_parts(const std::string& texto, std::size_t cada) {
  const plat::unicode::BidiLevels entero = plat::unicode::bidi_levels(texto);
  const std::vector<nivora_widget_text_input::detail::Fsi> fsi = nivora_widget_text_input::detail::resolver_fsi(texto);
  const auto cortes = nivora_widget_text_input::detail::cortes_de_niveles(texto, entero.paragraph, fsi, cada);
  const plat::unicode::BidiLevels partes = nivora_widget_text_input::detail::niveles_por_trozos(
      texto, entero.levels.size(), entero.paragraph, fsi, cortes);
  EXPECT_EQ(partes.levels.size(), entero.levels.size());
  if (partes.levels.size() != entero.levels.size()) return false;
  const auto distinto = std::mismatch(partes.levels.begin(), partes.levels.end(), entero.levels.begin());
  EXPECT_TRUE(distinto.first == partes.levels.end())
      << "the level of character " << distinto.first - partes.levels.begin() << ": " << int{*distinto.first}
      << " instead of " << int{*distinto.second} << " (" << cortes.size() << " cuts every " << cada << ")";
  return !cortes.empty();
}

// A long line's levels resolved in parts, between the places it may be cut,
// are those of the whole line. Lines 28841 and 48200 once paired brackets
// across embeddings that follow one another in parts apart.
TEST(TextInputMap, ALineResolvedInPartsHasTheLevelsOfTheWholeLine) {
  std::vector<unsigned> lineas{28841, 48200};
  for (const unsigned semilla : semillas()) {
    for (unsigned k = 0; k < 12; ++k) lineas.push_back(semilla * 12 + k);
  }
  std::size_t partidas = 0;
  for (const unsigned cual : lineas) {
    SCOPED_TRACE(testing::Message() << "line " << cual);
    partidas += expect_levels_in_parts(linea_al_azar(cual, 3000 + cual % 5000), 20 + cual % 300) ? 1 : 0;
    if (HasFailure()) return;
  }
  EXPECT_GT(partidas, lineas.size() / 2) << "most lines have places to cut";
}

// An embedding or override closed and another opened at the same level
// with nothing kept between them are one level run: a bracket opened in the
// first pairs with one closed in a later one, whatever opens and closes
// between them with no text, and the line is never cut between the two.
// Each row's closing bracket, paired, takes the embedding's direction;
// alone, it would take the direction of the letters around it.
TEST(TextInputMap, BracketsPairAcrossEmbeddingsThatFollowOneAnother) {
  const std::string rle = "\u202B";
  const std::string lre = "\u202A";
  const std::string rlo = "\u202E";
  const std::string pdf = "\u202C";
  const std::string abre = "a [\u05D0 ";
  const std::string cierra = "\u05D1 c] d";
  const std::vector<std::string> filas{
      "x " + rle + abre + pdf + rle + cierra + pdf + " z",
      "x " + rle + abre + pdf + lre + pdf + rle + cierra + pdf + " z",
      "x " + lre + rle + abre + pdf + pdf + lre + rle + cierra + pdf + pdf + " z",
      "x " + rle + abre + pdf + rlo + "\u05D2" + pdf + rle + cierra + pdf + " z",
      "x " + rle + abre + pdf + rle + pdf + rle + cierra + pdf + " z",
      // The ends of an isolate are text the sequences stop at, outside an
      // embedding and inside one.
      "x " + rle + abre + pdf + "\u2066\u2069" + rle + cierra + pdf + " z",
      "x " + rle + abre + pdf + lre + "\u2067\u2069" + pdf + rle + cierra + pdf + " z",
  };
  for (const std::string& fila : filas) {
    for (std::size_t cada = 1; cada <= 11; ++cada) {
      SCOPED_TRACE(testing::Message() << fila << " cut every " << cada);
      expect_levels_in_parts(fila, cada);
    }
  }
}

// The map's first-strong isolates and levels are those of the whole text.
void expect_levels_of_the_whole_line(const Mapa& mapa, const Buffer& buffer) {
  const std::string todo = buffer.slice(0, buffer.len_chars());
  EXPECT_EQ(mapa.fsi, nivora_widget_text_input::detail::resolver_fsi(todo)) << "its first-strong isolates";
  const plat::unicode::BidiLevels entero = plat::unicode::bidi_levels(todo);
  ASSERT_EQ(mapa.niveles.size(), entero.levels.size());
  const auto distinto = std::mismatch(mapa.niveles.begin(), mapa.niveles.end(), entero.levels.begin());
  ASSERT_TRUE(distinto.first == mapa.niveles.end())
      << "the level of character " << distinto.first - mapa.niveles.begin() << ": " << int{*distinto.first}
      << " instead of " << int{*distinto.second};
}

// Random edits of a long line: each puts in one of `escritos` or, a third
// of the time, takes out `quitados` characters, which hold no control unless
// `quita_controles` (nor a bracket unless `quita_corchetes`). With
// `en_controles`, half the edits lie at an explicit control.
struct Ediciones {
  std::vector<std::string> escritos;
  std::size_t quitados = 1;
  bool quita_corchetes = true;
  bool quita_controles = false;
  bool en_controles = false;
};

// Edits `ediciones`, from `semilla`, of the long line of seed `linea`. The
// line is cut, and after each edit the map's levels are those of the whole
// line; with `fresco`, the map is the one made afresh for the edited text.
void expect_whole_line_levels_after_edits(unsigned semilla, unsigned linea, int pasos, const Ediciones& ediciones,
                                          bool fresco = false) {
  std::mt19937 rng(semilla);
  Buffer buffer = Buffer::from_str(linea_al_azar(linea, 70'000));
  Anchos anchos;
  Mapa mapa = construir_mapa(buffer, anchos);
  ASSERT_FALSE(mapa.cortes_de_niveles.empty());
  for (int paso = 0; paso < pasos; ++paso) {
    const std::size_t n = buffer.len_chars();
    const bool en_control = ediciones.en_controles && !mapa.controles.empty() && rng() % 2 == 0;
    const std::size_t lugar = en_control ? mapa.controles[rng() % mapa.controles.size()].en : rng() % n;
    const std::string quitado = buffer.slice(lugar, std::min(n, lugar + ediciones.quitados));
    const bool quitable = (ediciones.quita_controles || !tiene_control_explicito(quitado)) &&
                          (ediciones.quita_corchetes || quitado.find_first_of("()[]") == std::string::npos);
    if (rng() % 3 == 0 && quitable) {
      buffer.delete_range(lugar, std::min(n, lugar + ediciones.quitados));
    } else {
      buffer.insert(lugar, ediciones.escritos[rng() % ediciones.escritos.size()]);
    }
    SCOPED_TRACE(testing::Message() << "step " << paso << " at " << lugar);
    mapa = construir_mapa(buffer, anchos, std::move(mapa));
    expect_levels_of_the_whole_line(mapa, buffer);
    if (fresco) {
      Anchos nuevos;
      expect_same(mapa, construir_mapa(buffer, nuevos));
    }
    if (testing::Test::HasFatalFailure()) return;
  }
}

// After an edit of a long line that puts in and takes out no control and no
// bracket, its map resolves the levels again only between the cuts around
// the edit; they are those of the whole edited line.
TEST(TextInputMap, AnEditOfALongLineResolvesItsPartAsTheWholeLine) {
  const std::vector<std::string> escritos{"e", "\u0628", "\u05D0", " ", "1", "\u0661", ".", "ab \u05D0\u05D1 12"};
  for (const unsigned semilla : semillas()) {
    SCOPED_TRACE(testing::Message() << "seed " << semilla);
    expect_whole_line_levels_after_edits(semilla, semilla + 100, 4,
                                         Ediciones{.escritos = escritos, .quitados = 2, .quita_corchetes = false});
  }
}

// Brackets pair under overrides as anywhere else, and an opening angle
// bracket paired with its own closing form and nothing strong between waits
// for the other form: the line is never cut between the brackets the
// layout pairs.
TEST(TextInputMap, ALineIsNotCutBetweenBracketsPairedUnderOverridesOrAsAngles) {
  const std::vector<std::string> filas{
      "\u202Bb[c\u202C\u202E]\u05D0",
      "\u202Bb\u202C\u202E[\u202C\u202Bc]\u202C\u05D0",
      "\u202Bb[c\u202C\u202E\u05D1]",
      "a \u202Bb [c\u202C\u202E\u05D1 ]\u202C d \u05D0",
      "\u202Ey[\u202C\u202Bc]\u202C\u05D0",
      "\u3008\u3009a\u05D0\u232A\u05D1",
      "\u2329\u232Aa\u05D0\u3009\u05D1",
      "b\u05D0\u3008\u3009\u05D1\u232A",
      "\u05D1\u3008\u3009c\u232A\u06F1",
  };
  for (const std::string& fila : filas) {
    for (std::size_t cada = 1; cada <= 11; ++cada) {
      SCOPED_TRACE(testing::Message() << fila << " cut every " << cada);
      expect_levels_in_parts(fila, cada);
    }
  }
}

// Brackets typed and deleted in long lines, and letters that decide a
// first-strong isolate otherwise: the line is cut again, and the parts the
// edit left as they were keep their levels. After each edit the levels are
// those of the whole line.
TEST(TextInputMap, ABracketTypedOrDeletedInALongLineLeavesItTheLevelsOfTheWholeLine) {
  const std::vector<std::string> escritos{"(", ")", "[", "]", "\u2329", "\u3009", "{", "e", "\u05D0", "(\u05D0 b)"};
  for (const unsigned semilla : semillas()) {
    SCOPED_TRACE(testing::Message() << "seed " << semilla);
    expect_whole_line_levels_after_edits(semilla, semilla + 200, 6, Ediciones{.escritos = escritos});
  }
}

// Explicit controls typed and deleted in long lines, in and beside nests
// closed in full, in part or not at all: what is open changes after the
// edit, as far as the nest it lies in reaches, and the parts there are
// resolved again. After each edit the levels are those of the whole line,
// and the map is the edited text's.
TEST(TextInputMap, AnExplicitControlTypedOrDeletedInALongLineLeavesItTheLevelsOfTheWholeLine) {
  const std::vector<std::string> escritos{"\u202A", "\u202B", "\u202C", "\u202D", "\u202E", "\u2066",
                                          "\u2067", "\u2068", "\u2069", "e",      "\u05D0", "("};
  for (const unsigned semilla : semillas()) {
    SCOPED_TRACE(testing::Message() << "seed " << semilla);
    expect_whole_line_levels_after_edits(
        semilla, semilla + 300, 6, Ediciones{.escritos = escritos, .quita_controles = true, .en_controles = true},
        true);
  }
}

// A long line, mapped afresh and then after one edit at character `lugar`
// (putting in `puesto`, or taking out the character there when it is
// empty), has the levels of the whole line each time.
void expect_levels_before_and_after_edit(const std::string& texto, std::size_t lugar, const std::string& puesto) {
  Buffer buffer = Buffer::from_str(texto);
  Anchos anchos;
  Mapa mapa = construir_mapa(buffer, anchos);
  EXPECT_EQ(mapa.niveles, plat::unicode::bidi_levels(texto).levels) << "afresh";
  editar(buffer, lugar, puesto);
  mapa = construir_mapa(buffer, anchos, std::move(mapa));
  EXPECT_EQ(mapa.niveles, plat::unicode::bidi_levels(buffer.slice(0, buffer.len_chars())).levels) << "edited";
}

// An edit of a short text resolves again only the stretch around it, but
// what lies outside the stretch may decide its levels. An embedding's
// control or a BN just before the PDI that closes the isolate the edit
// lies in takes that PDI's level, which the sequence around the isolate
// decides. An override turns the letters it holds to its direction, and an
// edit may leave the text no letter that runs left to right once turned:
// ICU then gives all of it the paragraph's level. After each edit the
// levels are those of the whole text.
TEST(TextInputMap, AnEditWhoseLevelsTheStretchAroundItCannotTellGivesThoseOfTheWholeText) {
  const std::vector<EditOfALongLine> filas{
      {"\u2066\u202E \u202C\u2068b1\u202E\u2069\u05D1", 6, ""},
      {"\u2066\u202E \u202C\u2067b1\u202E\u2069\u05D1", 6, ""},
      {"x \u202E \u202C\u2066b\u202C\u2069\u05D1", 7, "c"},
      {"x \u202E \u202C\u2066b\u202C\u2069\u05D1", 7, "1"},
      {"x \u202E \u202C\u2066b\u200B\u2069\u05D1", 7, "c"},
      {"\u202E\u05D2x\u06F1", 3, ""},
      {"\u202E\u05D2x", 3, "y"},
      {"\u202E\u05D0ab y \u2069", 2, "\u05D3"},
  };
  for (const EditOfALongLine& fila : filas) {
    SCOPED_TRACE(testing::Message() << fila.texto << " edited at " << fila.lugar);
    expect_levels_before_and_after_edit(fila.texto, fila.lugar, fila.puesto);
  }
}

// A pair of brackets that holds a letter of its sequence's direction takes
// that direction whatever else it holds, and the line may be cut inside it;
// one that may resolve otherwise (holding letters of the other direction
// only, those of an isolate within it not counted), an angle bracket's or
// one under an override is never cut. Each row's text holds a `|` where the
// pair opens and another where it closes.
TEST(TextInputMap, ALineIsCutInsideAPairOfBracketsOnlyWhereThePairsDirectionIsSettled) {
  const std::string mixto = veces("ab \u05D1 ", 400);
  const std::string hebreo = veces("\u05D1 ", 800);
  struct Fila {
    std::string texto;
    bool cortada;        // a part starts between the brackets
    bool larga = false;  // resolved in parts of hundreds of characters only
  };
  const std::vector<Fila> filas{
      {"x |(" + mixto + ")| y", true},
      {"\u05D0 |(" + mixto + ")| \u05D2", true},
      {"\u05D0 |(" + hebreo + ")| \u05D2", true},
      {"x |[" + hebreo + "(" + mixto + ")" + hebreo + "]| y", true},
      {"x \u202B|(" + mixto + ")|\u202C y", true},
      {"x \u2067|(" + mixto + ")| y", true},
      {"x |(" + hebreo + ")| y", false},
      {"\u05D0 |(" + veces("ab ", 800) + ")| \u05D2", false},
      {"x \u2067|(" + mixto + ")|\u2069 y", false},
      {"x \u202B|(" + veces("ab ", 800) + ")|\u202C y", false},
      {"x |(" + hebreo + "\u2066ab\u2069" + hebreo + ")| y", false},
      {"x \u202E|(" + mixto + ")|\u202C y", false},
      {"x |\u3008" + mixto + "\u3009| y", false},
      {"x |\u2329" + mixto + "\u232A| y", false},
      // More openers pending before the pair than a walk keeps for all the
      // places a part may start.
      {"x " + veces("[", 70'000) + " |(" + hebreo + ")| y", false, true},
      {"x " + veces("[", 70'000) + " |(" + mixto + ")| y", true, true},
      // Long enough to be read in parts at once, the letters of the pair's
      // direction only in the first part of those it spans or before it.
      {"x |(" + veces("ab ", 100) + veces("\u05D1 ", 100'000) + ")| y", true, true},
      {"\u05D0 |(" + veces("\u05D1 ", 100) + veces("ab ", 100'000) + ")| \u05D2", true, true},
      {"x ab |(" + veces("\u05D1 ", 100'000) + ")| y", false, true},
      // Signs whose first bytes might start a control or a bracket, and
      // start none, fill the parts before the pair.
      {"x " + veces("\u2026 \u20AC \u3042 \uFB1D ", 20'000) + "|(" + veces("ab ", 100) + veces("\u05D1 ", 100'000) +
           ")| y",
       true, true},
  };
  for (const Fila& fila : filas) {
    SCOPED_TRACE(fila.texto.substr(0, 40));
    const std::size_t abre = fila.texto.find('|');
    const std::size_t cierra = fila.texto.find('|', abre + 1);
    const std::string texto = fila.texto.substr(0, abre) + fila.texto.substr(abre + 1, cierra - abre - 1) +
                              fila.texto.substr(cierra + 1);
    const std::size_t desde = plat::base::count_utf8_chars(fila.texto.substr(0, abre));
    const std::size_t hasta = plat::base::count_utf8_chars(fila.texto.substr(0, cierra)) - 1;
    const plat::unicode::BidiLevels entero = plat::unicode::bidi_levels(texto);
    const auto fsi = nivora_widget_text_input::detail::resolver_fsi(texto);
    const auto cortes = nivora_widget_text_input::detail::cortes_de_niveles(texto, entero.paragraph, fsi, 64);
    EXPECT_EQ(std::any_of(cortes.begin(), cortes.end(),
                          [&](const auto& c) { return c.en > desde && c.en <= hasta; }),
              fila.cortada);
    for (const std::size_t cada : {1, 7, 64, 500}) {
      if (!fila.larga || cada == 500) expect_levels_in_parts(texto, cada);
    }
  }
}

// An isolate that a PDI far on closes is never cut: its initiator, and the
// blanks before it, resolve by what follows that PDI. One left open may be.
// The lines are long enough to be read in parts at once, the isolate
// opened in the first and closed in the last; here what follows the PDI is
// a Hebrew letter, and a part cut inside would give the blank before the
// initiator the direction of the Latin letters within.
TEST(TextInputMap, AnIsolateClosedFarOnIsNotCutAndOneLeftOpenMayBe) {
  const std::string mixto = veces("ab \u05D1\u05D2 ", 50'000);
  struct Fila {
    std::string texto;
    bool cortada;  // a part starts inside the isolate
  };
  const std::vector<Fila> filas{
      {"x \u05D0 \u2066" + mixto + "\u2069 \u05D1 y", false},
      {"x \u05D0 \u2067" + mixto + "\u2069 \u05D1 y", false},
      {"x \u05D0 \u2066" + mixto + "\u2069\u2069 \u05D1 y", false},
      {"x \u05D0 \u2066" + mixto + " \u05D1 y", true},
  };
  for (const Fila& fila : filas) {
    SCOPED_TRACE(fila.texto.substr(0, 12));
    const auto caracter = [&](std::size_t byte) { return plat::base::count_utf8_chars(fila.texto.substr(0, byte)); };
    const std::size_t abre = caracter(fila.texto.find_first_of("\xE2"));
    const std::size_t pdi = fila.texto.find("\u2069");
    const std::size_t cierra = pdi == std::string::npos ? caracter(fila.texto.size()) : caracter(pdi);
    const plat::unicode::BidiLevels entero = plat::unicode::bidi_levels(fila.texto);
    const auto fsi = nivora_widget_text_input::detail::resolver_fsi(fila.texto);
    const auto cortes = nivora_widget_text_input::detail::cortes_de_niveles(fila.texto, entero.paragraph, fsi, 4096);
    EXPECT_EQ(std::any_of(cortes.begin(), cortes.end(), [&](const auto& c) { return c.en > abre && c.en < cierra; }),
              fila.cortada);
    expect_levels_in_parts(fila.texto, 4096);
  }
}

// Taking out a letter inside pairs of brackets that reach across cuts:
// while another letter of its direction lies beside it, no bracket or
// control between, every pair keeps a letter of its sequence's direction
// and the line keeps its cuts inside them. Taking out the only one lets the
// pair resolve otherwise (here to the other direction, which the letters
// inside and the one before it have), and the cuts inside it go. Either
// way the edited line's levels are those of the whole line.
TEST(TextInputMap, TakingOutALetterInsideAFarPairKeepsItsCutsWhileAnotherOfItsDirectionLiesBesideIt) {
  const std::string relleno = veces("word ab ", 5000);
  const std::string hebreo = veces("\u05D1 ", 20'000);
  const std::string mixto = veces("ab \u05D1\u05D2 ", 20'000);
  struct Fila {
    EditOfALongLine edicion;
    bool quedan;  // the line keeps its cuts
  };
  const std::vector<Fila> filas{
      {{relleno + "\u05D0 (a " + hebreo + ") " + relleno, 40'003, ""}, false},
      {{relleno + "\u05D0 (" + hebreo + "a) " + relleno, 80'003, ""}, false},
      // Only the outer pair held the letter, and no cut lies inside it.
      {{relleno + "\u05D0 [(" + hebreo + ") a] " + relleno, 80'006, ""}, true},
      // The pair's other letter of its direction lies in an isolate, whose
      // sequence is another.
      {{relleno + "\u05D0 (" + hebreo + "a\u2067b\u2069" + hebreo + ") " + relleno, 80'003, ""}, false},
      {{relleno + "x (" + mixto + ") " + relleno, 100'001, ""}, true},
      {{relleno + "x (" + mixto + ") " + relleno, 100'003, ""}, true},
      {{relleno + "x [(" + mixto + ") " + mixto + "] " + relleno, 120'000, ""}, true},
      {{veces("\u05D3 ", 20'000) + "\u05D0 (" + mixto + ") \u05D3", 100'003, ""}, true},
      // A word's last letter: the nearest of its direction is before it.
      {{relleno + "x (" + mixto + ") " + relleno, 100'004, ""}, true},
  };
  for (const Fila& fila : filas) {
    SCOPED_TRACE(testing::Message() << "edit at " << fila.edicion.lugar);
    Buffer buffer = Buffer::from_str(fila.edicion.texto);
    Anchos anchos;
    Mapa mapa = construir_mapa(buffer, anchos);
    EXPECT_EQ(mapa.niveles, plat::unicode::bidi_levels(fila.edicion.texto).levels) << "afresh";
    const std::size_t antes = mapa.cortes_de_niveles.size();
    editar(buffer, fila.edicion.lugar, fila.edicion.puesto);
    mapa = construir_mapa(buffer, anchos, std::move(mapa));
    EXPECT_EQ(mapa.niveles, plat::unicode::bidi_levels(buffer.slice(0, buffer.len_chars())).levels);
    // The edited letter may have been where one started.
    EXPECT_EQ(mapa.cortes_de_niveles.size() + 1 >= antes, fila.quedan);
  }
}

// An opening bracket typed far before its pair is pending at every cut
// between them, and the parts there keep their levels: it only passes
// through them. The part that holds its pair does not: the closer, between
// two Hebrew letters, runs right to left alone and left to right paired
// around Latin letters. A closer typed between them takes the opener from
// the far one, and taking either out undoes that. After each edit the
// levels are those of the whole line.
TEST(TextInputMap, ABracketPendingThroughPartsLeavesThemTheirLevelsAndTheOneWithItsPairNot) {
  const std::string mixto = veces("ab \u05D1\u05D2 ", 5'000);  // 30,000 characters
  Buffer buffer = Buffer::from_str("x " + mixto + mixto + "\u05D1)\u05D2 " + mixto);
  Anchos anchos;
  Mapa mapa = construir_mapa(buffer, anchos);
  struct Paso {
    std::size_t lugar;
    std::string puesto;  // empty: the character there is taken out
    std::size_t lejos;   // where the far closer lies afterwards
    std::uint8_t nivel;  // and its level
  };
  const std::vector<Paso> pasos{
      {2, "(", 60'004, 0},
      {20'003, ")", 60'005, 1},
      {20'003, "", 60'004, 0},
      {2, "", 60'003, 1},
  };
  for (const Paso& paso : pasos) {
    SCOPED_TRACE(testing::Message() << "edit at " << paso.lugar);
    editar(buffer, paso.lugar, paso.puesto);
    mapa = construir_mapa(buffer, anchos, std::move(mapa));
    ASSERT_FALSE(mapa.cortes_de_niveles.empty());
    EXPECT_EQ(mapa.niveles, plat::unicode::bidi_levels(buffer.slice(0, buffer.len_chars())).levels);
    ASSERT_EQ(buffer.slice(paso.lejos, paso.lejos + 1), ")");
    EXPECT_EQ(mapa.niveles[paso.lejos], paso.nivel);
  }
}

// A part between cuts that both hold a bracket of the same kind pending,
// where before the edit neither did, while the brackets are not the same:
// the closer within takes the one typed far before and, closing it, drops
// a bracket that paired inside, so the pair within goes and an opener
// within stays pending to the end. The part is resolved again. After each
// edit the levels are those of the whole line.
TEST(TextInputMap, APartWhoseEndsHoldOtherBracketsOfTheSameKindPendingIsResolvedAgain) {
  const std::string m = "ab \u05D1\u05D2 ";
  const std::string mixto = veces(m, 5'000);
  const std::string dentro = "\u05D0[\u05D1 b ) c ( d \u05D2]\u05D3 ";
  const std::string con_llave =
      "x " + veces(m, 300) + "{ (e } " + veces(m, 700) + dentro + veces(m, 700) + ") " + veces(m, 10'000);
  const std::string llave_fuera =
      "x " + veces(m, 300) + " (e } " + veces(m, 700) + dentro + veces(m, 700) + ") " + veces(m, 10'000);
  const std::string derecha = "\u05D0 " + mixto + "a[b \u05D0 ) \u05D1 ( \u05D2 c]d " + mixto + ") " + mixto;
  const std::vector<EditOfALongLine> filas{
      {"x " + mixto + dentro + mixto + ") " + mixto, 2, "("},
      {"x (" + mixto + dentro + mixto + ") " + mixto, 2, ""},
      {con_llave, 1'802, ""},
      {llave_fuera, 1'802, "{"},
      {derecha, 2, "("},
      {"\u05D0 (" + derecha.substr(std::string("\u05D0 ").size()), 2, ""},
  };
  for (const EditOfALongLine& fila : filas) {
    SCOPED_TRACE(testing::Message() << "edit at " << fila.lugar << ": " << (fila.puesto.empty() ? "out" : fila.puesto));
    expect_levels_before_and_after_edit(fila.texto, fila.lugar, fila.puesto);
  }
}

// The levels of a line's runs, each unlike the one before it, from `bajo`
// up to `alto`, with stretches at `bajo` now and then.
std::vector<std::uint8_t> niveles_de_corridas(std::mt19937& rng, std::size_t n, int bajo, int alto) {
  std::vector<std::uint8_t> out;
  while (out.size() < n) {
    const auto nivel =
        static_cast<std::uint8_t>(rng() % 8 == 0 ? bajo : bajo + static_cast<int>(rng() % (alto - bajo + 1)));
    if (out.empty() || out.back() != nivel) out.push_back(nivel);
  }
  return out;
}

// Where each run goes among those laid out, from the visual order.
std::vector<std::uint32_t> lugares_de(const std::vector<std::uint8_t>& niveles) {
  const std::vector<std::uint32_t> orden = plat::unicode::visual_order(niveles);
  std::vector<std::uint32_t> out(orden.size());
  for (std::size_t v = 0; v < orden.size(); ++v) out[orden[v]] = static_cast<std::uint32_t>(v);
  return out;
}

// A stretch of a line's runs given other levels, more runs or fewer, near
// its start, in its middle or at its end, edit after edit, the places each
// found from the last: where the runs go, found again only around the
// stretch, is where the whole line's order puts them. The lines' lowest
// level is 0, 1 or 2, and some reach the deepest.
TEST(TextInputMap, RunsReorderedAroundAChangedStretchGoWhereTheWholeLinePutsThem) {
  std::size_t alrededor = 0;  // found around the stretch, not for the whole line
  for (const unsigned semilla : semillas()) {
    std::mt19937 rng(semilla + 600);
    for (int linea = 0; linea < 60; ++linea) {
      const int bajo = static_cast<int>(rng() % 3);
      const int alto = linea % 4 == 0 ? 125 : bajo + 2 + static_cast<int>(rng() % 12);
      std::vector<std::uint8_t> viejos = niveles_de_corridas(rng, 50 + rng() % 400, bajo, alto);
      std::vector<std::uint32_t> lugares = lugares_de(viejos);
      for (int paso = 0; paso < 5; ++paso) {
        const std::size_t desde = paso % 3 == 0   ? rng() % 3
                                  : paso % 3 == 1 ? rng() % viejos.size()
                                                  : viejos.size() - 1 - rng() % std::min<std::size_t>(3, viejos.size());
        const std::size_t hasta = std::min(viejos.size(), desde + rng() % 4);
        std::vector<std::uint8_t> nuevos(viejos.begin(), viejos.begin() + static_cast<std::ptrdiff_t>(desde));
        const std::vector<std::uint8_t> puestos = niveles_de_corridas(rng, rng() % 4, bajo, alto);
        nuevos.insert(nuevos.end(), puestos.begin(), puestos.end());
        nuevos.insert(nuevos.end(), viejos.begin() + static_cast<std::ptrdiff_t>(hasta), viejos.end());
        // Runs are where the level changes: two alike side by side are one.
        nuevos.erase(std::unique(nuevos.begin(), nuevos.end()), nuevos.end());
        if (nuevos.empty()) break;
        const std::vector<std::uint32_t> antes = lugares;
        SCOPED_TRACE(testing::Message() << "seed " << semilla << " line " << linea << " edit " << paso);
        if (nivora_widget_text_input::detail::lugares_tras_cambiar(viejos, lugares, nuevos)) {
          ++alrededor;
          ASSERT_EQ(lugares, lugares_de(nuevos));
        } else {
          ASSERT_EQ(lugares, antes);
          lugares = lugares_de(nuevos);
        }
        viejos = std::move(nuevos);
      }
    }
  }
  EXPECT_GT(alrededor, semillas().size() * 100);
}

// A long line that runs one way only, embeddings, overrides and first-strong
// isolates that resolve its way and all, takes its paragraph's level
// throughout, as the whole line does; a letter of the other direction typed
// in it, or the last one taken out, changes the levels of the whole line.
TEST(TextInputMap, ALongLineThatRunsOneWayTakesItsParagraphsLevel) {
  const std::string relleno = veces("a ", 20'000);
  const std::string hebreo = veces("\u05D0 ", 20'000);
  const std::vector<EditOfALongLine> filas{
      {relleno + "\u202Axy\u202C ., \u202D., x\u202C" + relleno, 40'004, "\u05D1"},
      {hebreo + "\u202B\u05D1 .,\u202C" + hebreo, 40'003, "x"},
      {relleno + "\u202A., \u05D1 x\u202C" + relleno, 40'004, ""},
      {relleno + "x \u2068y\u2069 z " + relleno, 40'000, "\u05D1"},
      {relleno + "x \u2068 \u2069 \u05D1 " + relleno, 40'006, ""},
      {hebreo + "\u05D3 \u2068\u05D4\u2069 \u05D5 " + hebreo, 40'001, "x"},
      {relleno + "x \u2068y " + relleno, 40'003, "\u05D1"},
  };
  for (const EditOfALongLine& fila : filas) {
    SCOPED_TRACE(testing::Message() << "edit at " << fila.lugar);
    expect_levels_before_and_after_edit(fila.texto, fila.lugar, fila.puesto);
  }
}

// An edit that puts in or takes out the only character kept between an
// embedding's end and the next one's start, or the only one an embedding
// holds, changes which brackets pair: the line's levels are those of the
// whole edited line.
TEST(TextInputMap, AnEditThatFillsOrEmptiesTheGapBetweenEmbeddingsPairsBracketsAsTheWholeLine) {
  const std::string latino = veces("word ab ", 9000);
  const std::string hebreo = veces("\u05D2\u05D3 ", 9000);
  const std::vector<EditOfALongLine> filas{
      {latino + "\u202Bc [" + veces("a ", 6000) + "\u202Cx\u202B" + veces("b ", 6000) + "\u05D1 ]\u202C z " + latino,
       84'005, ""},
      {hebreo + "c [" + veces("a ", 6000) + "\u202Bx\u202C" + veces("b ", 6000) + "\u05D1 ] " + hebreo, 39'004, ""},
      {veces("word ab ", 5000) + "\u202B(" + veces("a ", 3000) + "\u202C\u202Bc[" + veces("b ", 3000) + ")" +
           veces("c ", 6000) + "\u05D1 d]e\u202C z " + veces("word ab ", 5000),
       46'003, "x"},
  };
  for (const EditOfALongLine& fila : filas) {
    SCOPED_TRACE(testing::Message() << "edit at " << fila.lugar);
    expect_levels_before_and_after_edit(fila.texto, fila.lugar, fila.puesto);
  }
}

// The first-strong isolates of a line long enough to be read in parts at
// once, each reaching across parts before the letter that decides it: what
// they hold before it is neutral, and the letters of isolates within them
// do not count. One holds another, one is left open, and a PDI closes
// nothing.
TEST(TextInputMap, FirstStrongIsolatesReachingAcrossPartsOfALongLineResolveByTheirFirstLetter) {
  const std::string neutro = veces("1 \u2066ab\u2069 \u2067\u05D0\u2069 . ", 4'000);  // 88,000 bytes
  std::string texto = "\u2069 ";
  std::vector<nivora_widget_text_input::detail::Fsi> esperados;
  const auto abrir = [&](char32_t como) {
    esperados.push_back({texto.size(), como});
    texto += "\u2068";
  };
  for (int k = 0; k < 8; ++k) {
    abrir(k % 2 == 0 ? U'\u2067' : U'\u2066');
    texto += neutro;
    if (k == 3) {
      abrir(U'\u2066');
      texto += neutro + "x\u2069 ";
    }
    texto += (k % 2 == 0 ? "\u05D1" : "y") + neutro + "\u2069 ";
  }
  abrir(U'\u2066');
  texto += neutro;
  const std::vector<nivora_widget_text_input::detail::Fsi> fsi = nivora_widget_text_input::detail::resolver_fsi(texto);
  ASSERT_EQ(fsi.size(), esperados.size());
  for (std::size_t k = 0; k < fsi.size(); ++k) {
    EXPECT_EQ(fsi[k].byte, esperados[k].byte) << "isolate " << k;
    EXPECT_EQ(fsi[k].como, esperados[k].como) << "isolate " << k;
  }
  EXPECT_EQ(fsi.back().decidido, texto.size());
}

// An edit of a long line between a first-strong isolate and what decides
// it resolves it again; one after that leaves it be. Each row's text holds
// a `|` where the edit goes.
TEST(TextInputMap, AnEditOfALongLineResolvesTheFirstStrongIsolatesItMayDecide) {
  const std::string relleno = veces("semilla 12 ", 6500);
  const std::string hebreo = "\u05E9\u05DC\u05D5\u05DD";
  struct Fila {
    std::string texto;
    std::string puesto;
  };
  const std::vector<Fila> filas{
      {"\u2068 |12 " + hebreo + "\u2069 ", "e"},
      {"\u2068 |12 " + hebreo + "\u2069 ", "1"},
      {"\u2068 \u2066x|\u2069 " + hebreo + "\u2069 ", "e"},
      {"\u2068 \u2066|x\u2069 " + hebreo + "\u2069 ", "\u05D0"},
      {"\u2068 " + hebreo + " |e\u2069 ", "\u05D0"},
      {"\u2068 |\u2069 e ", "\u05D0"},
      {"\u2068 |\u2067 e " + hebreo, "x"},
      {"\u2068 \u2067 e |" + hebreo, "x"},
      {"\u2068\u2068 |" + hebreo + "\u2069 e\u2069 ", "x"},
  };
  for (const Fila& fila : filas) {
    SCOPED_TRACE(fila.texto + " with " + fila.puesto);
    const std::size_t marca = fila.texto.find('|');
    const std::string antes = relleno + fila.texto.substr(0, marca);
    const std::string despues = fila.texto.substr(marca + 1) + relleno;
    Buffer buffer = Buffer::from_str(antes + despues);
    Anchos anchos;
    Mapa mapa = construir_mapa(buffer, anchos);
    buffer.insert(plat::base::count_utf8_chars(antes), fila.puesto);
    mapa = construir_mapa(buffer, anchos, std::move(mapa));
    const std::string todo = buffer.slice(0, buffer.len_chars());
    EXPECT_EQ(mapa.fsi, nivora_widget_text_input::detail::resolver_fsi(todo));
    EXPECT_EQ(mapa.niveles, plat::unicode::bidi_levels(todo).levels);
  }
}

// `n` openers cycled from `abre`, each before a word numbered from `desde`.
std::string abiertos(const std::u32string& abre, std::size_t n, std::size_t desde = 0) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    plat::base::append_utf8(out, abre[i % abre.size()]);
    out += "p" + std::to_string(desde + i) + " ";
  }
  return out;
}

// What is open at the start of each piece, opened again after a mark of the
// line's direction before the rest of the text, resolves its first stretch
// (up to the next explicit control) as the whole text does: the state of
// the embeddings there is the whole text's. Deep nests past the deepest
// level the algorithm allows, whose ignored openers' ends close nothing in
// force, and first-strong isolates whose first strong letter lies far on.
TEST(TextInputMap, WhatIsOpenOpenedAgainResolvesTheRestAsTheWholeText) {
  const std::string arabe = "\u0645\u0631\u062D\u0628\u0627";
  std::vector<std::string> textos{
      "abc " + abiertos(U"\u202B\u202A", 70) + abiertos(U"\u202B\u202A", 56, 70) + abiertos(U"\u202C", 56) +
          alternas("x", "y", 30),
      "abc " + abiertos(U"\u202B", 70) + abiertos(U"\u202C", 10) + alternas("x", "y", 30),
      "abc " + abiertos(U"\u2067\u202A\u2066\u202B", 130) + abiertos(U"\u2069\u202C", 20) + alternas("x", "y", 30),
      "\u05D0 " + abiertos(U"\u202D\u202E", 130) + abiertos(U"\u202C", 30) + alternas("x", "y", 30),
      "\u05E9\u05DC\u05D5\u05DD \u2068" + arabe + " " + alternas("x", "y", 30),
      "abc \u2068 12 \u2066" + alternas("x", "y", 5) + "\u2069 " + arabe + " " + alternas("x", "y", 30),
      "abc \u2068 12 \u2066" + alternas("x", "y", 5) + " " + arabe + " " + alternas("x", "y", 30),
      "abc " + veces("\u2068 1 ", 40) + arabe + " " + alternas("x", "y", 30),
      "abc " + abiertos(U"\u202B", 62) + "\u2068 " + arabe + " " + alternas("x", "y", 30),
  };
  // Words among openers and ends of every kind, opening more than closing,
  // so that they nest deep; NIVORA_MAPA_SEMILLAS=n runs n more seeds.
  const std::vector<std::string> partes{"\u202A", "\u202B", "\u202D", "\u202E", "\u2066", "\u2067", "\u2068",
                                        "\u202C", "\u2069", "ab ", "\u05D0\u05D1 ", arabe + " ", "12 ", ". "};
  for (const unsigned semilla : semillas()) {
    std::mt19937 rng(semilla);
    for (int caso = 0; caso < 20; ++caso) {
      std::string texto;
      for (std::size_t k = 0; k < 600; ++k) {
        const std::size_t parte = rng() % 10 < 4 ? rng() % 7 : 7 + rng() % (partes.size() - 7);
        texto += partes[parte];
      }
      textos.push_back(std::move(texto));
    }
  }
  for (const std::string& texto : textos) {
    SCOPED_TRACE(texto.substr(0, 60));
    const Buffer buffer = Buffer::from_str(texto);
    Anchos anchos;
    const Mapa mapa = construir_mapa(buffer, anchos);
    const plat::unicode::BidiLevels entero = plat::unicode::bidi_levels(texto);
    ASSERT_EQ(mapa.a_la_izquierda, entero.paragraph == 0);
    for (std::size_t k = 0; k + 1 < mapa.piezas.size(); ++k) {
      const auto& pieza = mapa.piezas[k];
      const std::u32string abierto = nivora_widget_text_input::detail::abiertos_antes(mapa, pieza.en, mapa.niveles.size());
      const std::string resto = texto.substr(pieza.byte);
      // After a mark of each direction, the line's last: ICU resolves a text
      // with letters of one direction only otherwise.
      const plat::unicode::BidiLevels aparte = plat::unicode::bidi_levels(
          (entero.paragraph == 0 ? "\u200F\u200E" : "\u200E\u200F") + plat::base::encode_utf8_all(abierto) + resto,
          entero.paragraph);
      const std::size_t delante = 2 + abierto.size();
      for (std::size_t j = 0, at = 0; at < resto.size(); ++j) {
        const plat::base::Decoded d = plat::base::decode_utf8(resto, at);
        if (tiene_control_explicito(resto.substr(at, d.length))) break;
        at += d.length;
        ASSERT_EQ(aparte.levels[delante + j], entero.levels[pieza.en + j])
            << "character " << pieza.en + j << ", piece " << k << ", opened again: " << abierto.size();
      }
    }
  }
}

}  // namespace
