/*
 * Checks that a primary caret and a list of extra carets stay consistent while the text is edited,
 * undone, moved over and replaced. A typical case builds a state with with_text, places the
 * primary, adds the extras, runs one operation through apply_edit_all, apply_move_all or key
 * dispatch, and then compares the text and the result of carets(). The expected lists name the
 * primary's caret first. Undo entries and pending edits are checked too, because one keystroke
 * records an edit per caret but has to undo as a single step.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nivora_widget_text_editor/state.hpp"
#include "press.hpp"

namespace {

using namespace nivora_widget_text_editor::state;
namespace ops = nivora_widget_text_editor_core::ops;
using nivora_widget_text_editor_core::clipboard::MemClipboard;
using text_editor_test::press;

// Pending edits are drained here, so that later counts of them cover just what the test itself
// did.
EditorState with_text(std::string_view text) {
  EditorState state;
  state.set_text(text);
  (void)state.take_pending_edits();
  return state;
}

// Anchors and preferred columns are dropped, so a comparison checks caret positions and how many
// cursors are left; two carets that merged show up as a shorter list.
std::vector<Position> carets(const EditorState& state) {
  std::vector<Position> out;
  for (const Cursor& c : state.all_cursors()) out.push_back(c.caret);
  return out;
}

TEST(MultiCursor, AddCursorAt) {
  EditorState state = with_text("ab\ncd");
  state.set_caret_at(0, 1);
  state.add_cursor_at(0, 1);
  EXPECT_TRUE(state.extra_cursors.empty()) << "the primary caret is already there";
  // After this out-of-range add and the one at (1, 2) there may be just one extra, at the end of
  // "cd". A position outside the text must not leave a cursor of its own.
  state.add_cursor_at(99, 99);
  state.add_cursor_at(1, 2);
  ASSERT_EQ(state.extra_cursors.size(), 1U);
  EXPECT_EQ(state.extra_cursors[0], (Cursor{std::nullopt, {1, 2}, 2}));
  EXPECT_EQ(carets(state), (std::vector<Position>{{0, 1}, {1, 2}}));
}

TEST(MultiCursor, TwoCaretsOnOneLineEachEndAfterTheirCharacter) {
  EditorState state = with_text("abcd");
  state.set_caret_at(0, 1);
  state.add_cursor_at(0, 3);
  // Inserting at index 3 gives "abcXd" with that caret at 4; inserting at index 1 then gives
  // "aXbcXd" and pushes the later caret on to 5.
  state.apply_edit_all_co("X", false);
  EXPECT_EQ(state.text(), "aXbcXd");
  EXPECT_EQ(carets(state), (std::vector<Position>{{0, 2}, {0, 5}}));
  // preferred_col has to shift together with the caret, or it would still hold the 4 from before
  // the insert to its left.
  EXPECT_EQ(state.extra_cursors[0].preferred_col, 5U);
  // And again: the carets keep following their own text.
  state.apply_edit_all_co("Y", false);
  EXPECT_EQ(state.text(), "aXYbcXYd");
  EXPECT_EQ(carets(state), (std::vector<Position>{{0, 3}, {0, 7}}));
}

TEST(MultiCursor, EditsThatChangeLinesCarryTheLaterCarets) {
  struct Case {
    std::string text;
    std::vector<Position> at;  // primary first
    // Applied to the buffer with one cursor at a time. The newline operation's result is wrapped
    // in std::optional to fit this type.
    EditorState::EditOp op;
    std::string after;
    std::vector<Position> carets;
  };
  // Third case in numbers: carets at 2 and 3 in "abcd". Backspace at 3 removes c and leaves "abd",
  // Backspace at 2 removes b and leaves "ad". Both carets are then at index 1 and merge into one.
  const std::vector<Case> cases{
      // Enter on one line at two places: the right-hand caret moves a line down.
      {"abcd", {{0, 1}, {0, 3}}, [](auto& b, auto& c) { return std::optional(ops::insert_newline_auto_indent(b, c)); },
       "a\nbc\nd", {{1, 0}, {2, 0}}},
      // Backspace at (0, 0) and (1, 0): one join, the line below follows it.
      {"ab\ncd", {{0, 0}, {1, 0}}, [](auto& b, auto& c) { return ops::delete_backward(b, c); }, "abcd", {{0, 0}, {0, 2}}},
      // Backspace on both sides of one character deletes it and the one before.
      {"abcd", {{0, 2}, {0, 3}}, [](auto& b, auto& c) { return ops::delete_backward(b, c); }, "ad", {{0, 1}}},
      // Deleting a line break before a caret on the next line.
      {"ab\ncd\nef", {{0, 2}, {2, 1}}, [](auto& b, auto& c) { return ops::delete_forward(b, c); }, "abcd\ne",
       {{0, 2}, {1, 1}}},
  };
  for (const Case& c : cases) {
    EditorState state = with_text(c.text);
    state.set_caret_at(c.at[0].line, c.at[0].column);
    // The primary has to be in place before the extras, because add_cursor_at ignores a position
    // the primary already holds.
    for (std::size_t i = 1; i < c.at.size(); ++i) state.add_cursor_at(c.at[i].line, c.at[i].column);
    // One cursor that changes something is enough for true: in the second case the caret at (0, 0)
    // has nothing to delete.
    EXPECT_TRUE(state.apply_edit_all(c.op));
    EXPECT_EQ(state.text(), c.after) << c.text;
    EXPECT_EQ(carets(state), c.carets) << c.text;
  }
}

TEST(MultiCursor, EditsRunFromTheHighestCaretAndUndoAsOneStep) {
  EditorState state = with_text("ab\ncd");
  state.set_caret_at(0, 1);
  state.add_cursor_at(1, 1);
  state.apply_edit_all_co("X", false);
  EXPECT_EQ(state.text(), "aXb\ncXd");
  const auto& entries = state.undo.undo_entries();
  ASSERT_EQ(entries.size(), 2U);
  EXPECT_EQ(entries[0].start, 4U) << "line 1 is edited first";
  EXPECT_EQ(entries[1].start, 1U);
  EXPECT_EQ(state.undo.undo_steps(), 1U);
  const auto work = state.take_pending_edits();
  ASSERT_EQ(work.edits.size(), 2U);
  EXPECT_EQ(work.edits[0].start_point.row, 1U);
  EXPECT_EQ(work.edits[1].start_point.row, 0U);

  // Both carets moved on and the primary was on line 0: undo puts back both
  // characters, the primary where it was and the extra by its index.
  state.set_caret_at(1, 0);
  EXPECT_TRUE(state.undo_primary());
  EXPECT_EQ(state.text(), "ab\ncd") << "one undo removes the keystroke at every caret";
  EXPECT_EQ(carets(state), (std::vector<Position>{{0, 1}, {1, 1}}));
  // The queue was emptied above, so these two are the reversals: undo queues its own edits, one
  // for each entry it takes back.
  EXPECT_EQ(state.take_pending_edits().edits.size(), 2U);
  EXPECT_TRUE(state.redo_primary());
  EXPECT_EQ(state.text(), "aXb\ncXd");
  // The extra caret stays before a character put in at its own index.
  EXPECT_EQ(carets(state), (std::vector<Position>{{0, 2}, {1, 1}}));
  EXPECT_FALSE(state.redo_primary());
}

// The count: past the step limit of entries, one keystroke at many
// carets still undoes whole.
TEST(MultiCursor, AKeystrokeAtManyCaretsIsOneUndoStep) {
  std::string text;
  for (int k = 0; k < 300; ++k) text += "ab\n";
  EditorState state = with_text(text);
  state.set_caret_at(0, 1);
  for (std::size_t line = 1; line < 300; ++line) state.extra_cursors.push_back(Cursor{std::nullopt, {line, 1}, 1});
  EXPECT_EQ(state.apply_key(press("X")), DispatchResult::Changed);
  EXPECT_EQ(state.apply_key(press("Y")), DispatchResult::Changed);
  EXPECT_EQ(state.undo.undo_steps(), 2U);
  // Two keystrokes at 300 carets give 600 entries but just two steps, so a limit counted in
  // entries would cut a keystroke apart.
  EXPECT_EQ(state.undo.undo_entries().size(), 600U);
  EXPECT_EQ(state.apply_key(press("ctrl+z")), DispatchResult::Changed);
  EXPECT_EQ(state.apply_key(press("ctrl+z")), DispatchResult::Changed);
  EXPECT_EQ(state.text(), text);
  // Both steps are used up, and an undo with nothing left reports the key as not handled.
  EXPECT_EQ(state.apply_key(press("ctrl+z")), DispatchResult::NotHandled);
  EXPECT_EQ(state.extra_cursors.size(), 299U);
  EXPECT_EQ(state.extra_cursors.back().caret, (Position{299, 1}));
}

TEST(MultiCursor, EqualCaretsKeepThePrimaryFirst) {
  // Primary and extra both at index 1 (the extra's stored position is out of
  // range and clamps there): the primary is edited first, the extra after.
  EditorState state = with_text("a");
  // The list is filled by hand because add_cursor_at refuses a position equal to the primary's
  // caret, and this case needs two cursors at one index.
  state.extra_cursors.push_back(Cursor{std::nullopt, {5, 5}, 5});
  state.apply_edit_all_co("b", false);
  EXPECT_EQ(state.undo.undo_entries()[0].before.caret, (Position{0, 1}));
  // Placed from its index before its own edit: where the primary inserted.
  EXPECT_EQ(state.undo.undo_entries()[1].before.caret, (Position{0, 1}));
  EXPECT_EQ(state.text(), "abb");
}

TEST(MultiCursor, MergingOfUndoEntries) {
  EditorState one = with_text("");
  one.apply_edit_all_co("a", true);
  one.apply_edit_all_co("b", true);
  EXPECT_EQ(one.undo.undo_entries().size(), 1U);
  // The flag decides whether an insert may join the entry before it: "b" with true joined "a",
  // while "c" with false starts a second entry.
  one.apply_edit_all_co("c", false);
  EXPECT_EQ(one.undo.undo_entries().size(), 2U);
  EXPECT_TRUE(one.apply_edit_all([](auto& b, auto& c) { return ops::delete_backward(b, c); }));
  EXPECT_EQ(one.undo.undo_entries().size(), 3U) << "edit loops never merge";
}

// Backspace at the start of the text has nothing to delete, so no entry may be recorded. An empty
// one would cost the user an undo that changes nothing.
TEST(MultiCursor, NothingToDoAtAnyCursorIsNoChange) {
  EditorState state = with_text("ab\ncd");
  state.set_caret_at(0, 0);
  const auto revision = state.revision;
  EXPECT_FALSE(state.apply_edit_all([](auto& b, auto& c) { return ops::delete_backward(b, c); }));
  EXPECT_TRUE(state.undo.undo_entries().empty());
  EXPECT_TRUE(state.pending_edits.empty());
  EXPECT_EQ(state.revision, revision) << "the dispatcher raises the revision, not the loop";
}

TEST(MultiCursor, MotionsMergeCaretsThatMeet) {
  EditorState state = with_text("ab\ncd\nef");
  state.set_caret_at(1, 0);
  state.add_cursor_at(2, 0);
  state.add_cursor_at(2, 1);
  state.apply_move_all([](auto& b, auto& c) { c.move_up(b, false); });
  EXPECT_EQ(carets(state), (std::vector<Position>{{0, 0}, {1, 0}, {1, 1}}));
  state.apply_move_all([](auto& b, auto& c) { c.move_up(b, false); });
  EXPECT_EQ(carets(state), (std::vector<Position>{{0, 0}, {0, 1}}));
  state.apply_move_all([](auto& b, auto& c) { c.move_left(b, false); });
  EXPECT_EQ(carets(state), (std::vector<Position>{{0, 0}})) << "the primary survives";

  Cursor lone{std::nullopt, {1, 1}, 1};
  // With true the old caret (1, 1) becomes the anchor of a selection; with false, below, the
  // anchor is cleared. Both leave the preferred column at 0.
  EditorState::move_doc_start(lone, true);
  EXPECT_EQ(lone, (Cursor{Position{1, 1}, {0, 0}, 0}));
  EditorState::move_doc_start(lone, false);
  EXPECT_EQ(lone, (Cursor{std::nullopt, {0, 0}, 0}));
}

TEST(MultiCursor, PairInsertionAndPrimaryReplacementAreRecorded) {
  EditorState state = with_text("x");
  state.set_caret_at(0, 0);
  state.insert_pair(U'(', U')');
  EXPECT_EQ(state.text(), "()x");
  EXPECT_EQ(state.cursor, (Cursor{std::nullopt, {0, 1}, 1}));
  state.replace_primary_selection("ñ");
  EXPECT_EQ(state.text(), "(ñ)x");
  const auto work = state.take_pending_edits();
  ASSERT_EQ(work.edits.size(), 2U);
  EXPECT_EQ(work.edits[1].start_byte, 1U);
  // Offsets count bytes: ñ takes two in UTF-8, so text put in at byte 1 ends at byte 3.
  EXPECT_EQ(work.edits[1].new_end_byte, 3U);
  EXPECT_EQ(state.undo.undo_entries().size(), 2U);
  EXPECT_TRUE(state.undo_primary());
  EXPECT_TRUE(state.undo_primary());
  EXPECT_EQ(state.text(), "x");
  EXPECT_FALSE(state.undo_primary());
}

// Every cursor sits inside the text after every change, whichever cursor
// made it: keystrokes at every caret, and paste, cut and undo at the primary.
TEST(MultiCursor, EveryCaretIsPlacedFromItsIndexAfterEachEdit) {
  struct Case {
    const char* why;
    std::string text;
    Cursor primary;
    std::vector<Position> extras;
    std::string clipboard;
    std::vector<std::string> keys;
    std::string after;
    std::vector<Position> carets;
  };
  const auto selecting = [](Position from, Position to) { return Cursor{from, to, to.column}; };
  const auto caret = [](Position at) { return Cursor{std::nullopt, at, at.column}; };
  // Last case in numbers: the primary's caret at 4 is the highest, so its selection 1 to 4 goes
  // first and leaves "aef" with the extra moved from 3 to 1. The extra then deletes the e, which
  // leaves "af" with both carets at 1, merged.
  const std::vector<Case> cases{
      {"a later edit joins the lines of an edited caret",
       "ab\ncd\nef",
       selecting({0, 2}, {1, 0}),
       {{1, 2}},
       "",
       {"X", "Y"},
       "abXYcdXY\nef",
       {{0, 4}, {0, 8}}},
      {"paste adds lines above an extra caret",
       "ab\ncd",
       caret({0, 1}),
       {{1, 1}},
       "X\nY",
       {"ctrl+v"},
       "aX\nYb\ncd",
       {{1, 1}, {2, 1}}},
      {"cut removes lines above an extra caret",
       "ab\ncd\nef",
       selecting({0, 1}, {1, 1}),
       {{2, 1}},
       "",
       {"ctrl+x"},
       "ad\nef",
       {{0, 1}, {1, 1}}},
      {"undo removes a line above an extra caret",
       "ab\ncd",
       caret({0, 2}),
       {},
       "",
       {"Enter", "ctrl+alt+ArrowDown", "ctrl+z"},
       "ab\ncd",
       {{0, 2}, {1, 0}}},
      {"a Delete over another caret moves it to the edit's end",
       "abcdef",
       selecting({0, 1}, {0, 4}),
       {{0, 3}},
       "",
       {"Delete"},
       "af",
       {{0, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EditorState state = with_text(c.text);
    // Assigned directly because some cases start with a selection, and before the extras so that
    // add_cursor_at compares them with the right primary.
    state.cursor = c.primary;
    for (const Position& at : c.extras) state.add_cursor_at(at.line, at.column);
    // A new clipboard for each case keeps text cut in one from being pasted in another.
    MemClipboard clipboard;
    clipboard.set(c.clipboard);
    for (const std::string& key : c.keys) (void)state.apply_key_with_clipboard(press(key), clipboard);
    EXPECT_EQ(state.text(), c.after);
    EXPECT_EQ(carets(state), c.carets);
  }
}

TEST(MultiCursor, ReplaceAllCarriesTheExtraCarets) {
  EditorState state = with_text("ab\ncd\nef");
  state.set_caret_at(1, 1);
  state.add_cursor_at(2, 2);
  EXPECT_EQ(state.reemplazar_todo({"\n", true}, ""), 2U);
  EXPECT_EQ(state.text(), "abcdef");
  // The extra at index 8 loses the two removed breaks and ends at 6. The primary does not stay
  // between c and d, which would be column 3; it ends at 4, where the second break was taken out.
  EXPECT_EQ(carets(state), (std::vector<Position>{{0, 4}, {0, 6}}));
}

}  // namespace
