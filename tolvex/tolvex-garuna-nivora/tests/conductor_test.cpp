// The headless driver: the game run from keys and ticks, as far as quitting.
#include <gtest/gtest.h>

#include "apoyo.hpp"
#include "tolvex_garuna_core/partida/partida_firmada.hpp"
#include "tolvex_garuna_nivora/conductor.hpp"
#include "tolvex_garuna_nivora/mundo.hpp"

namespace tolvex_garuna_nivora {
namespace {

using namespace prueba;
using nivora_entrada::Tecla;
using nivora_entrada::TeclaNombrada;
using tolvex_garuna_core::partida::PartidaFirmada;

// Fills in both the key and its text, because the same letter can be a command or something typed
// into the seed box, depending on the focus.
KeyEvent letra(std::string texto) { return KeyEvent{.key = Tecla::caracter_de(texto), .text = texto}; }

using Conductores = EnCarpeta;

TEST_F(Conductores, QuittingAtOncePrintsTheThreeExitLines) {
  Conductor c(FECHA, "tolvex-garuna-20250101.obj", identidad());
  EXPECT_EQ(c.tecla(letra("q")), Msg(Msg::Salir{}));
  EXPECT_TRUE(c.termino());
  const auto bytes = leer("tolvex-garuna-20250101.obj");
  // The byte count is taken from the file just read, so the summary is checked against what is
  // really on disk.
  EXPECT_EQ(c.impreso(), "pisos ganados 0   puntaje 0\n"
                         "score firmado en tolvex-garuna-20250101.obj · 0 jugadas · " +
                             std::to_string(bytes.size()) +
                             " bytes\n"
                             "verificalo con: tolvex-garuna-verify tolvex-garuna-20250101.obj\n");

  const auto partida = PartidaFirmada::leer(bytes);
  ASSERT_TRUE(partida);
  EXPECT_EQ(partida->dia, FECHA);
  EXPECT_EQ(partida->garuna, garuna_del_dia(FECHA));
  EXPECT_EQ(tolvex_garuna_cli::hex(partida->autor).substr(0, 16), "d75a980182b10ab7");
  EXPECT_TRUE(partida->entradas.empty());
  // The file must stand by itself: the result is worked out from what was read back, not from the
  // driver's model.
  const auto motor = tolvex_garuna_core::partida::comprobar(*partida);
  ASSERT_TRUE(motor);
  EXPECT_EQ(motor->ganados, 0u);
  // A match left without a move does not enter the history.
  EXPECT_FALSE(std::filesystem::exists(historial()));
}

// A quit key held down repeats, and keys queued behind it still arrive
// before the runtime stops: the game ends once, with one summary and the
// file of the first quit.
TEST_F(Conductores, WhateverArrivesAfterTheQuitChangesNothing) {
  Conductor c(FECHA, "partida.obj", identidad());
  c.tecla(KeyEvent{.key = TeclaNombrada::Space});
  c.tecla(KeyEvent{.key = TeclaNombrada::Escape});
  ASSERT_TRUE(c.termino());
  // The text and the file are copied right after the first quit, and compared after more quits, a
  // move, a change of floor and ticks.
  const std::string impreso = c.impreso();
  const auto bytes = leer("partida.obj");
  for (int i = 0; i < 3; ++i) {
    c.tecla(KeyEvent{.key = TeclaNombrada::Escape, .repeat = true});
    c.tecla(letra("q"));
    c.tecla(KeyEvent{.key = TeclaNombrada::Space});
    c.enviar(Msg::Siguiente{});
    c.tick();
  }
  EXPECT_EQ(c.impreso(), impreso);
  // The one move is the wait made before Escape; the later Space presses must not be added.
  EXPECT_EQ(c.modelo().jugadas.size(), 1u);
  EXPECT_EQ(leer("partida.obj"), bytes);
  EXPECT_FALSE(std::filesystem::exists(historial()));
}

TEST_F(Conductores, APlayedMatchIsSignedSavedAndScored) {
  Conductor c(FECHA, "partida.obj", identidad());
  const std::uint64_t g = c.modelo().sesion.garuna;
  // Win the first floor by keys alone (under the default camera the arrows move as labelled).
  for (const Jugada j : jugadas_que_ganan(g, 0)) {
    // Indexed by the number of the move, so the order here must stay up, down, left, right, wait,
    // as in `Jugada`.
    const TeclaNombrada flechas[] = {TeclaNombrada::ArrowUp, TeclaNombrada::ArrowDown, TeclaNombrada::ArrowLeft,
                                     TeclaNombrada::ArrowRight, TeclaNombrada::Space};
    // Stops at the first key that gives no message, since the remaining moves would then start
    // from the wrong cell.
    ASSERT_TRUE(c.tecla(KeyEvent{.key = flechas[static_cast<std::size_t>(j)]}));
    for (int i = 0; i < 3; ++i) c.tick();
  }
  ASSERT_EQ(c.modelo().motor().ganados, 1u);
  EXPECT_FALSE(c.termino());
  c.tecla(KeyEvent{.key = TeclaNombrada::Escape});
  ASSERT_TRUE(c.termino());

  const auto partida = PartidaFirmada::leer(leer("partida.obj"));
  ASSERT_TRUE(partida);
  const auto motor = tolvex_garuna_core::partida::comprobar(*partida);
  ASSERT_TRUE(motor);
  EXPECT_EQ(motor->ganados, 1u);
  // One floor won is worth 1000 points, and the bonus comes on top.
  const std::uint64_t puntaje = 1000 + c.modelo().motor().bonus;
  EXPECT_TRUE(c.impreso().starts_with("pisos ganados 1   puntaje " + std::to_string(puntaje) + "\n")) << c.impreso();
  EXPECT_NE(c.impreso().find(" · " + std::to_string(partida->entradas.size()) + " jugadas · "), std::string::npos);
}

TEST_F(Conductores, TypingASeedWithTheFocusOpensThatWorld) {
  Conductor c(FECHA, "partida.obj", identidad());
  c.enviar(Msg::Foco{true});
  // With everything selected, the first character typed replaces the text already in the box;
  // otherwise "9q9" would be added to it.
  c.enviar(Msg::MenuEdicion{nivora_widget_edit_menu::EditAction::SelectAll});
  for (const char* t : {"9", "q", "9"}) c.tecla(letra(t));  // "q" is typed, not quit
  EXPECT_FALSE(c.termino());
  EXPECT_EQ(texto_de_caja(c.modelo()), "9q9");
  c.tecla(KeyEvent{.key = TeclaNombrada::Enter});
  EXPECT_EQ(c.modelo().sesion.garuna, garuna_del_dia(FECHA));  // not a number: nothing happens
  // Two deletions leave "9" of "9q9", which is a number, so the next Enter opens world 9.
  c.tecla(KeyEvent{.key = TeclaNombrada::Backspace});
  c.tecla(KeyEvent{.key = TeclaNombrada::Backspace});
  c.tecla(KeyEvent{.key = TeclaNombrada::Enter});
  EXPECT_EQ(c.modelo().sesion.garuna, 9u);
  // Opening a world gives up the focus, and so the "q" below quits again instead of being typed.
  EXPECT_FALSE(c.modelo().foco);
  c.tecla(letra("q"));
  EXPECT_TRUE(c.termino());
  // A world other than the day's has its seed in the file name, here 9, and this name replaces the
  // "partida.obj" given at the start.
  EXPECT_NE(c.impreso().find("verificalo con: tolvex-garuna-verify tolvex-garuna-20250101-9.obj\n"),
            std::string::npos);
}

}  // namespace
}  // namespace tolvex_garuna_nivora
