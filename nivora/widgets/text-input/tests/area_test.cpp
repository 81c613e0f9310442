// The multi-line area: visual rows, positions under points, and caret moves
// by visual row, measured for real with the monospace face (every character
// one advance wide, so the widths below are multiples of it).
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "nivora_text/typesetter.hpp"
#include "nivora_widget_text_input/nivora_widget_text_input.hpp"
#include "plat/testing/testing.hpp"

namespace {

const bool kNoSystemFonts = (plat::testing::use_no_system_fonts(), true);

using namespace nivora_widget_text_input;
using namespace nivora_widget_text_input::area;
using nivora_entrada::KeyEvent;
using nivora_entrada::Modifiers;
using nivora_entrada::Tecla;
using nivora_entrada::TeclaNombrada;
using nivora_widget_text_editor_core::clipboard::MemClipboard;
using plat::testing::kNaN;

const Metricas kMono = Metricas::mono(10.0F);  // line height 14, paddings 8, 6 and 5

float advance() { return medir_crudo("0", kMono); }

// A multi-line state whose wrap width holds `columns` characters (and a half).
TextInputState area_of(const std::string& text, float columns) {
  TextInputState state = TextInputState::multiline();
  state.set_metricas(kMono);
  state.set_text(text);
  fijar_ancho_caja(state, columns > 0 ? kMono.pad_left + kMono.pad_right + columns * advance() : 0.0F);
  return state;
}

// The x of the boundary before column c of a row, and the y of row r's middle.
float x_at(float c) { return kMono.pad_left + c * advance(); }
float y_of(std::size_t row) { return kMono.pad_top + (static_cast<float>(row) + 0.5F) * kMono.line_height; }

KeyEvent key(TeclaNombrada k, Modifiers modifiers = {}) { return KeyEvent{.key = k, .modifiers = modifiers}; }

TEST(Area, MonospaceAdvance) {
  // The tables below need a face whose characters share one advance.
  EXPECT_GT(advance(), 1.0F);
  EXPECT_FLOAT_EQ(medir_crudo("abcdefghij", kMono), 10.0F * advance());
  EXPECT_FLOAT_EQ(medir_crudo("ñññ", kMono), 3.0F * advance());
}

TEST(Area, VisualLayout) {
  struct Case {
    const char* name;
    std::string text;
    float columns;  // wrap width in character advances; 0: no width
    std::vector<VisualRow> rows;
  };
  const Case cases[] = {
      {"empty text", "", 5.5F, {{0, 0, 0}}},
      {"empty lines", "a\n\nb\n", 5.5F, {{0, 0, 1}, {1, 0, 0}, {2, 0, 1}, {3, 0, 0}}},
      {"fits", "abcde", 5.5F, {{0, 0, 5}}},
      {"two words: the space ends the first row", "abc def", 5.5F, {{0, 0, 4}, {0, 4, 7}}},
      {"a word longer than the width is cut inside", "abcdefghijkl", 5.5F, {{0, 0, 5}, {0, 5, 10}, {0, 10, 12}}},
      {"cut inside a long word after a short one", "aaaa bbbbbbbbbbbb cc", 5.5F,
       {{0, 0, 5}, {0, 5, 10}, {0, 10, 15}, {0, 15, 20}}},
      {"trailing spaces take no width", "abcde     fgh", 5.5F, {{0, 0, 10}, {0, 10, 13}}},
      {"columns are characters", "ñññññññ", 5.5F, {{0, 0, 5}, {0, 5, 7}}},
      {"each line on its own", "abc def\nxy", 5.5F, {{0, 0, 4}, {0, 4, 7}, {1, 0, 2}}},
      {"a 0 px box does not wrap", "abc def ghi jkl\nmnñ", 0.0F, {{0, 0, 15}, {1, 0, 3}}},
      // A lone space measures 0 px, so it fits where no letter does.
      {"one character a row when none fits", "ab c", 0.4F, {{0, 0, 1}, {0, 1, 2}, {0, 2, 3}, {0, 3, 4}}},
  };
  for (const Case& c : cases) {
    const TextInputState state = area_of(c.text, c.columns);
    EXPECT_EQ(visual_layout(c.text, ancho_ajuste(state), kMono), c.rows) << c.name;
  }
}

// Widths of a fixed advance per character, trailing spaces free (as the
// typesetter measures them), counting the measurements.
struct Counting {
  std::size_t count = 0;
  float advance = 7.0F;
  float operator()(std::string_view piece) {
    ++count;
    while (!piece.empty() && piece.back() == ' ') piece.remove_suffix(1);
    return advance * static_cast<float>(piece.size());
  }
};

// On a 10,000-character line: the rows cover the line in order, each row
// fits (or holds one character), a row that was moved back to a space ends
// with it, and the measurements stay within rows × (2·log₂ n + 2).
TEST(Area, LongLineRowsAndMeasurementBound) {
  std::string line;
  for (std::size_t i = 0; line.size() < 10'000; ++i) line += std::string(1 + (i * 7) % 23, 'a' + i % 26) + ' ';
  line.resize(10'000);
  for (const float width : {1.5F, 6.0F, 20.0F, 150.0F, 700.0F, 69'999.0F}) {
    Counting counting;
    const auto rows = visual_layout_con(line, width, std::ref(counting));
    ASSERT_FALSE(rows.empty());
    std::size_t at = 0;
    for (const VisualRow& row : rows) {
      ASSERT_EQ(row.start, at) << width;
      ASSERT_GT(row.end, row.start) << width;
      const std::string_view piece = std::string_view(line).substr(row.start, row.end - row.start);
      Counting check;
      EXPECT_TRUE(row.end - row.start == 1 || check(piece) <= width) << width << " row at " << row.start;
      at = row.end;
    }
    EXPECT_EQ(at, line.size()) << width;
    const double bound = static_cast<double>(rows.size()) * (2.0 * std::log2(10'000.0) + 2.0);
    EXPECT_LE(static_cast<double>(counting.count), bound) << width << ": " << rows.size() << " rows";
  }
}

TEST(Area, WrapWidthOfTheBox) {
  struct Case {
    float box;
    float width;
  };
  const Case cases[] = {{0.0F, 0.0F}, {1.0F, 0.0F}, {10.0F, 0.0F}, {114.0F, 100.0F}, {kNaN, 0.0F}, {-40.0F, 0.0F}};
  for (const Case& c : cases) {
    TextInputState state = TextInputState::multiline();
    fijar_ancho_caja(state, c.box);
    EXPECT_EQ(ancho_ajuste(state), c.width) << c.box;
  }
  TextInputState state = TextInputState::multiline();
  fijar_ancho_caja(state, kNaN);
  EXPECT_EQ(*state.box_width, 0.0F);
  fijar_ancho_caja(state, 50.0F);
  EXPECT_EQ(*state.box_width, 50.0F);
}

TEST(Area, CaretRows) {
  const std::vector<VisualRow> rows{{0, 0, 4}, {0, 4, 7}, {1, 0, 0}, {2, 0, 3}};
  struct Case {
    std::size_t line;
    std::size_t column;
    std::size_t row;
  };
  const Case cases[] = {
      {0, 0, 0}, {0, 3, 0}, {0, 4, 1},  // a caret at a wrap point is on the next row
      {0, 7, 1},                        // the end of a line: its last row
      {1, 0, 2}, {2, 3, 3}, {0, 9, 0},  // past a line's end: row 0
      {7, 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(caret_vrow(rows, c.line, c.column), c.row) << c.line << ':' << c.column;
}

TEST(Area, PositionUnderAPoint) {
  // Rows: 0 "abc " (0, 0..4), 1 "def" (0, 4..7), 2 "xy" (1, 0..2).
  struct Case {
    float x;
    float y;
    float scroll;
    Position at;
  };
  const Case cases[] = {
      {x_at(0.2F), y_of(0), 0, {0, 0}},
      {x_at(1.6F), y_of(1), 0, {0, 6}},   // nearest boundary of the second row
      {x_at(1.4F), y_of(1), 0, {0, 5}},
      {x_at(40), y_of(0), 0, {0, 4}},     // past the first row: its end, the wrap point
      {x_at(40), y_of(2), 0, {1, 2}},
      {0.0F, y_of(1), 0, {0, 4}},         // left of the text: the row's start
      {x_at(1), 5000.0F, 0, {1, 1}},      // below the rows: the last
      {x_at(1), -50.0F, 0, {0, 1}},       // above: the first
      {x_at(1), y_of(0), kMono.line_height, {0, 5}},  // scrolled by a row
      {x_at(1), kNaN, 0, {0, 1}},
  };
  for (const Case& c : cases) {
    TextInputState state = area_of("abc def\nxy", 5.5F);
    *state.scroll_y = c.scroll;
    EXPECT_EQ(line_col_at(state, c.x, c.y), c.at) << c.x << ", " << c.y;
  }
}

// Moves are given as a list of steps from a start; each row of the table
// lists the positions after every step.
struct Step {
  enum Kind { Up, Down, Home, End } kind;
  bool extend = false;
};

void run_moves(TextInputState& state, const std::vector<Step>& steps, const std::vector<Position>& expected,
               const char* name) {
  ASSERT_EQ(steps.size(), expected.size()) << name;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    switch (steps[i].kind) {
      case Step::Up: EXPECT_TRUE(move_vertical_visual(state, -1, steps[i].extend)); break;
      case Step::Down: EXPECT_TRUE(move_vertical_visual(state, +1, steps[i].extend)); break;
      case Step::Home: EXPECT_TRUE(move_horizontal_visual(state, false, steps[i].extend)); break;
      case Step::End: EXPECT_TRUE(move_horizontal_visual(state, true, steps[i].extend)); break;
    }
    EXPECT_EQ(state.editor.cursor.caret, expected[i]) << name << ", step " << i;
  }
}

TEST(Area, VisualMoves) {
  struct Case {
    const char* name;
    std::string text;
    float columns;
    Position start;
    std::vector<Step> steps;
    std::vector<Position> after;
  };
  const Case cases[] = {
      {"down and up keep the first goal through shorter rows", "abcdefg\nab\nabcdefg\nabcd", 0, {0, 6},
       {{Step::Down}, {Step::Down}, {Step::Down}, {Step::Up}},
       {{1, 2}, {2, 6}, {3, 4}, {2, 6}}},
      {"through wrapped rows", "abcdefghijkl\nxy", 5.5F, {0, 3},
       {{Step::Down}, {Step::Down}, {Step::Down}, {Step::Up}, {Step::Up}},
       {{0, 8}, {0, 12}, {1, 2}, {0, 12}, {0, 8}}},
      {"up from the first row goes to the start", "abc def", 5.5F, {0, 2}, {{Step::Up}}, {{0, 0}}},
      {"down from the last row goes to the end", "abc def\nxy", 5.5F, {1, 1}, {{Step::Down}}, {{1, 2}}},
      {"the goal is forgotten past the ends", "abcdefg\nab", 0, {1, 1},
       {{Step::Down}, {Step::Up}}, {{1, 2}, {0, 2}}},
      {"end stops before the space of a wrapped row", "abc def", 5.5F, {0, 1}, {{Step::End}}, {{0, 3}}},
      {"end of the line's last row: the line end", "abc def", 5.5F, {0, 5}, {{Step::End}, {Step::Home}},
       {{0, 7}, {0, 4}}},
      {"end of a hard-wrapped row: the wrap point", "abcdefghijkl", 5.5F, {0, 1}, {{Step::End}}, {{0, 5}}},
      {"home of a continuation row", "abcdefghijkl", 5.5F, {0, 7}, {{Step::Home}}, {{0, 5}}},
      {"home and end without wrapping", "abc def", 0, {0, 3}, {{Step::End}, {Step::Home}}, {{0, 7}, {0, 0}}},
      {"moves through empty lines", "abc\n\nabc", 0, {0, 2}, {{Step::Down}, {Step::Down}}, {{1, 0}, {2, 2}}},
  };
  for (const Case& c : cases) {
    TextInputState state = area_of(c.text, c.columns);
    state.editor.set_caret_at(c.start.line, c.start.column);
    run_moves(state, c.steps, c.after, c.name);
  }
}

TEST(Area, ExtendingMovesKeepTheAnchor) {
  TextInputState state = area_of("abcdefghijkl\nxy", 5.5F);
  state.editor.set_caret_at(0, 2);
  run_moves(state, {{Step::Down, true}, {Step::End, true}}, {{0, 7}, {0, 10}}, "extend");
  EXPECT_EQ(state.editor.selected_text(), "cdefghij");
  run_moves(state, {{Step::Up}}, {{0, 5}}, "a plain move drops the selection");
  EXPECT_FALSE(state.editor.has_selection());
}

TEST(Area, RowQueries) {
  TextInputState state = area_of("abc def\nxy", 5.5F);
  EXPECT_EQ(renglones_visuales(state), 3U);
  EXPECT_EQ(renglones_visuales_de(state, "x"), 1U);
  EXPECT_EQ(renglones_visuales_de(state, "abcdefghijkl"), 3U);
  EXPECT_EQ(avance_en_renglon(state), 5U) << "the width over the advance of 0";
  EXPECT_FLOAT_EQ(ancho_caracter(state), advance());
  state.editor.set_caret_at(0, 4);
  EXPECT_EQ(vrow_del_caret(state), 1U) << "a caret at a wrap point is on the next row";
  EXPECT_FALSE(en_primer_renglon_visual(state));
  EXPECT_FALSE(en_ultimo_renglon_visual(state));
  state.editor.set_caret_at(1, 0);
  EXPECT_TRUE(en_ultimo_renglon_visual(state));

  TextInputState empty = area_of("", 5.5F);
  EXPECT_TRUE(en_primer_renglon_visual(empty));
  EXPECT_TRUE(en_ultimo_renglon_visual(empty));
  EXPECT_EQ(renglones_visuales(empty), 1U);
  EXPECT_EQ(avance_en_renglon(empty), 0U);
  EXPECT_EQ(avance_en_renglon(area_of("abc", 0)), 3U) << "one row: its length";
  EXPECT_EQ(avance_en_renglon(area_of("abcdef", 0.4F)), 1U) << "at least 1";
}

TEST(Area, KeysAndInputMethod) {
  MemClipboard clipboard;
  TextInputState state = area_of("abcdefg\nab\nabcdefg", 0);
  state.editor.set_caret_at(0, 6);
  EXPECT_TRUE(handle_area(state, TextInputEvent{event::Key{key(TeclaNombrada::ArrowDown)}}, clipboard));
  EXPECT_EQ(state.editor.cursor.caret, (Position{1, 2}));
  EXPECT_TRUE(state.goal_x.has_value());
  // A release is not a move: it goes to the editor, which ignores it, and the goal is forgotten.
  KeyEvent release = key(TeclaNombrada::ArrowDown);
  release.released = true;
  EXPECT_FALSE(handle_area(state, TextInputEvent{event::Key{release}}, clipboard));
  EXPECT_FALSE(state.goal_x.has_value());
  // Shift extends.
  EXPECT_TRUE(
      handle_area(state, TextInputEvent{event::Key{key(TeclaNombrada::ArrowDown, {.shift = true})}}, clipboard));
  EXPECT_EQ(state.editor.cursor.caret, (Position{2, 2}));
  EXPECT_EQ(state.editor.selected_text(), "\nab");
  // With Ctrl the editor handles the arrow (a line-based move), as it does every other key.
  state.editor.set_caret_at(0, 0);
  EXPECT_TRUE(
      handle_area(state, TextInputEvent{event::Key{key(TeclaNombrada::End, {.ctrl = true})}}, clipboard));
  EXPECT_EQ(state.editor.cursor.caret, (Position{2, 7}));
  // Typing and the input method go to the editor and forget the goal.
  state.goal_x = 3.0F;
  EXPECT_TRUE(handle_area(
      state, TextInputEvent{event::Key{KeyEvent{.key = Tecla::caracter_de("z"), .text = "z"}}}, clipboard));
  EXPECT_FALSE(state.goal_x.has_value());
  state.goal_x = 3.0F;
  EXPECT_TRUE(handle_area(state, TextInputEvent{event::Ime{nivora_entrada::ime::Commit{"ñ"}}}, clipboard));
  EXPECT_FALSE(state.goal_x.has_value());
  EXPECT_EQ(state.text(), "abcdefg\nab\nabcdefgzñ");
  // Enter breaks the line: the area is not a single-line editor.
  EXPECT_TRUE(handle_area(state, TextInputEvent{event::Key{key(TeclaNombrada::Enter)}}, clipboard));
  EXPECT_EQ(renglones_visuales(state), 4U);
}

TEST(Area, PointerEvents) {
  MemClipboard clipboard;
  const auto t0 = std::chrono::steady_clock::now();
  TextInputState state = area_of("abc def\nxy", 5.5F);
  state.goal_x = 3.0F;
  EXPECT_TRUE(handle_area_at(state, TextInputEvent{event::Click{x_at(2), y_of(1)}}, clipboard, t0));
  EXPECT_EQ(state.editor.cursor.caret, (Position{0, 6}));
  EXPECT_FALSE(state.goal_x.has_value());
  EXPECT_FALSE(state.dragging);
  // A second click at once selects the word.
  EXPECT_TRUE(handle_area_at(state, TextInputEvent{event::Click{x_at(2), y_of(1)}}, clipboard,
                             t0 + std::chrono::milliseconds(100)));
  EXPECT_EQ(state.editor.selected_text(), "def");

  // A drag from the first row down to the last: the first event puts the
  // caret at the press point, then the selection follows the movement.
  EXPECT_TRUE(handle_area(state, TextInputEvent{event::Drag{.x = x_at(1), .dx = 0, .y = y_of(0), .dy = 0}}, clipboard));
  EXPECT_TRUE(state.dragging);
  EXPECT_EQ(state.editor.cursor.caret, (Position{0, 1}));
  EXPECT_FALSE(state.editor.has_selection());
  EXPECT_TRUE(handle_area(
      state, TextInputEvent{event::Drag{.x = x_at(1), .dx = 0, .y = y_of(0), .dy = 2 * kMono.line_height}},
      clipboard));
  EXPECT_EQ(state.editor.cursor.caret, (Position{1, 1}));
  EXPECT_EQ(state.editor.selected_text(), "bc def\nx");
  EXPECT_TRUE(handle_area(
      state, TextInputEvent{event::Drag{.x = x_at(1), .dx = advance(), .y = y_of(0), .dy = 0}}, clipboard));
  EXPECT_EQ(state.editor.cursor.caret, (Position{1, 2}));
  EXPECT_FALSE(handle_area(state, TextInputEvent{event::DragEnd{}}, clipboard));
  EXPECT_FALSE(state.dragging);
  EXPECT_FALSE(handle_area(state, TextInputEvent{event::RightClick{1, 2}}, clipboard));
  EXPECT_EQ(state.editor.selected_text(), "bc def\nxy");

  set_caret_2d(state, x_at(0), y_of(2));
  EXPECT_EQ(state.editor.cursor.caret, (Position{1, 0}));
  extend_sel_2d(state, x_at(9), y_of(2));
  EXPECT_EQ(state.editor.selected_text(), "xy");
  place_caret_2d(state, x_at(1), y_of(0));
  EXPECT_EQ(state.editor.cursor.caret, (Position{0, 1}));
}

TEST(Area, MeasuringWithAGivenTypesetter) {
  nivora_text::Typesetter typesetter;
  EXPECT_FLOAT_EQ(medir_con(typesetter, "abcd", kMono), medir_crudo("abcd", kMono));
  EXPECT_FLOAT_EQ(measure_prefix(typesetter, "ab  cd", 3, kMono), 3.0F * advance()) << "the trailing blank counts";
  EXPECT_EQ(nth_line("a\nbc\n", 1), "bc");
  EXPECT_EQ(nth_line("a\nbc\n", 2), "");
  EXPECT_EQ(nth_line("a\nbc\n", 9), "");
  EXPECT_FLOAT_EQ(seg_width("añbcd", 1, 3, kMono), 2.0F * advance());
  EXPECT_EQ(seg_width("abcd", 3, 1, kMono), 0.0F);
}

}  // namespace
