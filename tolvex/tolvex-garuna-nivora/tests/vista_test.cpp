// The game's views as trees: the whole window at 1080 × 760 laid out for
// fixed model states and checked against rectangles computed by hand from
// the layout rules, the messages of every control, the texts and tones the
// views choose, the thumbnail and tab-glyph painters, the overlay, and bad
// input (huge histories, extreme seeds and dates, a long save error).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "nivora_widget_testing/nivora_widget_testing.hpp"
#include "plat/testing/testing.hpp"
#include "tolvex_garuna_nivora/ayuda_vista.hpp"
#include "tolvex_garuna_nivora/costado.hpp"
#include "tolvex_garuna_nivora/mundos_vista.hpp"
#include "tolvex_garuna_nivora/overlay.hpp"
#include "tolvex_garuna_nivora/textos_panel.hpp"
#include "tolvex_garuna_nivora/vista.hpp"
#include "apoyo.hpp"
#include "ventana.hpp"

namespace tolvex_garuna_nivora {
namespace {

// The comma expression runs the call while the program starts, before a test measures text, so the
// layout does not depend on the fonts installed on the machine; the `true` just gives the constant
// a value.
const bool SIN_FUENTES_DEL_SISTEMA = (plat::testing::use_no_system_fonts(), true);

using nivora_compositor::view::SemanticRole;
using nivora_layout::Rect;
using nivora_widget_testing::Montaje;
using prueba::enviar;
using prueba::VENTANA_ALTO;
using prueba::VENTANA_ANCHO;

// Each of the four numbers may differ by less than 0.01 px, which covers float rounding but not a
// layout that is off by a pixel. A NaN compares false and so matches nothing.
bool cerca(const Rect& a, const Rect& b) {
  constexpr float E = 0.01f;
  return std::fabs(a.x - b.x) < E && std::fabs(a.y - b.y) < E && std::fabs(a.w - b.w) < E && std::fabs(a.h - b.h) < E;
}

// Whether some node of the tree has exactly this rectangle.
bool hay(const Montaje& m, const Rect& r) {
  for (std::size_t i = 0; i < m.size(); ++i) {
    // A node whose `layout_id` is still the default key does not count, whatever rectangle it
    // gives.
    if (m.node(i).layout_id != nivora_compositor::render::montaje::LayoutKey{} && cerca(m.rect(i), r)) return true;
  }
  return false;
}

// Compares the whole text, not a part of it, and returns the indices of the nodes found, so
// callers can check both how many there are and how they look.
std::vector<std::size_t> con_texto(const Montaje& m, std::string_view texto) {
  return m.find([texto](const auto& n) { return n.text && n.text->text == texto; });
}

// A missing label is reported by name and gives an empty rectangle, so the test goes on and shows
// its other failures instead of reading an empty optional.
Rect de(const Montaje& m, std::string_view etiqueta) {
  const auto i = m.with_label(etiqueta);
  EXPECT_TRUE(i) << etiqueta;
  return i ? m.rect(*i) : Rect{};
}

// `nullopt` means that nothing under the point answers a click, which the board test expects for
// most cells.
std::optional<Msg> clic(const Montaje& m, float x, float y) {
  const auto msg = m.click(x, y);
  if (!msg) return std::nullopt;
  return msg->as<Msg>();
}

class Vista : public prueba::EnCarpeta {};

// ---- layout of the whole window -------------------------------------------

// Window 1080 × 760, footer 30, body padded 16 / 24 / 8 / 24 with gaps of 24:
// the board area takes 1032 − 26 − 340 − 48 = 618 px and 760 − 30 − 24 = 706.
TEST_F(Vista, RectangulosDeLaVentana) {
  const Modelo m = del_dia();
  const Montaje v(view(m), VENTANA_ANCHO, VENTANA_ALTO);
  struct Caso {
    const char* que;
    Rect r;
  };
  // The columns add up as 24 + 618 + 24 = 666, + 26 + 24 = 716, + 340 = 1056, the window less its
  // padding. The rail is centred: 16 + (706 − 126) / 2 = 306. Inside the panel the padding is 16
  // across and 12 down, which leaves 308 px, and blocks are 6 px apart: 28 + 22 + 6 = 56, 56 + 130
  // + 6 = 192, and so on down to 332.
  const std::vector<Caso> casos{
      {"raiz", {0, 0, 1080, 760}},
      {"cuerpo", {0, 0, 1080, 730}},
      {"area del tablero", {24, 16, 618, 706}},
      {"franja del riel", {666, 16, 26, 706}},
      {"riel (3 × 42 centrado)", {666, 306, 26, 126}},
      {"costado", {716, 16, 340, 706}},
      {"titulo la corrida", {732, 28, 308, 22}},
      {"datos (6 × 20 + 5 × 2)", {732, 56, 308, 130}},
      {"fila piso", {732, 56, 308, 20}},
      {"fila traje", {732, 166, 308, 20}},
      {"espacio", {732, 192, 308, 12}},
      {"titulo de la garuna", {732, 210, 308, 22}},
      {"caja de la garuna", {732, 238, 308, 30}},
      {"botones", {732, 274, 308, 26}},
      {"linea de la garuna", {732, 306, 308, 20}},
      {"fila de nivel", {732, 332, 308, 30}},
      {"dificultad", {732, 332, 52, 30}},
      {"caja del selector", {792, 332, 248, 30}},
      {"pie", {0, 730, 1080, 30}},
      {"teclas", {24, 730, 496, 30}},
      {"identidad", {536, 730, 520, 30}},
  };
  // Asks whether a node with that rectangle exists, not which one it is; `que` is there for the
  // failure message.
  for (const Caso& c : casos) EXPECT_TRUE(hay(v, c.r)) << c.que;

  // (308 − 2 × 8) / 3 = 97.33 px, not a whole number, hence the tolerance of 1 px on x and width
  // below. The height and y come out whole and are compared exactly.
  const float boton = (308.0f - 16.0f) / 3.0f;
  // The three share the row equally, to the pixel the layout rounds to.
  const char* botones[] = {"deshacer", "siguiente", "generar"};
  for (int i = 0; i < 3; ++i) {
    const Rect r = de(v, botones[i]);
    EXPECT_NEAR(r.x, 732 + i * (boton + 8), 1.0) << botones[i];
    EXPECT_NEAR(r.w, boton, 1.0) << botones[i];
    EXPECT_EQ(r.y, 274);
    EXPECT_EQ(r.h, 26);
  }
  for (std::size_t i = 0; i < DIENTES.size(); ++i)
    EXPECT_TRUE(cerca(de(v, DIENTES[i]), {666, 306 + 42.0f * i, 26, 42})) << DIENTES[i];
  // The trigger keeps its own 33 px: the fixed 30 px box does not squeeze it.
  EXPECT_TRUE(cerca(de(v, "llano"), {792, 332, 248, 33}));
  // The list hangs from the trigger's bottom-left corner, as wide as it.
  EXPECT_EQ(clic(v, 900, 348), Msg(Msg::Niveles{792, 365, 248}));
}

// The flat board (460 × 460) centred in the 618 × 706 area: its corner at
// (24 + 79, 16 + 123); cells of 56 every 62 px after the 88 px clue boxes.
TEST_F(Vista, RetículaDelTableroPlano) {
  Modelo m = enviar(del_dia(), Msg::Vista{});
  const Montaje v(view(m), VENTANA_ANCHO, VENTANA_ALTO);
  // 460 = 88 for the clues + 6 + 6 × 56 for the cells + 5 × 6 between them. The first cell
  // therefore starts 94 px after the corner: 103 + 94 = 197 and 139 + 94 = 233.
  EXPECT_TRUE(hay(v, {103, 139, 460, 460}));
  EXPECT_TRUE(hay(v, {103, 139, 88, 88}));
  for (int i = 0; i < 6; ++i) {
    EXPECT_TRUE(hay(v, {197.0f + 62 * i, 139, 56, 88})) << "pista de columna " << i;
    EXPECT_TRUE(hay(v, {103, 233.0f + 62 * i, 88, 56})) << "pista de fila " << i;
    for (int j = 0; j < 6; ++j) EXPECT_TRUE(hay(v, {197.0f + 62 * j, 233.0f + 62 * i, 56, 56})) << j << "," << i;
  }
  // The player stands in a corner: only its two neighbours play, the player's
  // own cell and every other cell do nothing.
  const auto jugador = m.motor().actual.jugador;
  // Counts the cells expected to play, so the loop cannot pass just because expected and actual
  // are empty everywhere.
  std::size_t con_jugada = 0;
  for (std::uint8_t y = 0; y < 6; ++y) {
    for (std::uint8_t x = 0; x < 6; ++x) {
      // The click falls in the middle of the cell, 28 of its 56 px in from each side.
      const auto msg = clic(v, 197 + 62 * x + 28, 233 + 62 * y + 28);
      // Looks at the coordinates alone. A neighbour with a block on it still sends its move, and
      // the rules are what refuse it.
      const auto esperado = jugada_de_celda(x, y, jugador.x, jugador.y);
      EXPECT_EQ(msg, esperado ? std::optional<Msg>(Msg::Jugar{*esperado}) : std::nullopt) << +x << "," << +y;
      con_jugada += esperado.has_value();
    }
  }
  // On a board of 0 to 5 the remainder by 5 is 0 just for 0 and 5, so both being 0 means a corner,
  // which has exactly two neighbours.
  ASSERT_TRUE(jugador.x % 5 == 0 && jugador.y % 5 == 0) << "the day's world starts in a corner";
  EXPECT_EQ(con_jugada, 2u);
  // The player's cell shows the diamond; an empty clue shows an empty text.
  EXPECT_EQ(con_texto(v, "◆").size(), 1u);
}

TEST_F(Vista, BannerYPieDeLaVentana) {
  Modelo m = del_dia();
  EXPECT_FALSE(aviso_de_ventana(m));
  {
    const Montaje v(view(m), VENTANA_ANCHO, VENTANA_ALTO);
    // Without a notice the banner takes no place in the tree, not even an empty one.
    EXPECT_EQ(v.children(0).size(), 2u);  // body and footer only
  }
  EXPECT_EQ(linea_de_identidad(m),
            "autor " + m.autor + " (identidad local del juego) · score del 20250101 sin jugadas todavia");
  m.identidad_local = false;
  // Once there is a save line, it replaces the text about the day's score having no moves yet.
  m.guardado = "partida.obj · 3 jugadas · 400 bytes";
  EXPECT_EQ(linea_de_identidad(m), "autor " + m.autor + " (identidad tembra) · partida.obj · 3 jugadas · 400 bytes");

  // A refused move shows an `Info` banner; the end of the match, further down, shows a `Warning`.
  m = prueba::rechazar(std::move(m));
  const auto info = aviso_de_ventana(m);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->tipo, nivora_widget_banner::BannerKind::Info);
  EXPECT_EQ(info->texto, "ahi no se puede: hay borde, un bloque, o dos enemigos en fila");
  {
    const Montaje v(view(m), VENTANA_ANCHO, VENTANA_ALTO);
    // The slot is 44 px, the 30 of the banner and 14 below it, and sits right on the footer: 730 −
    // 44 = 686. The board area shrinks from 706 to 662.
    EXPECT_TRUE(hay(v, {0, 686, 1080, 44}));   // the banner slot
    EXPECT_TRUE(hay(v, {24, 686, 1032, 30}));  // the banner in it
    EXPECT_TRUE(hay(v, {24, 16, 618, 662}));   // the board area gave up 44 px
  }
  m = prueba::terminar(std::move(m));
  const auto fin = aviso_de_ventana(m);
  ASSERT_TRUE(fin);
  EXPECT_EQ(fin->tipo, nivora_widget_banner::BannerKind::Warning);
  const auto& motor = m.motor();
  // The floor count is widened before the multiplication, so the product is made in 64 bits.
  EXPECT_EQ(fin->texto, "se acabaron los turnos · " + std::to_string(motor.ganados) + " pisos ganados · puntaje " +
                            std::to_string(std::uint64_t{motor.ganados} * 1000 + motor.bonus));

  EXPECT_EQ(ayuda_de_teclas(false),
            "flechas o wasd/hjkl mover · espacio esperar · r reiniciar (10 turnos) · t traje · i vista · esc salir");
}

// ---- the side rail and the first tab ----------------------------------------

TEST_F(Vista, RielYPestanas) {
  Modelo m = del_dia();
  // Builds the window again for the model it is given and reads the pressed state of each tab in
  // the order of `DIENTES`; a tab that gives no state counts as not pressed.
  const auto activos = [](const Modelo& modelo) {
    const Montaje v(view(modelo), VENTANA_ANCHO, VENTANA_ALTO);
    std::vector<bool> a;
    for (const auto d : DIENTES) a.push_back(v.node(*v.with_label(d)).semantics->pressed.value_or(false));
    return a;
  };
  EXPECT_EQ(activos(m), (std::vector<bool>{true, false, false}));
  m = enviar(std::move(m), prueba::clic(m, "como se juega"));
  EXPECT_EQ(m.diente, 1);
  EXPECT_EQ(activos(m), (std::vector<bool>{false, true, false}));
  // The same click a second time closes the panel, after which no tab is pressed, although the
  // model still holds a tab index.
  m = enviar(std::move(m), prueba::clic(m, "como se juega"));
  EXPECT_FALSE(m.costado_abierto);
  EXPECT_EQ(activos(m), (std::vector<bool>{false, false, false}));
  {
    // The panel is gone; the rail stays and the board area grows into it.
    const Montaje v(view(m), VENTANA_ANCHO, VENTANA_ALTO);
    // The area gains the panel and one gap: 618 + 340 + 24 = 982. The rail moves to 24 + 982 + 24
    // = 1030, against the right padding.
    EXPECT_TRUE(hay(v, {24, 16, 982, 706}));
    EXPECT_TRUE(hay(v, {1030, 16, 26, 706}));
  }
  m.costado_abierto = true;
  // Set directly in the model, since no tab sends this index.
  m.diente = 9;  // any other index shows the history
  const Montaje v(costado(m), 340, 706);
  EXPECT_EQ(con_texto(v, "los mundos que intentaste").size(), 1u);
  EXPECT_EQ(dientes_costado(1), std::nullopt);
}

TEST(Garuna, LecturaDeLaCaja) {
  using G = GarunaEscrita;
  // Far more digits than 64 bits can hold; the reader has to refuse them without letting the
  // number wrap round to something valid.
  const std::string digitos(10000, '7');
  struct Caso {
    std::string texto;
    GarunaEscrita esperado;
  };
  // Blank text is empty, not wrong. Spaces around the number are dropped, U+00A0 and U+3000 among
  // them, but the zero-width U+200B is not. One plus sign is accepted and a minus is not. Just
  // ASCII digits count, so full-width ones are refused. The last valid value is 2^64 − 1; one more
  // is invalid instead of becoming 0.
  const std::vector<Caso> casos{
      {"", {G::Vacia{}}},
      {" \t ", {G::Vacia{}}},
      {" 42 ", {std::uint64_t{42}}},
      {"\u00a042\u3000", {std::uint64_t{42}}},
      {"+7", {std::uint64_t{7}}},
      {"0", {std::uint64_t{0}}},
      {"18446744073709551615", {std::uint64_t{18446744073709551615u}}},
      {"18446744073709551616", {G::Invalida{}}},
      {"+", {G::Invalida{}}},
      {"-", {G::Invalida{}}},
      {"-1", {G::Invalida{}}},
      {"+-1", {G::Invalida{}}},
      {"++1", {G::Invalida{}}},
      {"0x10", {G::Invalida{}}},
      {"1 2", {G::Invalida{}}},
      {"\u200b1", {G::Invalida{}}},
      {"\uff11\uff12", {G::Invalida{}}},
      {digitos, {G::Invalida{}}},
  };
  // The message shows the first 40 characters at most, because one case is 10000 long.
  for (const Caso& c : casos) EXPECT_EQ(leer_garuna(c.texto), c.esperado) << c.texto.substr(0, 40);
}

TEST_F(Vista, DatosYLineaDeLaGaruna) {
  Modelo m = del_dia();
  const auto datos = datos_de_corrida(m);
  std::vector<std::string> etiquetas, valores;
  for (const auto& d : datos) {
    etiquetas.emplace_back(d.etiqueta);
    valores.push_back(d.valor);
  }
  EXPECT_EQ(etiquetas, (std::vector<std::string>{"piso", "nivel", "figura", "turnos", "puntaje", "traje"}));
  EXPECT_EQ(valores[0], "1");
  EXPECT_EQ(valores[1], "llano");
  // The number of blocks is the one the floor's clues ask for, so it is taken from the model and
  // not written out here.
  EXPECT_EQ(valores[2], std::to_string(m.motor().actual.pistas.celdas_pedidas()) + " bloques");
  EXPECT_EQ(valores[5], "kay");
  // The turns are set directly in the engine to stand on both sides of the limit: 16 left keeps
  // tone 9, 15 left turns to tone 12.
  m.sesion.motor.turnos = 16;
  EXPECT_EQ(datos_de_corrida(m)[3].tono, 9u);
  m.sesion.motor.turnos = 15;
  EXPECT_EQ(datos_de_corrida(m)[3].tono, 12u);
  EXPECT_EQ(datos_de_corrida(m)[3].valor, "15");

  EXPECT_EQ(linea_garuna(m).texto, "la garuna del dia 20250101");
  EXPECT_EQ(linea_garuna(m).tono, 10u);
  // Changes just the text in the box. The world being played stays the day's, yet the line speaks
  // of what is written.
  poner_texto_de_caja(m, "12a");
  EXPECT_EQ(linea_garuna(m).texto, "eso no es una garuna: numeros nada mas, y hasta 18446744073709551615");
  EXPECT_EQ(linea_garuna(m).tono, 12u);

  // The same date with a seed that is not its own: the line compares the world with the day's and
  // does not care how it was chosen.
  const Modelo prestada = Modelo::con_garuna(prueba::FECHA, prueba::identidad(), 12345);
  EXPECT_EQ(linea_garuna(prestada).texto, "garuna prestada — no es la del dia");
  EXPECT_EQ(linea_garuna(prestada).tono, 11u);
}

// The seed box has the keys exactly while `foco` says so: no node of the
// window carries a focus id, so neither Tab nor a reader's Focus action can
// move a focus of the runtime away from `foco`, and a reader never hears a
// focus the keys do not follow. A click on the box (a reader's Click action
// alike) gives it the keys.
TEST_F(Vista, LaCajaTieneElFocoSoloSegunElModelo) {
  Modelo m = del_dia();
  // Both states are tried, since a focus id that appeared just while the box has the keys would be
  // missed with `foco` off.
  for (bool foco : {false, true}) {
    m.foco = foco;
    const Montaje v(view(m), VENTANA_ANCHO, VENTANA_ALTO);
    const auto cajas = v.with_role(SemanticRole::TextInput);
    ASSERT_EQ(cajas.size(), 1u);
    EXPECT_TRUE(v.find([](const auto& n) { return n.rare->focus_id.has_value(); }).empty());
  }
  // Set back to off, so the `foco` seen at the end can come from nothing but the click.
  m.foco = false;
  const Montaje v(view(m), VENTANA_ANCHO, VENTANA_ALTO);
  const auto caja = v.rect(v.with_role(SemanticRole::TextInput)[0]);
  const auto msg = clic(v, caja.x + caja.w / 2, caja.y + caja.h / 2);
  ASSERT_TRUE(msg);
  EXPECT_TRUE(enviar(std::move(m), *msg).foco);
}

// The top three bits give 0 to 7 and are folded into five levels: 4 stays 4, 6 becomes 6 − 5 = 1,
// and the seed of all ones gives 7 − 5 = 2.
TEST(Nivel, DeLosBitsAltos) {
  EXPECT_EQ(indice_de_nivel(0), 0u);
  EXPECT_EQ(indice_de_nivel(std::uint64_t{4} << 61), 4u);
  EXPECT_EQ(indice_de_nivel(std::uint64_t{6} << 61), 1u);
  EXPECT_EQ(opciones_de_nivel()[indice_de_nivel(std::uint64_t{6} << 61)].label, "cuesta");
  EXPECT_EQ(opciones_de_nivel()[indice_de_nivel(~std::uint64_t{0})].label, "ladera");
}

TEST_F(Vista, FiguraDelPisoGanado) {
  Modelo m = del_dia();
  {
    const Montaje v(costado(m), 340, 706);
    // Looks for the prefix, so a title for any floor number would be found before one is won.
    EXPECT_TRUE(v.find([](const auto& n) { return n.text && n.text->text.starts_with("piso "); }).empty());
  }
  for (const auto j : prueba::jugadas_que_ganan(m.sesion.garuna, 0)) m = enviar(std::move(m), Msg::Jugar{j});
  ASSERT_TRUE(m.piso_ganado);
  const Montaje v(costado(m), 340, 706);
  EXPECT_EQ(con_texto(v, "piso 1 ganado — era esto").size(), 1u);
  // 36 cells of 14 px: the figure of the won floor in tone 15, the rest tone 2.
  const Traje& t = traje_de(0);
  std::size_t llenas = 0, vacias = 0;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const auto r = v.rect(i);
    // The figure's cells are recognised by their size alone, so another 14 × 14 node in the panel
    // would be counted too if it had one of the two tones.
    if (r.w != 14 || r.h != 14) continue;
    llenas += v.node(i).background == t.tema.tonos[15];
    vacias += v.node(i).background == t.tema.tonos[2];
  }
  std::size_t figura = 0;
  for (const bool c : m.piso_ganado->figura) figura += c;
  EXPECT_EQ(llenas, figura);
  // Together with the count of the figure this shows that each of the 6 × 6 cells has one of the
  // two tones and none is missing.
  EXPECT_EQ(llenas + vacias, 36u);
}

// ---- painters ---------------------------------------------------------------

TEST(Glifos, DeCadaPestana) {
  struct Caso {
    std::uint8_t diente;
    std::size_t trazos;
    std::size_t rellenos;
  };
  // Index 3 is past the last tab and must paint nothing.
  for (const Caso c : {Caso{0, 1, 3}, Caso{1, 2, 0}, Caso{2, 0, 6}, Caso{3, 0, 0}}) {
    plat::scene::Scene s;
    pintar_glifo_diente(s, c.diente, Color{1, 0, 0, 1}, 10, 20, 20, 20);
    const auto d = nivora_widget_testing::drawn(s);
    std::size_t trazos = 0;
    // `stroke` tells outlines from fills; what is left of the total is the fills.
    for (const auto& x : d) trazos += x.stroke;
    EXPECT_EQ(trazos, c.trazos) << +c.diente;
    EXPECT_EQ(d.size() - trazos, c.rellenos) << +c.diente;
  }
  // Tab 0's outline runs from (0.2, 0.2) to (0.8, 0.8) of the box.
  plat::scene::Scene s;
  pintar_glifo_diente(s, 0, Color{1, 0, 0, 1}, 10, 20, 20, 20);
  const auto d = nivora_widget_testing::drawn(s);
  // With the box at (10, 20) and 20 px wide and high, the left edge is 10 + 0.2 × 20 = 14 and the
  // bottom edge 20 + 0.8 × 20 = 36.
  EXPECT_NEAR(d[0].bounds.x0, 14, 1e-9);
  EXPECT_NEAR(d[0].bounds.y1, 36, 1e-9);
  plat::scene::Scene nada;
  // A coordinate that is not a number must leave the scene empty instead of putting NaN into its
  // paths.
  pintar_glifo_diente(nada, 0, Color{1, 0, 0, 1}, plat::testing::kNaN, 0, 20, 20);
  EXPECT_TRUE(nivora_widget_testing::drawn(nada).empty());
}

TEST(Miniatura, PintaLaCuadriculaYLasMarcas) {
  const auto colores = mundos::colores_miniatura(traje_de(1));
  mundos::Miniatura mini;
  // Bit i stands for cell i, counted along rows of six, so bit 7 is the second cell of the second
  // row and bit 35 the last cell of the board.
  mini.enemigos = (std::uint64_t{1} << 0) | (std::uint64_t{1} << 7);
  mini.figura = (std::uint64_t{1} << 7) | (std::uint64_t{1} << 35);
  mini.jugador = 7;  // on a figure cell and an enemy
  plat::scene::Scene s;
  // The shorter side decides: 30 px for six cells, 5 px each. The picture then covers x 10 to 40
  // and y 20 to 50, and the rest of the width stays empty.
  mundos::pintar_miniatura(s, mini, colores, 10, 20, 60, 30);  // not square: side 6 × 30 / 6
  const auto d = nivora_widget_testing::drawn(s);
  // The background, the tint of 36 cells, two enemies and one player. The checks below go by
  // position, so the order of painting matters: a cell's tint, its enemy, its player, then the
  // next cell.
  ASSERT_EQ(d.size(), 1u + 36u + 2u + 1u);
  EXPECT_EQ(d[0].bounds.x0, 10);
  EXPECT_EQ(d[0].bounds.x1, 40);
  EXPECT_EQ(d[0].bounds.y1, 50);
  EXPECT_EQ(*d[0].colour, colores.fondo);
  // Cell 0: empty tint, then the enemy shrunk by 0.22 f.
  EXPECT_EQ(*d[1].colour, colores.vacia.with_alpha(0.18f));
  EXPECT_EQ(*d[2].colour, colores.enemigo);
  // 10 is the origin, 0.5 the inset of the cell, and 1.1 = 0.22 × 5 the shrinking of the enemy.
  EXPECT_NEAR(d[2].bounds.x0, 10 + 0.5 + 1.1, 1e-6);
  // Cell 7: the figure tint, the enemy, then the player mark over both.
  const auto figura = std::find_if(d.begin(), d.end(), [&](const auto& x) {
    return x.colour && *x.colour == colores.figura.with_alpha(0.3f);
  });
  ASSERT_NE(figura, d.end());
  EXPECT_EQ(*(figura + 1)->colour, colores.enemigo);
  EXPECT_EQ(*(figura + 2)->colour, colores.jugador);
  // Cell 7 is in the second column, hence the 5 px more; the player's mark shrinks by 0.9 = 0.18 ×
  // 5, less than the enemy's.
  EXPECT_NEAR((figura + 2)->bounds.x0, 10 + 5 + 0.5 + 0.9, 1e-6);

  // NaN, infinity, a negative and a zero width, each with a good height: one bad side is enough to
  // paint nothing.
  for (const float malo : {plat::testing::kNaN, plat::testing::kInf, -5.0f, 0.0f}) {
    plat::scene::Scene vacia;
    mundos::pintar_miniatura(vacia, mini, colores, 0, 0, malo, 44);
    EXPECT_TRUE(nivora_widget_testing::drawn(vacia).empty()) << malo;
  }
}

// ---- history and help tabs ----------------------------------------------------

TEST(Mundos, Textos) {
  EXPECT_EQ(mundos::texto_pisos(0), "sin sacar");
  EXPECT_EQ(mundos::texto_pisos(1), "1 piso");
  EXPECT_EQ(mundos::texto_pisos(3), "3 pisos");
  // The day is the last two digits of the date and the month the two before them. They are cut out
  // without checking the calendar, so 99999999 gives 99/99 and 0 gives 00/00.
  EXPECT_EQ(mundos::texto_fecha(20250307, 1), "07/03 · 1 reintento");
  EXPECT_EQ(mundos::texto_fecha(20251231, 0), "31/12 · 0 reintentos");
  EXPECT_EQ(mundos::texto_fecha(0, 4294967295u), "00/00 · 4294967295 reintentos");
  EXPECT_EQ(mundos::texto_fecha(99999999, 2), "99/99 · 2 reintentos");
}

std::size_t filas_de_mundos(const Montaje& v) {
  // Rows are recognised by the message they send, not by their looks. `template` is needed because
  // the type of `n` is open inside a generic lambda.
  return v.find([](const auto& n) { return n.on_click && n.on_click->template as<Msg>().template es<Msg::ElegirMundo>(); })
      .size();
}

TEST_F(Vista, HistorialVacioGrandeYEnorme) {
  Modelo m = del_dia();
  m.diente = 2;
  {
    const Montaje v(costado(m), 340, 706);
    EXPECT_EQ(filas_de_mundos(v), 0u);
    EXPECT_EQ(con_texto(v,
                        "todavia ninguno. cada tablero que generes queda anotado aca, con su fecha, cuantas veces lo "
                        "reiniciaste y si lo sacaste.")
                  .size(),
              1u);
  }
  // Below, at and far above the limit of 200 rows that the list shows.
  for (const std::size_t n : {std::size_t{3}, std::size_t{200}, std::size_t{10000}}) {
    m.historial.intentos.clear();
    for (std::size_t i = 0; i < n; ++i) {
      mundos::Intento e;
      // Entry 1 is the world being played and the others count down from the largest seed, so the
      // seeds differ and the current world sits in a row that is drawn in all three sizes.
      e.garuna = i == 1 ? m.sesion.garuna : ~std::uint64_t{0} - i;
      e.ultima = i == 0 ? 0 : 99999999;
      e.ganados = static_cast<std::uint32_t>(i % 3);
      e.miniatura.jugador = static_cast<std::uint8_t>(i);  // beyond 35 for most: no player mark
      // All 64 bits are set, although the board has 36 cells; the surplus bits must do no harm.
      e.miniatura.enemigos = ~std::uint64_t{0};
      m.historial.intentos.push_back(e);
    }
    const Montaje v(view(m), VENTANA_ANCHO, VENTANA_ALTO);
    EXPECT_EQ(filas_de_mundos(v), std::min<std::size_t>(n, 200)) << n;
    // Rows keep their 52 px below the panel's end (clipped, not squeezed).
    EXPECT_TRUE(hay(v, {738 - 6, 28 + 22 + 6 + 40 + 6 + 58.0f * (std::min<std::size_t>(n, 200) - 1), 308, 52})) << n;
    // The world being played is marked.
    const auto actual = v.find([&](const auto& n) {
      return n.on_click && n.on_click->template as<Msg>() == Msg(Msg::ElegirMundo{m.sesion.garuna});
    });
    // One row and no more carries the current world, so the background checked next belongs to it.
    ASSERT_EQ(actual.size(), 1u);
    EXPECT_EQ(v.node(actual[0]).background, traje_de(0).tema.tonos[8]);
    // The first row starts at 28 + 22 + 6 + 40 + 6 = 102 and is 52 high, so 26 more is its middle.
    // It is entry 0, the one with the largest seed, which shows that the list keeps the order of
    // the vector.
    EXPECT_EQ(clic(v, 800, 28 + 22 + 6 + 40 + 6 + 26), Msg(Msg::ElegirMundo{~std::uint64_t{0}}));
  }
}

TEST_F(Vista, AyudaFlechasLeyendaYEjemplos) {
  Modelo m = del_dia();
  m.diente = 1;
  // A quarter turn, so that up on the screen is no longer up in the world and an arrow that
  // ignored the camera would send the wrong move.
  m.camara.orbitar(3.14159265 / 2, 0);
  const auto jugadas = [](const Modelo& modelo) {
    const Montaje v(costado(modelo), 340, 706);
    std::vector<std::optional<Msg>> r;
    for (const char* f : {"↑", "↓", "←", "→"}) {
      const auto rect = de(v, f);
      r.push_back(clic(v, rect.x + rect.w / 2, rect.y + rect.h / 2));
    }
    return r;
  };
  const auto con_camara = jugadas(m);
  // The order runs clockwise on the screen: right, down, left, up. The arrows are clicked as up,
  // down, left, right, hence the indices 3, 1, 2, 0.
  const auto orden = iso::orden_de_pantalla(m.camara);
  EXPECT_EQ(con_camara, (std::vector<std::optional<Msg>>{Msg::Jugar{orden[3]}, Msg::Jugar{orden[1]},
                                                          Msg::Jugar{orden[2]}, Msg::Jugar{orden[0]}}));
  m.vista_iso = false;  // the flat board: the default camera, up is up
  // The camera in the model is still turned; the flat board just does not use it.
  EXPECT_EQ(jugadas(m), (std::vector<std::optional<Msg>>{Msg::Jugar{Jugada::Arriba}, Msg::Jugar{Jugada::Abajo},
                                                         Msg::Jugar{Jugada::Izquierda}, Msg::Jugar{Jugada::Derecha}}));

  // The legend and its title change with the suit, while the three clue examples and the colours
  // of the two sample cells must be the same in each.
  for (std::uint8_t t = 0; t < 3; ++t) {
    m.traje = t;
    const Traje& traje = traje_de(t);
    const Montaje v(costado(m), 340, 706);
    for (const auto& linea : traje.leyenda) {
      const auto nodo = con_texto(v, linea);
      ASSERT_EQ(nodo.size(), 1u) << linea;
      // Whole: no line limit, so never an ellipsis.
      EXPECT_FALSE(v.node(nodo[0]).text->ellipsis) << linea;
      EXPECT_FALSE(v.node(nodo[0]).text->max_lines) << linea;
    }
    EXPECT_EQ(con_texto(v, traje.titulo).size(), 1u);
    for (const char* e : {"dos pegados", "dos sueltos, con hueco", "primero el 2, despues el 1"})
      EXPECT_EQ(con_texto(v, e).size(), 1u) << e;
    const auto cuadro = con_texto(v, "■");
    ASSERT_EQ(cuadro.size(), 1u);
    EXPECT_EQ(v.node(cuadro[0]).background, Color::from_rgba8(228, 220, 202));
    // The glyph has the colour of its background, so the cell looks like one solid square.
    EXPECT_EQ(v.node(cuadro[0]).text->colour, Color::from_rgba8(228, 220, 202));
    EXPECT_EQ(v.node(con_texto(v, "◆")[0]).background, Color::from_rgba8(158, 52, 44));
  }
}

TEST(TextosPanel, AlturasFijas) {
  // One word without a place to break, wider than the 308 px given. Neither text may grow in
  // height because of it: the paragraph stays at 40 px and the title at 22.
  const std::string largo(400, 'x');
  const Montaje p(parrafo_corto(largo + " " + largo, traje_de(0)), 308, 400);
  EXPECT_EQ(p.rect(0).h, 40);
  const Montaje t(titulo(largo, traje_de(0)), 308, 400);
  EXPECT_EQ(t.rect(0).h, 22);
}

// ---- overlay --------------------------------------------------------------------

TEST_F(Vista, OverlayListaYMenu) {
  Modelo m = del_dia();
  EXPECT_FALSE(overlay(m, VENTANA_ANCHO, VENTANA_ALTO));
  m = enviar(std::move(m), Msg::Niveles{100, 200, 180});  // the anchor recorded then, wherever the trigger is now
  m.menu_abierto = true;                                   // the level list wins
  {
    const Montaje o(std::move(*overlay(m, VENTANA_ANCHO, VENTANA_ALTO)), VENTANA_ANCHO, VENTANA_ALTO);
    // A click away from the list closes it, so the overlay has to answer over the whole window and
    // not just where the list is.
    EXPECT_EQ(clic(o, 1000, 700), Msg(Msg::CerrarNiveles{}));
    const auto filo = de(o, "filo");
    // The row may be set in from the anchor by the list's own border and padding, so x has some
    // room and y need just be below the anchor.
    EXPECT_NEAR(filo.x, 100, 8);
    EXPECT_GT(filo.y, 200);
    EXPECT_EQ(clic(o, filo.x + filo.w / 2, filo.y + filo.h / 2), Msg(Msg::ElegirNivel{3}));
    EXPECT_TRUE(o.with_label("llano"));
    EXPECT_FALSE(o.with_label("Seleccionar todo"));
  }
  // `menu_abierto` is still true from before, so closing the list is what lets the edit menu
  // appear.
  m = enviar(std::move(m), Msg::CerrarNiveles{});
  m.ancla_menu = {500, 300};
  const Montaje o(std::move(*overlay(m, VENTANA_ANCHO, VENTANA_ALTO)), VENTANA_ANCHO, VENTANA_ALTO);
  EXPECT_EQ(clic(o, 10, 10), Msg(Msg::CerrarMenu{}));
  const auto todo = de(o, "Seleccionar todo");
  const auto elegido = clic(o, todo.x + todo.w / 2, todo.y + todo.h / 2);
  ASSERT_TRUE(elegido);
  EXPECT_EQ(*elegido, Msg(Msg::MenuEdicion{nivora_widget_edit_menu::EditAction::SelectAll}));
  m = enviar(std::move(m), *elegido);
  EXPECT_FALSE(m.menu_abierto);
  // Choosing an entry closes the menu and also carries out the action: the selection is the whole
  // text of the box.
  EXPECT_EQ(m.caja_garuna.editor.selected_text(), texto_de_caja(m));
}

// ---- bad input ---------------------------------------------------------------

TEST_F(Vista, SemillasFechasYErroresExtremos) {
  // The smallest and the largest seed. The layout must not move, and the box must show all their
  // digits, 1 and 20 of them.
  for (const std::uint64_t g : {std::uint64_t{0}, ~std::uint64_t{0}}) {
    Modelo m = Modelo::con_garuna(prueba::FECHA, prueba::identidad(), g);
    const Montaje v(view(m), VENTANA_ANCHO, VENTANA_ALTO);
    EXPECT_TRUE(hay(v, {716, 16, 340, 706})) << g;
    EXPECT_TRUE(v.with_label(NIVELES[indice_de_nivel(g)])) << g;
    EXPECT_EQ(texto_de_caja(m), std::to_string(g));
  }
  // Neither is a day of the calendar; they are printed as plain numbers, 0 without padding.
  for (const std::uint32_t fecha : {0u, 99999999u}) {
    Modelo m = Modelo::nuevo(fecha, prueba::identidad(), "partida.obj");
    EXPECT_EQ(linea_garuna(m).texto, "la garuna del dia " + std::to_string(fecha));
    EXPECT_TRUE(linea_de_identidad(m).ends_with("score del " + std::to_string(fecha) + " sin jugadas todavia"));
    const Montaje v(view(m), VENTANA_ANCHO, VENTANA_ALTO);
    EXPECT_TRUE(hay(v, {24, 16, 618, 706})) << fecha;
  }
  Modelo m = del_dia();
  m.guardado = "no pude escribir " + std::string(2048, 'x') + ": Permission denied";
  const Montaje v(view(m), VENTANA_ANCHO, VENTANA_ALTO);
  // The footer keeps its size: the line is cut with an ellipsis.
  EXPECT_TRUE(hay(v, {536, 730, 520, 30}));
  // The node keeps the complete line, which is why it is found by its full text; the cut happens
  // when it is drawn.
  const auto linea = con_texto(v, linea_de_identidad(m));
  ASSERT_EQ(linea.size(), 1u);
  EXPECT_TRUE(v.node(linea[0]).text->ellipsis);
  EXPECT_EQ(v.node(linea[0]).text->max_lines, 1u);
}

// The first pair is the clicked cell and the second the player's. Rows count downwards, so a
// larger y is `Abajo`. The player's own cell and the diagonals give no move.
TEST(Celdas, JugadaHaciaLaVecina) {
  EXPECT_EQ(jugada_de_celda(2, 3, 3, 3), Jugada::Izquierda);
  EXPECT_EQ(jugada_de_celda(4, 3, 3, 3), Jugada::Derecha);
  EXPECT_EQ(jugada_de_celda(3, 4, 3, 3), Jugada::Abajo);
  EXPECT_EQ(jugada_de_celda(3, 2, 3, 3), Jugada::Arriba);
  EXPECT_EQ(jugada_de_celda(3, 3, 3, 3), std::nullopt);
  EXPECT_EQ(jugada_de_celda(4, 4, 3, 3), std::nullopt);
  // No neighbour beyond the board: 0 − 1 wraps to 255, never a cell.
  EXPECT_EQ(jugada_de_celda(255, 0, 0, 0), Jugada::Izquierda);
  // The far end of the row is no neighbour: the board does not wrap round from 0 to 5.
  EXPECT_EQ(jugada_de_celda(5, 0, 0, 0), std::nullopt);
}

}  // namespace
}  // namespace tolvex_garuna_nivora
