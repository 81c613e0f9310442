// Closed folds under motions, clicks and edits: no caret rests on a hidden
// line, and a fold follows the edits around it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "nivora_widget_text_editor/state.hpp"

namespace {

using nivora_entrada::KeyEvent;
using nivora_entrada::Modifiers;
using nivora_entrada::Tecla;
using nivora_entrada::TeclaNombrada;
using nivora_widget_text_editor::state::EditorOptions;
using nivora_widget_text_editor::state::EditorState;
using nivora_widget_text_editor_core::buffer::Position;
using Tramos = std::vector<std::pair<std::size_t, std::size_t>>;

// Line 1 heads a fold over lines 2 to 4; line 6 heads one over line 7.
constexpr std::string_view kTexto = "top\ndef f():\n  a\n  b\n  c\nend\ndef g():\n  x\nlast";

// A named key carries no text, unlike typed() below, which fills in both the key and the text it
// enters.
KeyEvent key(TeclaNombrada k, Modifiers mods = {}) { return KeyEvent{.key = k, .modifiers = mods}; }
KeyEvent typed(std::string_view text) {
  return KeyEvent{.key = Tecla::caracter_de(std::string(text)), .text = std::string(text)};
}
// The text is left empty, so the event stands for a shortcut and brings nothing to insert;
// command("z") is the undo used below.
KeyEvent command(std::string_view c) {
  return KeyEvent{.key = Tecla::caracter_de(std::string(c)), .modifiers = {.ctrl = true}};
}

TEST(EditorFolds, CaretsStayOffHiddenLinesAndFoldsFollowEdits) {
  struct Case {
    const char* name;
    Position caret;  // before the steps, with the fold at line 1 closed
    std::function<void(EditorState&)> steps;
    Position want_caret;
    std::vector<std::size_t> want_folds;
    Tramos want_hidden;
  };
  // Turns a list of key events into a step function. The events are moved into the closure, so
  // they live as long as the case that holds it.
  const auto keys = [](std::vector<KeyEvent> events) {
    return [events = std::move(events)](EditorState& s) {
      for (const KeyEvent& e : events) s.apply_key(e);
    };
  };
  const Tramos same{{2, 4}};
  const std::vector<Case> cases{
      {"Down from the header passes over the fold", {1, 3}, keys({key(TeclaNombrada::ArrowDown)}), {5, 3}, {1}, same},
      {"Up from below lands on the header", {5, 2}, keys({key(TeclaNombrada::ArrowUp)}), {1, 2}, {1}, same},
      {"PageDown into the fold lands after it", {0, 1}, keys({key(TeclaNombrada::PageDown)}), {5, 1}, {1}, same},
      {"Right at the header's end goes to the next visible line",
       {1, 8},
       keys({key(TeclaNombrada::ArrowRight)}),
       {5, 0},
       {1},
       same},
      {"Left at the start of the line after goes to the header's end",
       {5, 0},
       keys({key(TeclaNombrada::ArrowLeft)}),
       {1, 8},
       {1},
       same},
      {"A click on a hidden line lands on the header",
       {0, 0},
       [](EditorState& s) { s.register_click_at(3, 1, {}); },
       {1, 0},
       {1},
       same},
      {"Ctrl+Alt+Down from the header adds a caret after the fold",
       {1, 2},
       [](EditorState& s) {
         s.apply_key(key(TeclaNombrada::ArrowDown, {.ctrl = true, .alt = true}));
         // A failed ASSERT returns from this lambda alone, so the checks after the steps still run
         // for the case.
         ASSERT_EQ(s.extra_cursors.size(), 1U);
         EXPECT_EQ(s.extra_cursors[0].caret, (Position{5, 2}));
       },
       {1, 2},
       {1},
       same},
      {"Enter above the fold moves it down", {0, 3}, keys({key(TeclaNombrada::Enter)}), {1, 0}, {2}, {{3, 5}}},
      {"Typing in the header keeps it", {1, 3}, keys({typed("X")}), {1, 4}, {1}, same},
      {"Deleting the line above moves it up",
       {0, 0},
       [](EditorState& s) {
         s.extend_selection_to(1, 0);
         s.apply_key(key(TeclaNombrada::Backspace));
       },
       {0, 0},
       {0},
       {{1, 3}}},
      {"Backspace at the header's start joins it to the line above",
       {1, 0},
       keys({key(TeclaNombrada::Backspace)}),
       {0, 3},
       {0},
       {{1, 3}}},
      {"Undoing an edit above the fold moves it back",
       {0, 3},
       keys({key(TeclaNombrada::Enter), command("z")}),
       {0, 3},
       {1},
       same},
      {"Deleting the header line opens the fold",
       {1, 0},
       [](EditorState& s) {
         // The selection takes the header's whole text and its break. With no header left to click
         // on, the fold has to open, or its lines could not be reached.
         s.extend_selection_to(2, 0);
         s.apply_key(key(TeclaNombrada::Delete));
       },
       {1, 0},
       {},
       {}},
      {"Enter at the header's end opens the fold", {1, 8}, keys({key(TeclaNombrada::Enter)}), {2, 0}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorState state(EditorOptions{.page_lines = 2});
    state.set_text(kTexto);
    state.set_caret_at(c.caret.line, c.caret.column);
    ASSERT_TRUE(state.alternar_pliegue(1));
    // The starting carets are all on visible lines, so closing the fold must not move them. This
    // keeps a change made by the setup from being blamed on the steps.
    ASSERT_EQ(state.cursor.caret, c.caret);
    c.steps(state);
    EXPECT_EQ(state.cursor.caret, c.want_caret);
    EXPECT_EQ(state.plegados, c.want_folds);
    EXPECT_EQ(state.tramos_plegados(), c.want_hidden);
  }
}

// A fold closed, opened and closed again hides what the text then gives it:
// an edit made while it was open, or while it was closed (which keeps its
// lines then), counts at the next close.
TEST(EditorFolds, ClosingAgainSeesTheEditsSinceTheFoldWasRead) {
  struct Case {
    const char* name;
    std::function<void(EditorState&)> while_closed;
    std::function<void(EditorState&)> while_open;
    Tramos want_hidden;
  };
  const auto nothing = [](EditorState&) {};
  const auto indent_end = [](EditorState& s) {
    s.set_caret_at(5, 0);
    s.apply_key(typed("  "));
  };
  const std::vector<Case> cases{
      {"Nothing in between", nothing, nothing, {{2, 4}}},
      {"The line after it indented while it was open", nothing, indent_end, {{2, 5}}},
      {"The line after it indented while it was closed", indent_end, nothing, {{2, 5}}},
      {"An edit undone while it was open",
       nothing,
       [&](EditorState& s) {
         // The undo takes the two spaces out again, so the next close must find the first span and
         // not the one the edit had produced.
         indent_end(s);
         s.apply_key(command("z"));
       },
       {{2, 4}}},
      {"A new text while it was open",
       nothing,
       [](EditorState& s) { s.set_text("top\ndef f():\n  a\nend"); },
       {{2, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorState state;
    state.set_text(kTexto);
    ASSERT_TRUE(state.alternar_pliegue(1));
    c.while_closed(state);
    ASSERT_EQ(state.tramos_plegados(), (Tramos{{2, 4}})) << "a closed fold keeps its lines";
    // The same call opens and closes: the first closed the fold, this one opens it, and the third
    // closes it again.
    ASSERT_TRUE(state.alternar_pliegue(1));
    ASSERT_TRUE(state.plegados.empty());
    c.while_open(state);
    // The span has to be worked out from the current text here. Reusing the {2, 4} of the first
    // close would fail each case that leaves other indentation behind.
    ASSERT_TRUE(state.alternar_pliegue(1));
    EXPECT_EQ(state.tramos_plegados(), c.want_hidden);
  }
}

TEST(EditorFolds, MotionsToTheEndStopOnTheHeaderOfAFoldThatEndsTheText) {
  EditorState state;
  state.set_text("a\nb:\n  c\n  d");
  state.set_caret_at(1, 1);
  ASSERT_TRUE(state.alternar_pliegue(1));
  // No visible line follows the header, so Down goes to its end, column 2 of "b:", instead of into
  // the hidden lines.
  state.apply_key(key(TeclaNombrada::ArrowDown));
  EXPECT_EQ(state.cursor.caret, (Position{1, 2}));
  state.set_caret_at(0, 0);
  // The text really ends at (3, 3), inside the fold, so the caret stops at the end of the header
  // that hides it.
  state.apply_key(key(TeclaNombrada::End, {.ctrl = true}));
  EXPECT_EQ(state.cursor.caret, (Position{1, 2}));
}

TEST(EditorFolds, ADragBelowAFoldCountsItsRowAsOne) {
  EditorState state;
  state.set_text(kTexto);
  ASSERT_TRUE(state.alternar_pliegue(1));
  const nivora_widget_text_editor::geometria::EditorMetrics m{12.0F, 20.0F, 10.0F, 42.0F};
  // Row 2 shows line 5 ("end"), row 3 line 6.
  state.pointer_drag(m, 15.0F, 2 * 20.0F + 10.0F, 0.0F, 0.0F);
  EXPECT_EQ(state.cursor.caret, (Position{5, 1}));
  state.pointer_drag(m, 15.0F, 2 * 20.0F + 10.0F, 0.0F, 20.0F);
  EXPECT_EQ(state.cursor.caret, (Position{6, 1}));
}

}  // namespace
