// Warning sentences and the text boards.
#include <gtest/gtest.h>

#include "tolvex_garuna_cli/tablero.hpp"

namespace tolvex_garuna_cli {
namespace {

using tolvex_garuna_core::juego::encierro::TipoAviso;
using tolvex_garuna_core::juego::nonograma::Celdas;
using tolvex_garuna_core::juego::nonograma::Pistas;
using tolvex_garuna_core::juego::piso::Enemigo;
using tolvex_garuna_core::juego::piso::Piso;
using tolvex_garuna_core::juego::piso::Pos;

// The sentences are compared whole, so any change in wording, accents or the restart cost breaks
// this test on purpose. Index 0 is a valid enemy number and must be printed like the others.
TEST(Frase, EveryKind) {
  // For BloqueSobrante the value is a cell index, y * 6 + x, printed as (x, y): 13 = 2 * 6 + 1
  // gives (1, 2), and 35 gives (5, 5).
  const std::pair<Aviso, std::string> casos[] = {
      {{TipoAviso::SinCasilla, 0}, "el enemigo 0 ya no alcanza ninguna casilla libre de la figura"},
      {{TipoAviso::SinCasilla, 7}, "el enemigo 7 ya no alcanza ninguna casilla libre de la figura"},
      {{TipoAviso::SinEmpuje, 2}, "no queda casilla desde la que empujar al enemigo 2"},
      {{TipoAviso::BloqueSobrante, 13},
       "este piso ya no se puede ganar: hay un bloque en (1, 2) y la figura no lo pide — reinicia con r (10 turnos)"},
      {{TipoAviso::BloqueSobrante, 35},
       "este piso ya no se puede ganar: hay un bloque en (5, 5) y la figura no lo pide — reinicia con r (10 turnos)"},
      {{TipoAviso::PisoMuerto, 0}, "el piso se murio: estan todos congelados y el dibujo no es el pedido"},
  };
  for (const auto& [aviso, texto] : casos) EXPECT_EQ(frase(aviso), texto);
}

// The figure:            clues: rows [1 2] [] [3] [1] [] []
//   # . # # . .                 columns [1 1] [1] [1 1] [1] [] [1]
//   . . . . . .
//   # # # . . .
//   . . . . . #
//   . . . . . .
//   . . . . . .
// Frozen enemies on (0,0), (3,0) and (5,3); mobile ones on (1,4) and (5,5);
// the player on (4,1). Row 3 and columns 3 and 5 already match their clues.
Celdas figura_de_prueba() {
  Celdas figura{};
  // Indices are y * 6 + x: 0, 2 and 3 lie in row 0, 12 to 14 in row 2, and 23 = 3 * 6 + 5 is (5,
  // 3).
  for (const int celda : {0, 2, 3, 12, 13, 14, 23}) figura[static_cast<std::size_t>(celda)] = true;
  return figura;
}

Garuna motor_de_prueba(std::vector<Enemigo> extra = {}) {
  std::vector<Enemigo> enemigos{{Pos{0, 0}, true}, {Pos{3, 0}, true}, {Pos{5, 3}, true},
                                {Pos{1, 4}, false}, {Pos{5, 5}, false}};
  // Extras go at the end so that the five base enemies keep their indices, which warnings print.
  enemigos.insert(enemigos.end(), extra.begin(), extra.end());
  Piso piso = Piso::sembrado(4, 1, std::move(enemigos));
  piso.figura = figura_de_prueba();
  // The clues are derived from the figure just assigned, so the two cannot disagree; keep this
  // after the assignment.
  piso.pistas = Pistas::de_figura(piso.figura);
  Garuna motor;
  motor.garuna = 0;  // level base 0, so the second floor is "cuesta"
  motor.piso = 1;
  motor.inicial = piso;
  motor.actual = piso;
  motor.turnos = 95;
  // One floor won counts 1000 points and the bonus is added: 1 * 1000 + 42 is the 1042 expected in
  // the status line.
  motor.ganados = 1;
  motor.bonus = 42;
  return motor;
}

TEST(Pintar, StatusCluesBoardAndMarks) {
  // The longest row clue has two numbers, so the margin is 2 * 2 + 1 = 5 characters and column 3
  // is marked at offset 5 + 3 * 3 + 1 = 15. Rows and columns with an empty clue get no mark, even
  // with no block in them.
  const std::string esperado =
      "piso 2   nivel cuesta   figura de 7 bloques   turnos 95   puntaje 1042\n"
      "      1     1          \n"
      "      1  1  1  1     1 \n"
      " 1 2  #  .  .  #  .  . \n"
      "      .  .  .  .  @  . \n"
      "   3  .  .  .  .  .  . \n"
      "   1  .  .  .  .  .  # <\n"
      "      .  o  .  .  .  . \n"
      "      .  .  .  .  .  o \n"
      "               ^     ^ \n";
  EXPECT_EQ(pintar(motor_de_prueba()), esperado);
}

TEST(Pintar, WarningsFollowTheColumnMarks) {
  // A block on (4, 4), outside the figure.
  const std::string texto = pintar(motor_de_prueba({Enemigo{Pos{4, 4}, true}}));
  const std::string cola =
      "      .  o  .  .  #  . \n"
      "      .  .  .  .  .  o \n"
      "               ^     ^ \n"
      "  \u26a0 este piso ya no se puede ganar: hay un bloque en (4, 4) y la figura no lo pide — reinicia con r (10 "
      "turnos)\n";
  // Without this check a shorter text would wrap the unsigned subtraction below and make substr
  // throw.
  ASSERT_GE(texto.size(), cola.size());
  EXPECT_EQ(texto.substr(texto.size() - cola.size()), cola);
}

TEST(Pintar, EmptyCluesAndAWideScore) {
  Garuna motor;
  motor.garuna = 0;  // level base 0; the floor index takes it to the last level
  // The figure stays empty, so there are no clue lines, the margin shrinks to one blank, and the
  // mobile enemy has no figure cell to reach, which yields the warning.
  motor.actual = Piso::sembrado(0, 0, {Enemigo{Pos{1, 0}, false}});
  // The floor is shown as index + 1, here 4294967296, which no longer fits in 32 bits.
  motor.piso = 4294967295u;
  motor.turnos = 0;
  motor.ganados = 4294967295u;
  // 4294967295 * 1000 + 4294967295 = 4299262262295, so the score needs 64-bit arithmetic.
  motor.bonus = 4294967295u;
  const std::string esperado =
      "piso 4294967296   nivel hondo   figura de 0 bloques   turnos 0   puntaje 4299262262295\n"
      "  @  o  .  .  .  . \n"
      "  .  .  .  .  .  . \n"
      "  .  .  .  .  .  . \n"
      "  .  .  .  .  .  . \n"
      "  .  .  .  .  .  . \n"
      "  .  .  .  .  .  . \n"
      "                   \n"
      "  \u26a0 el enemigo 0 ya no alcanza ninguna casilla libre de la figura\n";
  EXPECT_EQ(pintar(motor), esperado);
}

// Generated floors: every line of the board section is as wide as the margin
// plus 18 characters (plus "<" on rows that match), and the status line
// counts the cells of the figure that revelar draws.
TEST(Pintar, GeneratedFloorsLineUp) {
  // The top three bits modulo 5 pick the starting level: 0 for the first seed, 5 % 5 = 0 for the
  // second and 7 % 5 = 2 for the last.
  for (const std::uint64_t garuna : {std::uint64_t{1}, std::uint64_t{0xA5A5A5A5DEADBEEF}, ~std::uint64_t{0}}) {
    const Garuna motor = Garuna::nuevo(garuna);
    const std::string texto = pintar(motor);
    std::vector<std::string> lineas;
    for (std::size_t inicio = 0; inicio < texto.size();) {
      const std::size_t fin = texto.find('\n', inicio);
      // A last line without its newline must stop the test here: npos + 1 is 0, and the loop would
      // start over endlessly.
      ASSERT_NE(fin, std::string::npos);
      lineas.push_back(texto.substr(inicio, fin - inicio));
      inicio = fin + 1;
    }
    std::size_t largo_filas = 0;
    for (const auto& fila : motor.actual.pistas.filas) largo_filas = std::max(largo_filas, fila.size());
    // Two characters per clue number, one blank, then six cells of three characters.
    const std::size_t ancho = 2 * largo_filas + 1 + 18;
    const std::string figura = revelar(motor.actual);
    const auto pedidas = static_cast<std::size_t>(std::count(figura.begin(), figura.end(), '#'));
    EXPECT_NE(lineas[0].find("figura de " + std::to_string(pedidas) + " bloques"), std::string::npos) << lineas[0];
    for (std::size_t i = 1; i < lineas.size() && !lineas[i].starts_with("  \u26a0"); ++i) {
      const std::size_t esperado = lineas[i].ends_with("<") ? ancho + 1 : ancho;
      EXPECT_EQ(lineas[i].size(), esperado) << garuna << " line " << i << ": '" << lineas[i] << "'";
    }
  }
}

TEST(Revelar, TheFigureOnly) {
  Piso piso = motor_de_prueba().actual;
  EXPECT_EQ(revelar(piso),
            "# . # # . . \n"
            ". . . . . . \n"
            "# # # . . . \n"
            ". . . . . # \n"
            ". . . . . . \n"
            ". . . . . . \n");
  // The clues and frozen blocks stay in place, so an all-dots result shows that revelar reads the
  // figure itself.
  piso.figura = Celdas{};
  std::string vacia;
  for (int i = 0; i < 6; ++i) vacia += ". . . . . . \n";
  EXPECT_EQ(revelar(piso), vacia);
}

}  // namespace
}  // namespace tolvex_garuna_cli
