// The view helpers: palette, alpha scaling, clipping to a row, effective
// indentation and the window of visible rows.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "nivora_widget_text_editor/state.hpp"
#include "nivora_widget_text_editor/view.hpp"

namespace {

using namespace nivora_widget_text_editor::view;
using nivora_widget_text_editor::geometria::MapaAjuste;
using nivora_widget_text_editor::state::EditorState;
using nivora_widget_text_editor_core::buffer::Buffer;
using nivora_widget_text_editor_core::highlight::TokenKind;

Color rgba8(int r, int g, int b, int a) {
  return Color{static_cast<float>(r) / 255.0F, static_cast<float>(g) / 255.0F, static_cast<float>(b) / 255.0F,
               static_cast<float>(a) / 255.0F};
}

TEST(EditorView, PaletteHoldsItsFourteenColoursInOrder) {
  static_assert(sizeof(EditorPalette) == 14 * sizeof(Color));
  const auto colours = std::bit_cast<std::array<Color, 14>>(EditorPalette{});
  const std::array<Color, 14> expected{
      rgba8(16, 20, 28, 255),    rgba8(22, 26, 36, 255),   rgba8(58, 78, 128, 255),  rgba8(18, 22, 30, 255),
      rgba8(214, 222, 232, 255), rgba8(140, 152, 170, 255), rgba8(214, 222, 232, 255), rgba8(110, 140, 220, 255),
      rgba8(54, 64, 86, 255),    rgba8(54, 64, 86, 255),   rgba8(220, 110, 110, 255), rgba8(229, 192, 123, 255),
      rgba8(97, 175, 239, 255),  rgba8(140, 152, 170, 255),
  };
  EXPECT_EQ(colours, expected);
}

TEST(EditorView, AlphaScaling) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    Color colour;
    float factor;
    Color expected;
  };
  const Case cases[] = {
      {Color{1, 1, 1, 1}, 0.5F, rgba8(255, 255, 255, 127)},
      {Color{1, 1, 1, 1}, 2.0F, rgba8(255, 255, 255, 255)},  // the factor is clamped
      {Color{1, 1, 1, 1}, -1.0F, rgba8(255, 255, 255, 0)},
      {Color{1, 1, 1, 1}, nan, rgba8(255, 255, 255, 0)},
      {Color{1, 1, 1, 1}, 0.0F, rgba8(255, 255, 255, 0)},
      // Components are rounded to 8 bits first, the alpha truncated after scaling.
      {Color{0.5F, 0.25F, 0.0F, 0.5F}, 1.0F, rgba8(128, 64, 0, 128)},
      {Color{0.5F, 0.25F, 0.0F, 0.5F}, 0.5F, rgba8(128, 64, 0, 64)},
      {Color{2.0F, -1.0F, nan, 1.0F}, 0.3F, rgba8(255, 0, 0, 76)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(with_alpha(c.colour, c.factor), c.expected) << c.factor;
  }
}

FilaVisual row(std::size_t inicio, std::optional<std::size_t> fin) { return FilaVisual{0, inicio, fin}; }

TEST(EditorView, SpansClippedToARow) {
  struct Case {
    std::vector<Span> in;
    FilaVisual fila;
    std::vector<Span> out;
  };
  const auto s = [](std::size_t a, std::size_t b) { return Span{a, b, TokenKind::Keyword}; };
  const Case cases[] = {
      {{s(2, 9)}, row(5, 8), {s(0, 3)}},
      {{s(0, 5)}, row(5, 8), {}},  // ends where the row starts
      {{s(8, 12)}, row(5, 8), {}},
      {{s(0, 3), s(3, 6), s(6, 12)}, row(5, 8), {s(0, 1), s(1, 3)}},
      {{s(8, 12), s(3, 20)}, row(10, std::nullopt), {s(0, 2), s(0, 10)}},  // the last row: no end
      {{s(4, 4)}, row(2, 8), {}},
  };
  for (const Case& c : cases) {
    const auto clipped = spans_de_fila(c.in, c.fila);
    EXPECT_FALSE(clipped.es_prestado());
    EXPECT_EQ(std::vector<Span>(clipped.items().begin(), clipped.items().end()), c.out) << c.fila.inicio;
  }
}

TEST(EditorView, AWholeLineRowHandsTheListBack) {
  const std::vector<Span> spans{{0, 3, TokenKind::Number}, {7, 2, TokenKind::Plain}};
  const auto clipped = spans_de_fila(spans, row(0, std::nullopt));
  EXPECT_TRUE(clipped.es_prestado());
  EXPECT_EQ(clipped.items().data(), spans.data()) << "not copied";
  EXPECT_EQ(clipped.items().size(), 2U) << "not filtered either";

  const std::vector<StyledSpan> styled{{.inicio = 0, .fin = 1}};
  EXPECT_EQ(styled_de_fila(styled, row(0, std::nullopt)).items().data(), styled.data());
  const std::vector<TextRun> runs{{0, 1, Color{}}};
  EXPECT_EQ(runs_de_fila(runs, "abc", row(0, std::nullopt)).items().data(), runs.data());
  // A first row that ends is not the whole line.
  EXPECT_FALSE(spans_de_fila(spans, row(0, 5)).es_prestado());
}

TEST(EditorView, StyledSpansKeepTheirStyle) {
  const StyledSpan bold{.inicio = 2,
                        .fin = 9,
                        .familia = "Liberation Mono",
                        .color = rgba8(1, 2, 3, 4),
                        .fondo = rgba8(5, 6, 7, 8),
                        .subrayado = std::nullopt,
                        .peso = 700,
                        .marcas = 1};
  const std::vector<StyledSpan> in{bold, StyledSpan{.inicio = 0, .fin = 5}};
  const auto clipped = styled_de_fila(in, row(5, 8));
  ASSERT_EQ(clipped.items().size(), 1U);
  StyledSpan expected = bold;
  expected.inicio = 0;
  expected.fin = 3;
  EXPECT_EQ(clipped.items()[0], expected);
}

TEST(EditorView, RunsClippedToARowsBytes) {
  // a ñ b ␠ c d: the ñ takes two bytes, so column 2 starts at byte 3.
  const std::string line = "añb cd\r\n";
  struct Case {
    std::vector<TextRun> in;
    FilaVisual fila;
    std::vector<TextRun> out;
  };
  const Color c{0.1F, 0.2F, 0.3F, 0.4F};
  const auto r = [&](std::size_t a, std::size_t b) { return TextRun{a, b, c}; };
  const Case cases[] = {
      {{r(0, 4), r(4, 20), r(0, 3)}, row(2, 5), {r(0, 1), r(1, 3)}},  // row bytes [3, 6)
      {{r(0, 100)}, row(5, std::nullopt), {r(0, 1)}},                  // the break belongs to no row
      {{r(7, 9)}, row(5, std::nullopt), {}},
      {{r(0, 2)}, row(1, 2), {r(0, 1)}},  // a run that ends inside the ñ is cut at the row's start
  };
  for (const Case& k : cases) {
    const auto clipped = runs_de_fila(k.in, line, k.fila);
    EXPECT_EQ(std::vector<TextRun>(clipped.items().begin(), clipped.items().end()), k.out) << k.fila.inicio;
  }
}

TEST(EditorView, EffectiveIndentation) {
  EditorState state;
  state.set_text("\t  x\n    y\n\n  \n \r\nz\n");
  struct Case {
    std::size_t line;
    std::size_t width;
  };
  const Case cases[] = {
      {0, 6},  // a tab to 4, two spaces
      {1, 4},
      {2, 4},  // blank: the line above
      {3, 4},  // only spaces: blank too
      {4, 4},  // a CR ends the line
      {5, 0},
      {6, 0},  // the empty last line takes the 0 of "z"
  };
  for (const Case& c : cases) EXPECT_EQ(sangria_efectiva(state, c.line), c.width) << c.line;

  state.set_text("\n  a");
  EXPECT_EQ(sangria_efectiva(state, 0), 0U) << "nothing above the first line";
}

TEST(EditorView, EffectiveIndentationLooksAtMost64LinesUp) {
  EditorState state;
  state.set_text("    a" + std::string(70, '\n'));
  EXPECT_EQ(sangria_efectiva(state, 64), 4U);
  EXPECT_EQ(sangria_efectiva(state, 65), 0U);
  EXPECT_EQ(sangria_efectiva(state, 1000), 0U) << "past the text";
}

// Lines: 0 "abcd efghi j" wrapped at 5 columns into rows [0, 5), [5, 10),
// [10, end); 1 "x"; 2 "  yy"; 3 ""; 4 "zz". Rows 0 to 6.
class Window : public ::testing::Test {
 protected:
  Buffer buffer = Buffer::from_str("abcd efghi j\nx\n  yy\n\nzz");
  std::shared_ptr<const MapaAjuste> mapa = std::make_shared<MapaAjuste>(
      MapaAjuste::construir(5, buffer.len_lines(), buffer.line_lens(), buffer).value());
  Disposicion layout = Disposicion(buffer.len_lines(), 10.0F).con_ajuste(mapa);
};

TEST_F(Window, PiecesOfAColumnRangeByRow) {
  struct Case {
    std::size_t primera;
    std::size_t cuantas;
    std::size_t linea;
    std::size_t desde;
    std::size_t hasta;
    std::vector<Tramo> out;
  };
  const Case cases[] = {
      // A selection of the whole wrapped line: three pieces, the last one marked.
      {0, 10, 0, 0, 12, {{0, 0, 5, false}, {1, 0, 5, false}, {2, 0, 2, true}}},
      {0, 10, 0, 3, 7, {{0, 3, 5, false}, {1, 0, 2, false}}},
      {0, 10, 0, 5, 10, {{1, 0, 5, false}}},  // a range that ends at a break stays on its row
      {0, 10, 0, 0, 99, {{0, 0, 5, false}, {1, 0, 5, false}, {2, 0, 89, true}}},
      {1, 1, 0, 0, 12, {{0, 0, 5, false}}},  // only the window's rows
      {2, 3, 2, 1, 3, {{2, 1, 3, true}}},
      {0, 10, 0, 4, 4, {}},
      {0, 10, 0, 7, 3, {}},
      {0, 10, 99, 0, 3, {}},  // past the last line
  };
  for (const Case& c : cases) {
    const Ventana ventana{layout, c.primera, c.cuantas};
    EXPECT_EQ(ventana.tramos(c.linea, c.desde, c.hasta), c.out)
        << c.primera << '+' << c.cuantas << ' ' << c.linea << ':' << c.desde << '-' << c.hasta;
  }
}

TEST_F(Window, PlacingPositions) {
  using Placed = std::optional<std::pair<std::size_t, std::size_t>>;
  struct Case {
    std::size_t primera;
    std::size_t cuantas;
    std::size_t linea;
    std::size_t columna;
    Placed out;
  };
  const Case cases[] = {
      {0, 10, 0, 7, Placed{{1, 2}}},  {0, 10, 0, 5, Placed{{1, 0}}},  // a break starts the next row
      {0, 10, 0, 12, Placed{{2, 2}}}, {2, 5, 4, 1, Placed{{4, 1}}},
      {2, 5, 0, 4, std::nullopt},     // above the window
      {0, 3, 1, 0, std::nullopt},     // below it
      {0, 10, 1, 40, Placed{{3, 40}}},  // the column is not clamped to the line
  };
  for (const Case& c : cases) {
    const Ventana ventana{layout, c.primera, c.cuantas};
    EXPECT_EQ(ventana.ubicar(c.linea, c.columna), c.out) << c.linea << ':' << c.columna;
  }
}

TEST_F(Window, RowsAndLinesOfTheWindow) {
  EXPECT_EQ((Ventana{layout, 1, 4}.rango_lineas()), (std::pair<std::size_t, std::size_t>{0, 2}));
  EXPECT_EQ((Ventana{layout, 1, 0}.rango_lineas()), (std::pair<std::size_t, std::size_t>{0, 0}));
  EXPECT_EQ((Ventana{layout, 5, 10}.rango_lineas()), (std::pair<std::size_t, std::size_t>{3, 4}))
      << "rows past the end are clamped";
  const Ventana ventana{layout, 1, 3};
  EXPECT_EQ(ventana.fila_de(0), (FilaVisual{0, 5, 10}));
  EXPECT_EQ(ventana.fila_de(1), (FilaVisual{0, 10, std::nullopt}));
  EXPECT_EQ(ventana.linea_de(2), 1U);
  const Ventana lejos{layout, std::numeric_limits<std::size_t>::max(), 2};
  EXPECT_EQ(lejos.linea_de(1), 4U) << "no overflow";
}

TEST_F(Window, HiddenLinesHaveNoPlace) {
  const Disposicion plegada = Disposicion(layout).con_pliegues({{2, 3}});  // header: line 1
  const Ventana ventana{plegada, 0, 10};
  EXPECT_EQ(ventana.ubicar(2, 0), std::nullopt);
  EXPECT_EQ(ventana.tramos(3, 0, 1), std::vector<Tramo>{});
  EXPECT_EQ(ventana.ubicar(4, 1), (std::optional<std::pair<std::size_t, std::size_t>>{{4, 1}}));
  EXPECT_EQ(ventana.linea_de(4), 4U);
}

}  // namespace
