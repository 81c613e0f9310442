/*
 * Drives EditorState through its public calls and checks what each leaves behind: text, carets,
 * revision, undo entries and the edits queued for the syntax tree. Most tests loop over a table
 * and build a fresh state for each case, either with with_text or by hand, so cases do not affect
 * one another. Key tests send presses through apply_key or apply_key_with_clipboard with a
 * MemClipboard. take_pending_edits empties the queue and clears its reparse flag, so tests that
 * expect no reparse call it once beforehand to discard what loading or construction left.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nivora_widget_text_editor/state.hpp"
#include "press.hpp"

namespace {

using namespace nivora_widget_text_editor::state;
using nivora_widget_text_editor_core::clipboard::MemClipboard;
using nivora_widget_text_editor_core::find::FindQuery;
using text_editor_test::press;

// Loading counts as a change: the state comes back at revision 1, with the caret at the end of the
// text and a reparse pending. Tests that need another starting point move the caret themselves.
EditorState with_text(std::string_view text) {
  EditorState state;
  state.set_text(text);
  return state;
}

TEST(EditorState, OptionsOfNewAndOfTextInputs) {
  const EditorState state;
  // The values are matched by position, so reordering the fields of EditorOptions changes what
  // this line checks.
  EXPECT_EQ(state.options, (EditorOptions{"//", 2, 12, true, false, true}));
  EXPECT_EQ(state.undo.limit(), 256U);
  EXPECT_EQ(state.revision, 0U);
  EXPECT_EQ(state.click_count, 0);
  EXPECT_TRUE(state.is_empty());
  // An empty text still has one line, which gives the caret at {0, 0} a line to stand on.
  EXPECT_EQ(state.line_count(), 1U);
  const auto single = EditorState::with_options({.single_line = true});
  EXPECT_TRUE(single.options.single_line);
}

TEST(EditorState, SetTextPutsTheCaretAtTheEndAndForgetsTheHistory) {
  struct Case {
    std::string text;
    Position caret;
  };
  // Columns count characters, not bytes: "ñandú" is seven bytes but its end is column 5. A lone CR
  // starts a new line just as LF and CR LF do, so "a\rb" ends at {1, 1}.
  for (const Case& c : std::vector<Case>{{"", {0, 0}},
                                         {"a\nb\n", {2, 0}},
                                         {"abc", {0, 3}},
                                         {"x\r\nyz", {1, 2}},
                                         {"a\rb", {1, 1}},
                                         {"ñandú", {0, 5}}}) {
    EditorState state;
    // The state is dirtied first with an edit, a guard line, a second caret and a closed fold, so
    // that every check below has something to find cleared or kept.
    state.set_text("old text\nwith lines");
    state.apply_edit_all_co("typed", true);
    state.set_guard_lines({0});
    state.add_cursor_at(0, 2);
    state.plegados = {0};
    // Taken after the setup, so the check below counts only the second set_text, however many
    // changes came before it.
    const auto revision = state.revision;
    state.set_text(c.text);
    EXPECT_EQ(state.text(), c.text);
    EXPECT_EQ(state.cursor.caret, c.caret) << c.text;
    EXPECT_FALSE(state.cursor.anchor.has_value());
    EXPECT_EQ(state.cursor.preferred_col, c.caret.column);
    EXPECT_TRUE(state.undo.undo_entries().empty());
    EXPECT_TRUE(state.guard_lines.empty());
    EXPECT_EQ(state.revision, revision + 1);
    // Extra cursors and closed folds stay; they are clamped when used.
    EXPECT_EQ(state.extra_cursors.size(), 1U);
    EXPECT_EQ(state.plegados, std::vector<std::size_t>{0});
    // No edit list describes a new text: the tree must be parsed afresh.
    const auto work = state.take_pending_edits();
    EXPECT_TRUE(work.reparse);
    EXPECT_TRUE(work.edits.empty());
  }
}

TEST(EditorState, CaretsPastTheEndAreClampedWhenUsed) {
  EditorState state = with_text("one\ntwo\nthree");
  state.add_cursor_at(1, 1);
  state.set_text("x");
  ASSERT_EQ(state.extra_cursors.size(), 1U);
  EXPECT_EQ(state.extra_cursors[0].caret, (Position{1, 1}));
  state.apply_edit_all_co("!", false);
  // Both carets stand at the end of the text: each types its character there
  // (the primary first) and ends right after it.
  EXPECT_EQ(state.text(), "x!!");
  // The extra caret {1, 1} is clamped to {0, 1}, beside the primary, and the two are not merged
  // before typing. The primary types first and moves to column 2; the extra then inserts at column
  // 1 and ends at 2, which pushes the primary on to 3.
  EXPECT_EQ(state.cursor.caret, (Position{0, 3}));
  ASSERT_EQ(state.extra_cursors.size(), 1U);
  EXPECT_EQ(state.extra_cursors[0].caret, (Position{0, 2}));
}

TEST(EditorState, LineAccess) {
  const EditorState state = with_text("ab\ncd");
  // A line is returned with its break, and the last one without, since it has none. An index past
  // the end gives nullopt rather than an empty string.
  EXPECT_EQ(state.linea_o_nada(0), "ab\n");
  EXPECT_EQ(state.linea_o_nada(1), "cd");
  EXPECT_EQ(state.linea_o_nada(2), std::nullopt);
}

TEST(EditorState, Selection) {
  EditorState empty;
  empty.add_cursor_at(0, 0);
  empty.select_all();
  // select_all sets an anchor even on an empty text. An anchor equal to the caret is not a
  // selection, so both selection queries must compare the two and not just test for an anchor.
  EXPECT_EQ(empty.cursor.anchor, (Position{0, 0}));
  EXPECT_EQ(empty.cursor.caret, (Position{0, 0}));
  EXPECT_FALSE(empty.has_selection());
  EXPECT_EQ(empty.selected_text(), std::nullopt);

  EditorState state = with_text("ab\ncd");
  state.add_cursor_at(0, 1);
  state.select_all();
  EXPECT_TRUE(state.extra_cursors.empty());
  EXPECT_EQ(state.selected_text(), "ab\ncd");
  EXPECT_EQ(state.cursor.preferred_col, 2U);

  state.set_caret_at(0, 1);
  // With no anchor yet, the old caret {0, 1} becomes the anchor. The target is clamped first to
  // the last line and then to its length, which gives {1, 2}.
  state.extend_selection_to(99, 99);
  EXPECT_EQ(state.cursor.anchor, (Position{0, 1}));
  EXPECT_EQ(state.cursor.caret, (Position{1, 2}));
  EXPECT_EQ(state.selected_text(), "b\ncd");
  // A second extension keeps the anchor.
  state.extend_selection_to(0, 0);
  // The caret now stands before the anchor, yet the text comes out in document order.
  EXPECT_EQ(state.selected_text(), "a");

  state.cursor.anchor = state.cursor.caret;  // empty selection
  EXPECT_EQ(state.selected_text(), std::nullopt);

  EditorState words = with_text("hello world\n\npara one\npara two");
  words.select_word_at(0, 7);
  EXPECT_EQ(words.selected_text(), "world");
  words.select_paragraph_at(3, 0);
  EXPECT_EQ(words.cursor.anchor->line, 2U);
}

TEST(EditorState, DedupeKeepsTheFirstOfEqualCaretsOnly) {
  struct Case {
    Position primary;
    std::vector<Position> extras;
    std::vector<Position> kept;
  };
  // The primary counts as the first caret, so an extra equal to it goes. Survivors keep the order
  // they were added in: in the last case {2, 2} stays ahead of {0, 0}, so an implementation that
  // sorts would fail.
  const std::vector<Case> cases{
      {{0, 0}, {}, {}},
      {{0, 0}, {{0, 0}}, {}},
      {{0, 0}, {{1, 0}, {0, 0}, {1, 0}, {2, 0}}, {{1, 0}, {2, 0}}},
      {{1, 1}, {{2, 2}, {0, 0}, {2, 2}, {0, 0}, {1, 1}}, {{2, 2}, {0, 0}}},
  };
  for (const Case& c : cases) {
    EditorState state = with_text("abc\ndef\nghi");
    state.cursor.caret = c.primary;
    // Pushed straight into the list so that the duplicates reach dedupe_cursors exactly as
    // written.
    for (Position p : c.extras) state.extra_cursors.push_back(Cursor{std::nullopt, p, p.column});
    // Anchors play no part: only carets are compared.
    if (!state.extra_cursors.empty()) state.extra_cursors[0].anchor = Position{0, 1};
    state.dedupe_cursors();
    std::vector<Position> kept;
    for (const Cursor& extra : state.extra_cursors) kept.push_back(extra.caret);
    EXPECT_EQ(kept, c.kept);
  }
}

TEST(EditorState, GuardLinesAreSortedAndSnappedOff) {
  EditorState state = with_text("zero\none\ntwo");
  state.set_guard_lines({1, 0, 1});
  EXPECT_EQ(state.guard_lines, (std::vector<std::size_t>{0, 1}));
  EXPECT_TRUE(state.is_guard_line(1));
  EXPECT_FALSE(state.is_guard_line(2));

  struct Case {
    std::vector<std::size_t> guards;
    Position caret;
    std::size_t preferred;
    std::int32_t direction;
    Position expected;
  };
  const std::vector<Case> cases{
      {{0, 1}, {1, 2}, 2, -1, {2, 2}},   // nothing above: searched downwards
      {{0, 1}, {1, 2}, 9, 0, {2, 3}},    // column = min(length, preferred)
      {{1}, {1, 1}, 1, -5, {0, 1}},      // negative searches up first
      {{1}, {1, 1}, 1, 3, {2, 1}},       // positive searches down first
      {{0, 1, 2}, {1, 1}, 1, 0, {1, 1}}, // every line guarded: stays
      {{2}, {1, 1}, 1, 0, {1, 1}},       // not on a guard line
      {{2}, {7, 0}, 0, 0, {1, 0}},       // a caret past the end counts as the last line
  };
  for (const Case& c : cases) {
    state.set_guard_lines(c.guards);
    // The cursor is written directly because set_caret_at would snap it before the call under
    // test. The anchor is there to show that a snap drops the selection.
    state.cursor = Cursor{Position{0, 0}, c.caret, c.preferred};
    state.snap_off_guards(c.direction);
    EXPECT_EQ(state.cursor.caret, c.expected) << c.caret.line << " dir " << c.direction;
    if (c.expected != c.caret) {
      EXPECT_FALSE(state.cursor.anchor.has_value());
      // The preferred column survives the snap even when a short line cut the caret's column, so
      // later vertical moves can return to it.
      EXPECT_EQ(state.cursor.preferred_col, c.preferred);
    }
  }

  state.set_guard_lines({0});
  state.add_cursor_at(0, 1);
  state.set_caret_at(2, 0);
  state.snap_off_guards(0);
  EXPECT_EQ(state.extra_cursors[0].caret.line, 1U);
  state.set_caret_at(0, 3);
  EXPECT_EQ(state.cursor.caret, (Position{1, 3}));
}

TEST(EditorState, ReplaceCommands) {
  struct Case {
    std::string needle;
    bool case_sensitive;
    std::size_t count;
    std::string after;
  };
  // An empty needle matches nothing instead of matching between all characters.
  const std::vector<Case> cases{
      {"", false, 0, "Foo foo\nfoo"},
      {"bar", false, 0, "Foo foo\nfoo"},
      {"foo", true, 2, "Foo X\nX"},
      {"foo", false, 3, "X X\nX"},
  };
  for (const Case& c : cases) {
    EditorState state = with_text("Foo foo\nfoo");
    const auto revision = state.revision;
    EXPECT_EQ(state.reemplazar_todo({c.needle, c.case_sensitive}, "X"), c.count) << c.needle;
    EXPECT_EQ(state.text(), c.after);
    // However many matches are replaced, the whole command is one undo entry, one revision and one
    // tree edit. With no match, none of the three changes.
    EXPECT_EQ(state.undo.undo_entries().size(), c.count > 0 ? 1U : 0U);
    EXPECT_EQ(state.revision, revision + (c.count > 0 ? 1 : 0));
    EXPECT_EQ(state.take_pending_edits().edits.size(), c.count > 0 ? 1U : 0U);
  }

  EditorState state = with_text("a-b-c");
  // with_text leaves the caret at the end, so it is moved to the start to make the first "-" the
  // next match.
  state.set_caret_at(0, 0);
  EXPECT_FALSE(state.reemplazar_siguiente({"", false}, "+"));
  EXPECT_FALSE(state.reemplazar_siguiente({"?", false}, "+"));
  EXPECT_TRUE(state.reemplazar_siguiente({"-", false}, "+"));
  EXPECT_EQ(state.text(), "a+b-c");
  EXPECT_TRUE(state.reemplazar_siguiente({"-", false}, "+"));
  EXPECT_EQ(state.text(), "a+b+c");
  // Unlike replacing everything, each single replacement is its own undo step, so one undo brings
  // back only the second "-".
  EXPECT_EQ(state.undo.undo_entries().size(), 2U);
  EXPECT_TRUE(state.undo_primary());
  EXPECT_EQ(state.text(), "a+b-c");
}

TEST(EditorState, RegistrarEdicionRecordsAnOutsideEdit) {
  EditorState state = with_text("abc");
  (void)state.take_pending_edits();
  // replace_selection changes the buffer and the cursor without telling the state.
  // registrar_edicion must follow each such edit, in order, to record it in the history, the
  // revision and the pending edits.
  auto delta = nivora_widget_text_editor_core::ops::replace_selection(state.buffer, state.cursor, "d");
  state.registrar_edicion(delta);
  state.registrar_edicion(nivora_widget_text_editor_core::ops::replace_selection(state.buffer, state.cursor, "e"));
  // One for set_text and one for each recorded edit.
  EXPECT_EQ(state.revision, 3U);
  EXPECT_EQ(state.undo.undo_entries().size(), 2U) << "never merged";
  const auto work = state.take_pending_edits();
  ASSERT_EQ(work.edits.size(), 2U);
  EXPECT_FALSE(work.reparse);
  // Offsets refer to the text as it was just before that edit: "d" went in at byte 3 of "abc", so
  // "e" starts at 4 and ends at 5.
  EXPECT_EQ(work.edits[1].start_byte, 4U);
  EXPECT_EQ(work.edits[1].new_end_byte, 5U);
}

TEST(EditorState, EachCopyIsAnotherEditorForTheTreeCache) {
  EditorState a;
  // The tree cache is asked by editor id and revision. Two copies that shared an id could reach
  // the same revision with different texts and be given each other's tree.
  EditorState b = a;
  EXPECT_NE(a.editor_id(), b.editor_id());
  const auto id = a.editor_id();
  // A move carries the id along, so the cached tree stays usable, and the source takes a new one.
  EditorState c = std::move(a);
  EXPECT_EQ(c.editor_id(), id);
  EXPECT_NE(a.editor_id(), id);  // NOLINT: the moved-from state is still a state
  b = c;
  EXPECT_NE(b.editor_id(), c.editor_id());
  EXPECT_NE(EditorState().editor_id(), EditorState().editor_id());
}

TEST(EditorState, PendingEditsAreBounded) {
  EditorState state;
  (void)state.take_pending_edits();
  // Filling the list exactly to its limit must not trip the overflow; the next edit does.
  for (std::size_t i = 0; i < EditorState::kMaxPendingEdits; ++i) state.apply_edit_all_co("x", false);
  EXPECT_EQ(state.pending_edits.size(), EditorState::kMaxPendingEdits);
  EXPECT_FALSE(state.tree_stale);
  state.apply_edit_all_co("x", false);
  // The whole list is dropped, not just its oldest entry, because a list with a gap cannot bring
  // the old tree in step.
  EXPECT_TRUE(state.pending_edits.empty());
  EXPECT_TRUE(state.tree_stale);
  state.apply_edit_all_co("y", false);
  auto work = state.take_pending_edits();
  // The edit recorded after the overflow does not cancel the reparse; only taking the work clears
  // the flag.
  EXPECT_TRUE(work.reparse);
  EXPECT_EQ(work.edits.size(), 1U) << "recording goes on after the overflow";
  EXPECT_FALSE(state.take_pending_edits().reparse);
}

// A CR LF pair is one line break for every motion, selection and edit, and
// is kept byte for byte; a lone CR still counts as a column of its line.
TEST(EditorState, CrLfIsOneLineBreakForEveryKey) {
  struct Case {
    std::string text;
    Position caret;
    std::vector<std::string> keys;
    std::string after;
    Position caret_after;
    std::string clipboard_after = {};
  };
  // In the cut case, shift+ArrowUp from {1, 1} selects back to {0, 1}, so "b\r\nc" is cut with its
  // break and "ad" remains. Word motion and ctrl+Delete stop at the end of a line, so the second
  // ctrl+ArrowRight stays at {0, 2}. Home on a line of blanks goes to column 2, before the CR.
  const std::vector<Case> cases{
      {"ab\r\ncd", {0, 0}, {"End", "x"}, "abx\r\ncd", {0, 3}},
      {"ab\r\ncd", {0, 2}, {"ArrowRight"}, "ab\r\ncd", {1, 0}},
      {"ab\r\ncd", {1, 0}, {"ArrowLeft"}, "ab\r\ncd", {0, 2}},
      {"ab\r\ncd", {1, 0}, {"Backspace"}, "abcd", {0, 2}},
      {"ab\r\ncd", {0, 2}, {"Delete"}, "abcd", {0, 2}},
      {"ab\r\ncd", {0, 2}, {"shift+ArrowRight", "x"}, "abxcd", {0, 3}},
      {"ab\r\ncd", {1, 1}, {"shift+ArrowUp", "ctrl+x"}, "ad", {0, 1}, "b\r\nc"},
      {"ab\r\ncd", {0, 0}, {"shift+End", "ctrl+c"}, "ab\r\ncd", {0, 2}, "ab"},
      {"a.\r\nb", {0, 0}, {"ctrl+ArrowRight", "ctrl+ArrowRight"}, "a.\r\nb", {0, 2}},
      {"a.\r\nb", {0, 2}, {"ctrl+Delete"}, "a.\r\nb", {0, 2}},
      {"ab\r\n\r\ncd", {2, 0}, {"Backspace", "Backspace"}, "abcd", {0, 2}},
      {"  \r\nx", {0, 0}, {"Home"}, "  \r\nx", {0, 2}},
      {"ab\r\ncd", {0, 1}, {"ArrowDown", "End", "ArrowUp"}, "ab\r\ncd", {0, 2}},
      // A lone CR is a column: End stops after it, Backspace takes it alone.
      {"ab\rcd", {0, 0}, {"End"}, "ab\rcd", {0, 3}},
      {"ab\rcd", {1, 0}, {"Backspace"}, "abcd", {0, 2}},
  };
  for (const Case& c : cases) {
    std::string keys;
    for (const std::string& k : c.keys) keys += k + " ";
    SCOPED_TRACE(keys);
    EditorState state = with_text(c.text);
    state.set_caret_at(c.caret.line, c.caret.column);
    MemClipboard clipboard;
    for (const std::string& key : c.keys) (void)state.apply_key_with_clipboard(press(key), clipboard);
    EXPECT_EQ(state.text(), c.after);
    EXPECT_EQ(state.cursor.caret, c.caret_after);
    EXPECT_EQ(clipboard.get().value_or(""), c.clipboard_after);
    // Every change undoes back to the same bytes.
    while (state.apply_key(press("ctrl+z")) == DispatchResult::Changed) {}
    EXPECT_EQ(state.text(), c.text);
  }
}

// Select all and paste is one step however large: one Ctrl+Z gives the old
// text back and one redo the pasted one. The byte bound only drops the steps
// before the newest.
TEST(EditorState, APasteOverTheHistoryBoundIsUndoneAndRedoneWhole) {
  using nivora_widget_text_editor_core::undo::UndoStack;
  constexpr std::size_t kBound = 4096;
  struct Case {
    std::size_t pasted;
    std::size_t steps_kept;  // the typed step before the paste, and the paste
  };
  // The paste removes 2049 bytes, 2048 of 'a' and the typed 'b'. With 1000 bytes inserted it fits
  // beside the typed step; with 12288 it exceeds the bound alone, so the typed step is dropped and
  // the paste stays.
  for (const Case& c : {Case{1000, 2}, Case{3 * kBound, 1}}) {
    SCOPED_TRACE(c.pasted);
    EditorState state = with_text(std::string(kBound / 2, 'a'));
    state.undo = UndoStack::with_limits(256, kBound);
    ASSERT_EQ(state.apply_key(press("b")), DispatchResult::Changed);
    // Includes the typed "b", since undoing the paste must go back to this text and not to the
    // loaded one.
    const std::string before = state.text();
    MemClipboard clipboard;
    clipboard.set(std::string(c.pasted, 'p'));
    (void)state.apply_key_with_clipboard(press("ctrl+a"), clipboard);
    ASSERT_EQ(state.apply_key_with_clipboard(press("ctrl+v"), clipboard), DispatchResult::Changed);
    const std::string pasted = state.text();
    ASSERT_EQ(pasted, std::string(c.pasted, 'p'));

    EXPECT_EQ(state.undo.undo_steps(), c.steps_kept);
    const auto& newest = state.undo.undo_entries().back();
    const std::size_t newest_bytes = sizeof newest + newest.removed.size() + newest.inserted.size();
    // The history may exceed its bound by at most the newest entry, because that entry is kept
    // whatever its size.
    EXPECT_LE(state.undo.bytes(), kBound + newest_bytes);

    ASSERT_EQ(state.apply_key(press("ctrl+z")), DispatchResult::Changed);
    EXPECT_EQ(state.text(), before);
    ASSERT_EQ(state.apply_key(press("ctrl+y")), DispatchResult::Changed);
    EXPECT_EQ(state.text(), pasted);
    // Undone once more so that the second redo shortcut has a step to bring back.
    ASSERT_EQ(state.apply_key(press("ctrl+z")), DispatchResult::Changed);
    ASSERT_EQ(state.apply_key(press("ctrl+shift+z")), DispatchResult::Changed);
    EXPECT_EQ(state.text(), pasted);
  }
}

}  // namespace
