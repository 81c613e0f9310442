/*
 * Checks the text geometry, from wrap points and row maps up to scrolling, folding and pointer
 * selection in the editor state. The first tests call the geometry functions directly with small
 * tables of cases; the Wrapped fixture then shares one wrapped buffer and its map among the layout
 * tests. Later tests drive an EditorState, where preparar_ajuste has to run before a wrap map
 * exists. NaN, infinite and out-of-range input appears throughout, with a definite answer expected
 * for it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "nivora_widget_text_editor/geometria.hpp"
#include "nivora_widget_text_editor/state.hpp"
#include "nivora_widget_text_editor/viewport.hpp"

namespace {

using namespace nivora_widget_text_editor::geometria;
using nivora_widget_text_editor::state::EditorState;
using nivora_widget_text_editor::viewport::Desplazamiento;
using nivora_widget_text_editor::viewport::Viewport;
using nivora_widget_text_editor_core::buffer::Buffer;
using nivora_widget_text_editor_core::buffer::Position;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(Geometria, BreakPoints) {
  struct Case {
    std::string line;
    std::size_t width;
    std::vector<std::size_t> breaks;
  };
  // A break is the column where the next row starts. In the first case the space at column 4 ends
  // row one, \"efghi\" fills columns 5 to 9, and the space at 10 has to open the third row.
  const std::vector<Case> cases{
      {"abcd efghi j", 5, {5, 10}},  // the second word fills its row alone
      {"abcdefghij", 4, {4, 8}},     // hard breaks inside a word
      {"abcde", 5, {}},              // exactly the width: not cut
      {"abcde\r\n", 5, {}},          // the break does not count
      {" abcdefgh", 4, {1, 5}},      // a row that starts with white space
      {"ab\u00A0cdefg", 4, {3, 7}},  // U+00A0 is white space
      {"ñññññ", 2, {2, 4}},          // columns are characters
      {"abc", 0, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(cortes_de_linea(c.line, c.width), c.breaks) << c.line;
}

TEST(Geometria, WrapWidthInColumns) {
  struct Case {
    float width;
    float char_width;
    std::optional<std::size_t> columns;
  };
  // The results fit 20 units being taken off the width first: 740 leaves 720, which is 100 columns
  // of 7.2. At 60 the remaining 40 would hold five columns, yet 8 are expected, so narrow widths
  // have a floor.
  const std::vector<Case> cases{
      {60.0F, 7.2F, 8},   {20.0F, 7.2F, std::nullopt}, {19.0F, 7.2F, std::nullopt}, {740.0F, 7.2F, 100},
      {500.0F, 0.0F, std::nullopt}, {500.0F, 0.01F, std::nullopt}, {kNaN, 7.2F, std::nullopt},
      {500.0F, kNaN, std::nullopt}, {kInf, 7.2F, std::numeric_limits<std::size_t>::max()},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ancho_ajuste_cols(c.width, EditorMetrics{12.0F, 16.8F, c.char_width, 42.0F}), c.columns) << c.width;
}

TEST(Geometria, MonospaceMeasurer) {
  const Monoespaciada m(8.0F);
  EXPECT_EQ(m.ancho("añb"), 24.0F);
  // Columns past the end of the text still have a place, here 3 * 8 = 24. The reverse holds too:
  // 1000 / 8 gives column 125 on an empty text.
  EXPECT_EQ(m.x_de_columna("", 3), 24.0F);
  EXPECT_EQ(m.columna_en_x("", -1.0F), 0U);
  EXPECT_EQ(m.columna_en_x("", 3.99F), 0U);
  EXPECT_EQ(m.columna_en_x("", 4.0F), 1U);  // halves round up
  EXPECT_EQ(m.columna_en_x("", 1000.0F), 125U);
  EXPECT_EQ(m.columna_en_x("", kNaN), 0U);
  // With zero-width characters the answer is the largest size, which is why Viewport::pos_en adds
  // the row's start with saturation.
  EXPECT_EQ(Monoespaciada(0.0F).columna_en_x("", 5.0F), std::numeric_limits<std::size_t>::max());
}

TEST(Geometria, RowTextAndByteOfColumn) {
  // The ñ takes two bytes, so column 2 begins at byte 1 + 2 = 3. A column past the end gives the
  // byte length, 4.
  EXPECT_EQ(byte_de_columna("añb", 2), 3U);
  EXPECT_EQ(byte_de_columna("añb", 9), 4U);
  EXPECT_EQ(texto_de_fila("abcdef\n", {0, 0, std::nullopt}), "abcdef");
  EXPECT_EQ(texto_de_fila("abcdef\r\n", {0, 2, 4}), "cd");
  EXPECT_EQ(texto_de_fila("abcdef", {0, 4, std::nullopt}), "ef");
  EXPECT_EQ(texto_de_fila("ab", {0, 5, 9}), "");
}

// "abcd efghi j" / "xy" / "0123456789" at width 5.
struct Wrapped : testing::Test {
  Buffer buffer = Buffer::from_str("abcd efghi j\nxy\n0123456789");
  // construir returns an empty optional when no line wraps. Lines of 12 and 10 columns exceed the
  // width of 5, so dereferencing it is valid here.
  std::shared_ptr<const MapaAjuste> mapa =
      std::make_shared<const MapaAjuste>(*MapaAjuste::construir(5, 3, buffer.line_lens(), buffer));
};

TEST_F(Wrapped, TheMapListsRowStarts) {
  // Line i owns the rows from primera_fila[i] up to primera_fila[i + 1], so the list has one entry
  // more than there are lines and ends with the total, 6.
  EXPECT_EQ(mapa->primera_fila, (std::vector<std::uint32_t>{0, 3, 4, 6}));
  // One entry per row: the column of its line at which it starts. A 0 therefore marks the first
  // row of a line.
  EXPECT_EQ(mapa->inicio_fila, (std::vector<std::uint32_t>{0, 5, 10, 0, 0, 5}));
  EXPECT_FALSE(MapaAjuste::construir(20, 3, buffer.line_lens(), buffer).has_value()) << "everything fits";
  EXPECT_FALSE(MapaAjuste::construir(0, 3, buffer.line_lens(), buffer).has_value());
  EXPECT_FALSE(MapaAjuste::construir(5, 0, buffer.line_lens(), buffer).has_value());
}

TEST_F(Wrapped, RowsOfPositionsAndPositionsOfRows) {
  const Disposicion layout = Disposicion(3, 10.0F).con_ajuste(mapa);
  EXPECT_EQ(layout.filas(), 6U);
  EXPECT_EQ(layout.fila_de_pos(0, 4), 0U);
  EXPECT_EQ(layout.fila_de_pos(0, 5), 1U) << "a column at a break belongs to the row that starts there";
  EXPECT_EQ(layout.fila_de_pos(0, 99), 2U);
  EXPECT_EQ(layout.fila_de_pos(2, 7), 5U);
  EXPECT_EQ(layout.fila_de_pos(99, 0), 4U);
  EXPECT_EQ(layout.linea_de_fila(1), (FilaVisual{0, 5, 10}));
  EXPECT_EQ(layout.linea_de_fila(2), (FilaVisual{0, 10, std::nullopt}));
  EXPECT_EQ(layout.linea_de_fila(3), (FilaVisual{1, 0, std::nullopt}));
  EXPECT_EQ(layout.linea_de_fila(99), (FilaVisual{2, 5, std::nullopt}));
  // A map made for another line count is ignored.
  EXPECT_EQ(Disposicion(4, 10.0F).con_ajuste(mapa).ajuste, nullptr);
}

TEST_F(Wrapped, FoldsHideTheRowsOfTheirLines) {
  const Disposicion layout = Disposicion(3, 10.0F).con_ajuste(mapa).con_pliegues({{1, 1}});
  EXPECT_EQ(layout.filas(), 5U);
  EXPECT_EQ(layout.fila_de_pos(1, 1), 0U) << "a hidden line answers its header's row, at column 0";
  EXPECT_EQ(layout.fila_de_pos(2, 6), 4U);
  EXPECT_EQ(layout.linea_de_fila(3), (FilaVisual{2, 0, 5}));
}

TEST(Geometria, HiddenRangesAreValidatedAndMerged) {
  struct Case {
    std::vector<std::pair<std::size_t, std::size_t>> in;
    std::vector<std::pair<std::size_t, std::size_t>> out;
  };
  // Both ends of a range are inclusive, so {2, 3} and {4, 5} touch and become one. Input order
  // does not matter, as the unsorted case shows.
  const std::vector<Case> cases{
      {{{2, 3}, {4, 5}}, {{2, 5}}},
      {{{0, 3}}, {}},                   // a range at line 0 is dropped
      {{{4, 2}, {12, 14}}, {}},         // reversed, or past the last line
      {{{8, 99}}, {{8, 9}}},            // clamped to the last line
      {{{5, 6}, {2, 3}, {3, 4}}, {{2, 6}}},
      {{{2, 3}, {6, 7}}, {{2, 3}, {6, 7}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Disposicion(10, 10.0F).con_pliegues(c.in).pliegues, c.out);

  const Disposicion layout = Disposicion(10, 10.0F).con_pliegues({{2, 3}, {6, 7}});
  EXPECT_EQ(layout.filas(), 6U);
  EXPECT_EQ(layout.fila_de_linea(4), 2U);
  EXPECT_EQ(layout.linea_de_fila(2).linea, 4U) << "the row after a header shows the first line after the range";
  EXPECT_EQ(layout.linea_de_fila(4).linea, 8U);
  EXPECT_EQ(layout.fila_de_linea(7), 3U);
  EXPECT_TRUE(layout.esta_oculta(3));
  EXPECT_FALSE(layout.esta_oculta(4));
  EXPECT_EQ(layout.fila_en_y(25.0F), 2U);
  EXPECT_EQ(layout.fila_en_y(1e9F), 5U);
  EXPECT_EQ(layout.fila_en_y(kNaN), 0U);
  // Clamped to the row count and not to the last row: 6 rows of 10 give the bottom edge of the
  // content.
  EXPECT_EQ(layout.y_de(99), 60.0F);
}

TEST(Viewport, ScrollPositions) {
  const Disposicion layout(10, 20.0F);
  Viewport view;
  view.alto = 100.0F;
  // Ten rows of 20 make 200, less the 100 in view. The scroll by 500 below stops at that 100,
  // which is the top of row 5.
  EXPECT_EQ(view.max_y(layout), 100.0F);
  EXPECT_EQ(view.desplazar_y(layout, 500.0F), (Desplazamiento{5, 0.0F, 0.0F}));
  EXPECT_EQ(Desplazamiento::desde_y(30.0F, 3.0F, layout), (Desplazamiento{1, 10.0F, 3.0F}));
  EXPECT_EQ(Desplazamiento::desde_y(40.0F, 0.0F, layout), (Desplazamiento{2, 0.0F, 0.0F}));
  EXPECT_EQ(Desplazamiento::desde_y(kNaN, 0.0F, layout), (Desplazamiento{0, 0.0F, 0.0F}));
  EXPECT_EQ(view.desplazar_y(layout, kNaN).fila, 0U);

  view.desplazamiento = {2, 0.0F, 0.0F};
  // The view covers y 40 to 140 and row 3 covers 60 to 80, so nothing moves. Row 8 ends at 180, so
  // the view has to start at 80, the top of row 4.
  EXPECT_EQ(view.asegurar_fila_visible(layout, 3), view.desplazamiento) << "already visible";
  EXPECT_EQ(view.asegurar_fila_visible(layout, 0).fila, 0U);
  EXPECT_EQ(view.asegurar_fila_visible(layout, 8), (Desplazamiento{4, 0.0F, 0.0F}));

  EXPECT_EQ(view.filas_completas(layout), 5U);
  view.alto = 95.0F;
  // 95 / 20 holds four whole rows, plus the two spare ones.
  EXPECT_EQ(view.filas_a_materializar(layout), 6U);
  view.alto = 0.0F;
  EXPECT_EQ(view.filas_a_materializar(layout), 202U);
  EXPECT_EQ(view.filas_completas(layout), 200U);
  view.desplazamiento = {3, 5.0F, 0.0F};
  // The height is still 0 here, so 202 rows are asked for and the end is cut to the layout's 10.
  EXPECT_EQ(view.rango_visible(layout), (std::tuple<std::size_t, std::size_t, float>{3, 10, -5.0F}));
  // Zero lines count as one, at the default line height.
  EXPECT_EQ(Viewport::por_lineas(0, EditorMetrics{}).alto, 16.8F);
}

TEST(Viewport, PointsToPositions) {
  EditorState state;
  state.set_text("hello\nworld wide web");
  Viewport view;
  view.metricas = {12.0F, 20.0F, 10.0F, 42.0F};
  EXPECT_EQ(state.pos_en(view, 3.0F, 10.0F), (Position{0, 0})) << "left of the text";
  EXPECT_EQ(state.pos_en(view, 34.0F, 28.0F), (Position{1, 2}));
  EXPECT_EQ(state.pos_en(view, 900.0F, 28.0F), (Position{1, 89})) << "not clamped to the line";
  // Scrolling 20 units sideways at 10 per character moves the same point two columns on, from 2 to
  // 4.
  view.desplazamiento.x = 20.0F;
  EXPECT_EQ(state.pos_en(view, 34.0F, 28.0F), (Position{1, 4}));
  // Viewport::pos_en turns a NaN y into 0 and then skips the division by the row height, so a NaN
  // height does no harm either.
  view.metricas = {12.0F, kNaN, kNaN, 0.0F};
  EXPECT_EQ(state.pos_en(view, kNaN, kNaN), (Position{0, 0}));
}

TEST(EditorScrolling, LineBased) {
  EditorState state;
  std::string text;
  // Forty line breaks make 41 lines, the last one empty, so the furthest row is 40.
  for (int i = 0; i < 40; ++i) text += "line\n";
  state.set_text(text);
  state.desplazamiento.fila = 2;
  state.scroll_by(-5);
  EXPECT_EQ(state.desplazamiento.fila, 0U);
  state.scroll_by(1000);
  EXPECT_EQ(state.desplazamiento.fila, 40U);
  // The smallest 32-bit value has no positive counterpart, so a scroll that negated it in that
  // type would overflow.
  state.scroll_by(std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(state.desplazamiento.fila, 0U);
  state.set_caret_at(25, 0);
  state.ensure_caret_visible(10);
  // Ten rows ending at the caret's row 25 start at 16. Scrolling up instead puts the caret's row
  // first, as the last check shows.
  EXPECT_EQ(state.desplazamiento.fila, 16U);
  state.set_caret_at(3, 0);
  // With no visible rows there is nothing to fit the caret into, so the scroll stays where it was.
  state.ensure_caret_visible(0);
  EXPECT_EQ(state.desplazamiento.fila, 16U);
  state.ensure_caret_visible(10);
  EXPECT_EQ(state.desplazamiento.fila, 3U);
}

TEST(EditorWrap, MegabyteLinesWithWrapping) {
  EditorState state;
  std::string line(1'000'000, 'a');
  // One long line has a space every seven columns and the other has none, so both word wraps and
  // hard breaks run at this size.
  for (std::size_t i = 0; i < line.size(); i += 7) line[i] = ' ';
  state.set_text(line + "\n" + std::string(1'000'000, 'b'));
  state.set_ajuste(true);
  Viewport view;
  view.ancho = 740.0F;
  state.preparar_ajuste(view.ancho, EditorMetrics{});
  ASSERT_NE(state.mapa_ajuste, nullptr);
  EXPECT_EQ(state.mapa_ajuste->columnas, 100U);
  EXPECT_EQ(state.mapa_ajuste->primera_fila.back(), state.mapa_ajuste->inicio_fila.size());
  // The second line has no spaces, so it is cut into full rows: 1,000,000 / 100.
  EXPECT_EQ(state.mapa_ajuste->primera_fila[2] - state.mapa_ajuste->primera_fila[1], 10'000U);
  // Comparing the shared pointers, not the contents, shows that the second call built no new map.
  const auto before = state.mapa_ajuste;
  state.preparar_ajuste(view.ancho, EditorMetrics{});
  EXPECT_EQ(state.mapa_ajuste, before) << "rebuilt only when its key changes";
  state.set_caret_at(1, 999'999);
  EXPECT_TRUE(state.mover_renglones(-1, false));
  // One row up is 100 columns back in the same line. That row spans 999,800 to 999,899, so the
  // jump to its edge below lands on 999,800.
  EXPECT_EQ(state.cursor.caret, (Position{1, 999'899}));
  EXPECT_TRUE(state.borde_de_renglon(true, true));
  EXPECT_EQ(state.cursor.caret, (Position{1, 999'800}));
  state.set_ajuste(false);
  // Turning wrapping off drops the map and its key together, and moving by rows then reports that
  // it did nothing.
  EXPECT_EQ(state.mapa_ajuste, nullptr);
  EXPECT_FALSE(state.clave_ajuste.has_value());
  EXPECT_FALSE(state.mover_renglones(1, false));
}

// The map kept across edits (only the lines an edit touched measured again)
// equals a map built afresh from the text, edit after edit: typing, line
// breaks of every kind, deletions across lines, pastes, undo and redo, at
// several carets.
TEST(EditorWrap, MapFollowsEditsAsAFreshBuildWould) {
  using nivora_entrada::KeyEvent;
  using nivora_entrada::TeclaNombrada;
  EditorState state;
  std::string text;
  for (int i = 0; i < 40; ++i) text += i % 3 == 0 ? "short\n" : "a line long enough to wrap twice at the width\n";
  state.set_text(text);
  state.set_ajuste(true);
  const EditorMetrics m{};
  // The 20 added here is the part of the width that holds no text, so exactly 16 columns remain,
  // the width given to construir below.
  const float ancho = 20.0F + 16 * m.char_width;  // 16 columns
  state.preparar_ajuste(ancho, m);
  ASSERT_TRUE(state.ajuste_activo());
  // The fixed seed repeats the same edits on every run, so a traced step number leads back to the
  // same failure.
  std::mt19937 rng(55);
  const std::vector<KeyEvent> keys{
      {.key = TeclaNombrada::Enter},
      {.key = TeclaNombrada::Backspace},
      {.key = TeclaNombrada::Delete},
      {.key = nivora_entrada::Tecla::caracter_de("w"), .text = "w word "},
      {.key = nivora_entrada::Tecla::caracter_de("z"), .modifiers = {.ctrl = true}},
      {.key = nivora_entrada::Tecla::caracter_de("y"), .modifiers = {.ctrl = true}},
  };
  for (int step = 0; step < 400; ++step) {
    SCOPED_TRACE(step);
    const std::size_t line = rng() % state.line_count();
    // Columns reach 49, often past the end of a line, and the same goes for the extra cursors.
    state.set_caret_at(line, rng() % 50);
    if (rng() % 5 == 0) state.add_cursor_at(rng() % state.line_count(), rng() % 50);
    if (rng() % 6 == 0) state.extra_cursors.clear();
    switch (rng() % 4) {
      case 0: state.extend_selection_to(line + rng() % 3, rng() % 50); break;
      case 1: state.replace_primary_selection(rng() % 2 == 0 ? "pasted\r\nacross a line\rand\v more words" : ""); break;
      // Values 2 and 3 both land here, so about half of the steps press a key with no selection
      // made first.
      default: break;
    }
    state.apply_key(keys[rng() % keys.size()]);
    // The map is brought up to date only by this call, so it has to come between the edit and the
    // comparison.
    state.preparar_ajuste(ancho, m);
    const auto fresh = MapaAjuste::construir(16, state.line_count(), state.buffer.line_lens(), state.buffer);
    // Once edits leave no line longer than 16 columns, both sides must have no map, and there is
    // nothing further to compare.
    ASSERT_EQ(state.mapa_ajuste != nullptr, fresh.has_value());
    if (!fresh) continue;
    EXPECT_EQ(state.mapa_ajuste->lineas, fresh->lineas);
    // These two stop the test at the first difference, since the map is carried from step to step
    // and later steps would repeat the error.
    ASSERT_EQ(state.mapa_ajuste->primera_fila, fresh->primera_fila);
    ASSERT_EQ(state.mapa_ajuste->inicio_fila, fresh->inicio_fila);
  }
}

TEST(EditorWrap, OnWithoutAMapMovesByLines) {
  EditorState state;
  state.set_text("a long line\nb");
  EXPECT_TRUE(state.alternar_ajuste());
  // The setting is on, but preparar_ajuste has not run, so there is no map to move by. Down
  // therefore goes to the next line, and column 5 is cut to 1, the length of \"b\".
  EXPECT_FALSE(state.ajuste_activo());
  state.set_caret_at(0, 5);
  EXPECT_EQ(state.apply_key({.key = nivora_entrada::TeclaNombrada::ArrowDown}),
            nivora_widget_text_editor::state::DispatchResult::Handled);
  EXPECT_EQ(state.cursor.caret, (Position{1, 1}));
  EXPECT_FALSE(state.alternar_ajuste());
}

TEST(EditorFolds, Commands) {
  EditorState state;
  state.set_text("a\n  b\n  c\n    d\ne\n  f\n  g");
  EXPECT_FALSE(state.alternar_pliegue(4 + 2)) << "neither a closed header nor a fold start";
  EXPECT_TRUE(state.hay_plegable_en(0));
  EXPECT_EQ(state.plegable_en_linea(2), (nivora_widget_text_editor_core::plegado::Pliegue{2, 3}));
  state.set_caret_at(5, 1);
  EXPECT_TRUE(state.alternar_pliegue(4));
  EXPECT_EQ(state.cursor.caret, (Position{4, 0})) << "rescued onto the header";
  EXPECT_TRUE(state.esta_plegado(4));
  state.plegar_todo();
  EXPECT_EQ(state.plegados, (std::vector<std::size_t>{0, 4}));
  // The ranges leave out the headers, which stay visible.
  EXPECT_EQ(state.tramos_plegados(), (std::vector<std::pair<std::size_t, std::size_t>>{{1, 3}, {5, 6}}));
  state.revelar(3);
  EXPECT_EQ(state.plegados, std::vector<std::size_t>{4});
  EXPECT_EQ(state.lineas_pegajosas(3, 1), std::vector<std::size_t>{2});
  EXPECT_EQ(state.lineas_pegajosas(3, 5), (std::vector<std::size_t>{0, 2}));
  EXPECT_TRUE(state.lineas_pegajosas(3, 0).empty());
  state.set_caret_at(6, 0);
  state.revelar_caret();
  EXPECT_TRUE(state.plegados.empty());
}

TEST(EditorPointer, DragSelectsFromThePressPoint) {
  EditorState state;
  state.set_text("0123456789\nabcdefghij\nklm");
  const EditorMetrics m{12.0F, 20.0F, 10.0F, 42.0F};
  // The press point is passed unchanged in every call, and the last two arguments are the movement
  // since the call before. No movement leaves anchor and caret together.
  state.pointer_drag(m, 35.0F, 30.0F, 0.0F, 0.0F);
  EXPECT_EQ(state.cursor.anchor, (Position{1, 3}));
  EXPECT_EQ(state.cursor.caret, (Position{1, 3}));
  state.pointer_drag(m, 35.0F, 30.0F, 20.0F, 0.0F);
  state.pointer_drag(m, 35.0F, 30.0F, 0.0F, 20.0F);
  EXPECT_EQ(state.cursor.anchor, (Position{1, 3}));
  EXPECT_EQ(state.cursor.caret, (Position{2, 3})) << "moved by the accumulated movement, clamped";
  state.register_click_at(0, 0, {});
  EXPECT_FALSE(state.drag.active);

  Viewport view;
  view.metricas = m;
  state.arrastrar_a(view, 60.0F, 27.0F);
  EXPECT_EQ(state.cursor.anchor, (Position{0, 0}));
  EXPECT_EQ(state.cursor.caret, (Position{1, 5}));
}

}  // namespace
