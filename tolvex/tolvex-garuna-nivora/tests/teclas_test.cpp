// Keys to messages: screen-relative directions under each camera quadrant,
// the seed box's focus, and the keys that mean nothing.
#include <gtest/gtest.h>

#include <numbers>

#include "apoyo.hpp"
#include "nivora_widget_testing/nivora_widget_testing.hpp"
#include "tolvex_garuna_nivora/actualizar.hpp"
#include "tolvex_garuna_nivora/overlay.hpp"
#include "tolvex_garuna_nivora/teclas.hpp"

namespace tolvex_garuna_nivora {
namespace {

using namespace prueba;
using nivora_entrada::Tecla;
using nivora_entrada::TeclaNombrada;

// Checks how on_key and on_ime turn input events into optional messages, where std::nullopt means
// the event does nothing. Each test starts from a fresh model built by the fixture, sets the view,
// camera, focus or pop-up flags on it, and compares the returned message by value. Asking for a
// message is separate from applying it: most tests stop at the message, while the Escape test and
// the last one also feed it back into the model and look at the resulting state. Tests that loop
// over cases reuse one model, so the flags a case depends on are set again inside the loop.
constexpr double PI = std::numbers::pi;

// The text is optional so that a case can pair a named key with text, as Enter with "\r", or leave
// it out, as F1.
KeyEvent nombrada(TeclaNombrada k, std::optional<std::string> texto = std::nullopt) {
  return KeyEvent{.key = k, .text = std::move(texto)};
}

// The same string fills both the key and the text, which is how "wq" and the empty string reach
// on_key as odd input.
KeyEvent letra(std::string texto) { return KeyEvent{.key = Tecla::caracter_de(texto), .text = texto}; }

class Teclas : public EnCarpeta {
 protected:
  void SetUp() override {
    EnCarpeta::SetUp();
    // The model is built after the base SetUp and destroyed before the base TearDown, so it lives
    // entirely inside what the base fixture prepares.
    modelo_.emplace(del_dia());
  }
  void TearDown() override {
    modelo_.reset();
    EnCarpeta::TearDown();
  }
  Modelo& m() { return *modelo_; }

 private:
  // Optional so that construction can wait for SetUp; m() dereferences it and is valid only
  // between SetUp and TearDown.
  std::optional<Modelo> modelo_;
};

TEST_F(Teclas, DirectionsFollowTheCameraInEveryQuadrant) {
  using enum Jugada;
  struct Cuadrante {
    std::vector<double> yaws;
    std::array<Jugada, 4> orden;  // screen right, down, left, up
  };
  // Each quadrant includes its lower bound and excludes its upper one: PI/4 belongs to the second
  // row, PI/4 - 0.01 still to the first, which wraps through 0 from 7π/4. Each row is the one
  // before shifted by one place. At yaw PI/2, for instance, the right arrow has index 0 and so
  // gives Abajo.
  const Cuadrante cuadrantes[] = {
      {{7 * PI / 4, 0.0, 0.5, PI / 4 - 0.01}, {Derecha, Abajo, Izquierda, Arriba}},
      {{PI / 4, PI / 2, 3 * PI / 4 - 0.01}, {Abajo, Izquierda, Arriba, Derecha}},
      {{3 * PI / 4, PI, 5 * PI / 4 - 0.01}, {Izquierda, Arriba, Derecha, Abajo}},
      {{5 * PI / 4, 3 * PI / 2, 7 * PI / 4 - 0.01}, {Arriba, Derecha, Abajo, Izquierda}},
  };
  struct Tecleo {
    KeyEvent evento;
    int pantalla;  // index into the screen order
  };
  const Tecleo tecleos[] = {
      {nombrada(TeclaNombrada::ArrowRight), 0}, {letra("d"), 0}, {letra("l"), 0},
      {nombrada(TeclaNombrada::ArrowDown), 1},  {letra("s"), 1}, {letra("j"), 1},
      {nombrada(TeclaNombrada::ArrowLeft), 2},  {letra("a"), 2}, {letra("h"), 2},
      {nombrada(TeclaNombrada::ArrowUp), 3},    {letra("w"), 3}, {letra("k"), 3},
  };
  for (const auto& c : cuadrantes) {
    for (const double yaw : c.yaws) {
      m().camara.yaw = yaw;
      for (const auto& t : tecleos) {
        // Set again for each key, because the flat-board half of this loop body leaves it false.
        m().vista_iso = true;
        EXPECT_EQ(on_key(m(), t.evento), Msg(Msg::Jugar{c.orden[static_cast<std::size_t>(t.pantalla)]}))
            << "yaw " << yaw << " screen " << t.pantalla;
        // The flat board always uses the default camera: keys move as labelled.
        m().vista_iso = false;
        // The same order as the first quadrant, expected here while the yaw still holds the
        // current quadrant's value, so a flat board that followed the camera would fail in the
        // other three.
        const std::array<Jugada, 4> plano{Derecha, Abajo, Izquierda, Arriba};
        EXPECT_EQ(on_key(m(), t.evento), Msg(Msg::Jugar{plano[static_cast<std::size_t>(t.pantalla)]}));
      }
    }
  }
}

TEST_F(Teclas, AfterAQuarterTurnTheSameArrowMovesAnotherWay) {
  const auto derecha = nombrada(TeclaNombrada::ArrowRight);
  EXPECT_EQ(on_key(m(), derecha), Msg(Msg::Jugar{Jugada::Derecha}));
  // A quarter turn carries the starting yaw from the first quadrant into the second. The view is
  // not set here, so the test relies on a new model starting on the isometric board; on the flat
  // one the arrow would keep giving Derecha.
  m().camara.orbitar(PI / 2, 0);
  EXPECT_EQ(on_key(m(), derecha), Msg(Msg::Jugar{Jugada::Abajo}));
}

TEST_F(Teclas, TheTableOfOtherKeys) {
  struct Caso {
    const char* nombre;
    KeyEvent evento;
    std::optional<Msg> iso;    // on the isometric board
    std::optional<Msg> plano;  // on the flat board
  };
  KeyEvent repetida = nombrada(TeclaNombrada::ArrowUp);
  repetida.repeat = true;
  KeyEvent con_shift = letra("W");
  con_shift.modifiers.shift = true;
  // The camera is never turned here, so moves come out alike on both boards; the two columns
  // differ just for g, G and 0, which act on the camera and give nothing on the flat board. Case
  // matters: G has its own meaning, while W and A have none.
  const Caso casos[] = {
      {"Escape quits", nombrada(TeclaNombrada::Escape), Msg::Salir{}, Msg::Salir{}},
      {"q quits", letra("q"), Msg::Salir{}, Msg::Salir{}},
      {"Space waits", nombrada(TeclaNombrada::Space, " "), Msg::Jugar{Jugada::Esperar}, Msg::Jugar{Jugada::Esperar}},
      {"period waits", letra("."), Msg::Jugar{Jugada::Esperar}, Msg::Jugar{Jugada::Esperar}},
      {"space text waits", letra(" "), Msg::Jugar{Jugada::Esperar}, Msg::Jugar{Jugada::Esperar}},
      {"r restarts", letra("r"), Msg::Jugar{Jugada::Reiniciar}, Msg::Jugar{Jugada::Reiniciar}},
      {"t next suit", letra("t"), Msg::Traje{}, Msg::Traje{}},
      {"i switches the board", letra("i"), Msg::Vista{}, Msg::Vista{}},
      {"g turns", letra("g"), Msg::Girar{true}, std::nullopt},
      {"G turns back", letra("G"), Msg::Girar{false}, std::nullopt},
      {"0 recentres", letra("0"), Msg::Centrar{}, std::nullopt},
      {"repeats play again", repetida, Msg::Jugar{Jugada::Arriba}, Msg::Jugar{Jugada::Arriba}},
      {"upper-case W", letra("W"), std::nullopt, std::nullopt},
      {"upper-case A", letra("A"), std::nullopt, std::nullopt},
      {"Shift with w", con_shift, std::nullopt, std::nullopt},
      {"only the first character counts", letra("wq"), Msg::Jugar{Jugada::Arriba}, Msg::Jugar{Jugada::Arriba}},
      {"a letter outside ASCII", letra("ñ"), std::nullopt, std::nullopt},
      {"unknown letter", letra("x"), std::nullopt, std::nullopt},
      {"F1 without text", nombrada(TeclaNombrada::F1), std::nullopt, std::nullopt},
      {"Enter with a text", nombrada(TeclaNombrada::Enter, "\r"), std::nullopt, std::nullopt},
      {"empty text", letra(""), std::nullopt, std::nullopt},
      {"named key read by its text", nombrada(TeclaNombrada::Other, "t"), Msg::Traje{}, Msg::Traje{}},
  };
  for (const auto& c : casos) {
    m().vista_iso = true;
    EXPECT_EQ(on_key(m(), c.evento), c.iso) << c.nombre;
    m().vista_iso = false;
    EXPECT_EQ(on_key(m(), c.evento), c.plano) << c.nombre;
  }
}

TEST_F(Teclas, ReleasesGiveNothing) {
  // Taken by value, since the elements of an initializer list are const and the loop has to mark
  // each event as released.
  for (KeyEvent e : {nombrada(TeclaNombrada::Escape), letra("q"), nombrada(TeclaNombrada::ArrowUp)}) {
    e.released = true;
    EXPECT_EQ(on_key(m(), e), std::nullopt);
  }
}

TEST_F(Teclas, TheFocusedSeedBoxKeepsItsKeys) {
  m().foco = true;
  EXPECT_EQ(on_key(m(), nombrada(TeclaNombrada::Escape)), Msg(Msg::Foco{false}));
  EXPECT_EQ(on_key(m(), nombrada(TeclaNombrada::Enter)), Msg(Msg::Generar{}));
  // Every other key goes to the box, as it came.
  KeyEvent con_ctrl = letra("v");
  // A modifier or a repeat must not keep a key from the box, and letters such as q and g lose
  // their game meaning while it has the focus.
  con_ctrl.modifiers.ctrl = true;
  KeyEvent repetida = nombrada(TeclaNombrada::Backspace);
  repetida.repeat = true;
  for (const KeyEvent& e : {letra("q"), letra("w"), letra("g"), nombrada(TeclaNombrada::ArrowUp),
                            nombrada(TeclaNombrada::Space, " "), con_ctrl, repetida}) {
    const auto msg = on_key(m(), e);
    // Fatal on failure, because the next line dereferences both the message and its Caja content.
    ASSERT_TRUE(msg && msg->es<Msg::Caja>());
    const auto* tecla = std::get_if<nivora_widget_text_input::event::Key>(&msg->como<Msg::Caja>()->evento);
    ASSERT_NE(tecla, nullptr);
    EXPECT_EQ(tecla->key, e);
  }
  KeyEvent suelta = nombrada(TeclaNombrada::Escape);
  suelta.released = true;
  EXPECT_EQ(on_key(m(), suelta), std::nullopt);
}

// Escape closes the pop-up on show, as a click on its backdrop does, before
// the seed box's focus is dropped and before the game quits; the handler then
// closes that pop-up and changes nothing else.
TEST_F(Teclas, EscapeClosesThePopUpOnShowFirst) {
  struct Caso {
    const char* nombre;
    bool niveles;
    bool menu;
    bool foco;
    Msg esperado;
  };
  // The rows fix the precedence: level list, then edit menu, then the box's focus, then quitting.
  // With all three flags set, the answer is CerrarNiveles.
  const Caso casos[] = {
      {"nothing open", false, false, false, Msg::Salir{}},
      {"nothing open, box focused", false, false, true, Msg::Foco{false}},
      {"level list", true, false, false, Msg::CerrarNiveles{}},
      {"level list, box focused", true, false, true, Msg::CerrarNiveles{}},
      {"edit menu", false, true, false, Msg::CerrarMenu{}},
      {"edit menu, box focused", false, true, true, Msg::CerrarMenu{}},
      {"both: the level list shows", true, true, false, Msg::CerrarNiveles{}},
      {"both, box focused", true, true, true, Msg::CerrarNiveles{}},
  };
  const KeyEvent escape = nombrada(TeclaNombrada::Escape);
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    // The model carries over from the previous case, which may have left the menu open, so all
    // three flags are assigned each time.
    m().niveles_abierto = c.niveles;
    m().menu_abierto = c.menu;
    m().ancla_niveles = {700, 300, 240};
    m().ancla_menu = {800, 280};
    m().foco = c.foco;
    for (const bool iso : {true, false}) {
      m().vista_iso = iso;
      EXPECT_EQ(on_key(m(), escape), c.esperado);
    }
    KeyEvent suelta = escape;
    suelta.released = true;
    EXPECT_EQ(on_key(m(), suelta), std::nullopt);

    auto capa = overlay(m(), 1080, 760);
    EXPECT_EQ(capa.has_value(), c.niveles || c.menu);
    // The two cases without a pop-up end here, so the Salir and Foco messages are not applied to
    // the model.
    if (!capa) continue;
    const nivora_widget_testing::Montaje encima(std::move(*capa), 1080, 760);
    // The point near the corner has to fall on the backdrop and not on the pop-up, whose anchors
    // are set well away from it.
    const auto fondo = encima.click(4, 4);
    ASSERT_TRUE(fondo);
    EXPECT_EQ(fondo->as<Msg>(), c.esperado) << "the backdrop closes with another message";

    bool salir = false;
    m() = update(std::move(m()), c.esperado, salir);
    EXPECT_FALSE(salir);
    // Holds for either message: CerrarNiveles closes the list, and CerrarMenu is expected only
    // when the list was already closed.
    EXPECT_FALSE(m().niveles_abierto);
    // With both open, the menu shows once the list has closed.
    EXPECT_EQ(m().menu_abierto, c.niveles && c.menu);
    EXPECT_EQ(m().foco, c.foco);
  }
}

TEST_F(Teclas, InputMethodEventsGoToTheFocusedBoxOnly) {
  using namespace nivora_entrada;
  const ImeEvent eventos[] = {ime::Enabled{}, ime::Preedit{"ni", std::pair<std::size_t, std::size_t>{2, 2}},
                              ime::Commit{"4"}, ime::Disabled{}};
  for (const auto& e : eventos) {
    // Both focus states are tried for each event, so the focus alone decides between nothing and a
    // Caja message wrapping the whole event.
    m().foco = false;
    EXPECT_EQ(on_ime(m(), e), std::nullopt);
    m().foco = true;
    EXPECT_EQ(on_ime(m(), e), Msg(Msg::Caja{nivora_widget_text_input::event::Ime{e}}));
  }
}

TEST_F(Teclas, FocusedKeysAndInputMethodGoToTheSeedBox) {
  namespace ev = nivora_widget_text_input::event;
  // A new model starts without the focus, so the commit is dropped until the flag is set on the
  // next line.
  EXPECT_EQ(on_ime(m(), nivora_entrada::ImeEvent{nivora_entrada::ime::Commit{"7"}}), std::nullopt);
  m().foco = true;
  KeyEvent repetida = letra("7");
  repetida.repeat = true;
  repetida.modifiers.alt = true;
  const auto msg = on_key(m(), repetida);
  ASSERT_TRUE(msg && msg->es<Msg::Caja>());
  const auto* tecla = std::get_if<ev::Key>(&msg->como<Msg::Caja>()->evento);
  ASSERT_TRUE(tecla);
  EXPECT_EQ(tecla->key, repetida);  // a copy, modifiers and repeat kept
  EXPECT_EQ(on_key(m(), nombrada(TeclaNombrada::ArrowLeft)),
            Msg(Msg::Caja{ev::Key{nombrada(TeclaNombrada::ArrowLeft)}}));
  const nivora_entrada::ImeEvent commit{nivora_entrada::ime::Commit{"42"}};
  EXPECT_EQ(on_ime(m(), commit), Msg(Msg::Caja{ev::Ime{commit}}));

  // Typed through the handler, the keys edit the box's text.
  poner_texto_de_caja(m(), "");
  // Each message is taken from the model before the model is moved into enviar, whose result
  // replaces it. The text goes from "" to "4" to "42", and the Backspace below brings it back to
  // "4".
  for (const char* c : {"4", "2"}) { const auto msg = *on_key(m(), letra(c)); m() = prueba::enviar(std::move(m()), msg); }
  EXPECT_EQ(texto_de_caja(m()), "42");
  const auto borrar = *on_key(m(), nombrada(TeclaNombrada::Backspace));
  m() = prueba::enviar(std::move(m()), borrar);
  EXPECT_EQ(texto_de_caja(m()), "4");
}

}  // namespace
}  // namespace tolvex_garuna_nivora
