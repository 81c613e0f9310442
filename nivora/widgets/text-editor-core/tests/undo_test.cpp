#include "nivora_widget_text_editor_core/undo.hpp"

#include <gtest/gtest.h>

#include <random>

#include "nivora_widget_text_editor_core/ops.hpp"

#include "cursor_at.hpp"

namespace {

using nivora_widget_text_editor_core::buffer::Buffer;
using nivora_widget_text_editor_core::buffer::Position;
using nivora_widget_text_editor_core::cursor::Cursor;
using nivora_widget_text_editor_core::ops::EditDelta;
using nivora_widget_text_editor_core::undo::UndoStack;
namespace ops = nivora_widget_text_editor_core::ops;

using text_editor_core_test::at;

EditDelta insertion(std::size_t start, std::string text) {
  return EditDelta{.before = at(0, start), .after = at(0, start + text.size()), .removed = {}, .inserted = std::move(text), .start = start};
}

void type(Buffer& b, Cursor& c, UndoStack& stack, std::string_view text) {
  stack.push_coalesce(ops::replace_selection(b, c, text), true);
}

TEST(UndoStack, KeepsAtMostTheLimit) {
  UndoStack stack;
  for (std::size_t k = 0; k < 257; ++k) stack.push(insertion(k, "\n"));
  EXPECT_EQ(stack.undo_entries().size(), 256u);
  EXPECT_EQ(stack.undo_entries().front().start, 1u);  // the first edit is gone
  UndoStack none = UndoStack::with_capacity(0);
  none.push(insertion(0, "a"));
  EXPECT_TRUE(none.undo_entries().empty());
  Buffer b;
  Cursor c = at(0, 0);
  EXPECT_FALSE(none.undo(b, c));
}

TEST(UndoStack, TypedRunIsOneEntry) {
  Buffer b;
  Cursor c;
  UndoStack stack;
  for (const char* k : {"a", "b", "c"}) type(b, c, stack, k);
  ASSERT_EQ(stack.undo_entries().size(), 1u);
  EXPECT_EQ(stack.undo_entries()[0].inserted, "abc");
  Cursor out = at(9, 9);
  EXPECT_TRUE(stack.undo(b, out));
  EXPECT_EQ(b.text(), "");
  EXPECT_EQ(out, at(0, 0));
}

TEST(UndoStack, WhatIsNeverMerged) {
  Buffer b = Buffer::from_str("xy");
  Cursor c = at(0, 0);
  UndoStack stack;
  type(b, c, stack, "a");
  c.set_caret(b, 0, 3);  // the caret moved in between
  type(b, c, stack, "b");
  EXPECT_EQ(stack.undo_entries().size(), 2u);
  type(b, c, stack, "\n");  // an LF is never merged
  type(b, c, stack, "c");   // nor merged into
  EXPECT_EQ(stack.undo_entries().size(), 4u);
  stack.push_coalesce(ops::replace_selection(b, c, "\n  "), false);
  type(b, c, stack, "d");  // LF and indentation does not end with LF: merged
  EXPECT_EQ(stack.undo_entries().size(), 5u);
  stack.push_coalesce(*ops::delete_backward(b, c), true);  // a deletion is never merged
  type(b, c, stack, "e");                                  // nor typed after
  EXPECT_EQ(stack.undo_entries().size(), 7u);
  // coalesce false pushes a new entry.
  stack.push_coalesce(ops::replace_selection(b, c, "f"), false);
  EXPECT_EQ(stack.undo_entries().size(), 8u);
}

TEST(UndoStack, NewEditsEndTheRedoHistory) {
  Buffer b;
  Cursor c;
  UndoStack stack;
  type(b, c, stack, "a");
  stack.push(ops::replace_selection(b, c, "\n"));
  EXPECT_TRUE(stack.undo(b, c));
  EXPECT_EQ(stack.redo_entries().size(), 1u);
  stack.push(ops::replace_selection(b, c, "x"));
  EXPECT_TRUE(stack.redo_entries().empty());
  EXPECT_TRUE(stack.undo(b, c));
  type(b, c, stack, "y");  // merged into "a", and still ends the redo history
  EXPECT_EQ(stack.undo_entries().size(), 1u);
  EXPECT_TRUE(stack.redo_entries().empty());
  EXPECT_EQ(b.text(), "ay");
  Cursor untouched = at(7, 7);
  EXPECT_FALSE(stack.redo(b, untouched));
  EXPECT_EQ(untouched, at(7, 7));
}

TEST(UndoStack, TypingAHundredThousandCharactersKeepsOneEntry) {
  Buffer b;
  Cursor c;
  UndoStack stack;
  for (int k = 0; k < 100000; ++k) type(b, c, stack, k % 2 ? "\u00E9" : "a");
  ASSERT_EQ(stack.undo_entries().size(), 1u);
  EXPECT_EQ(b.len_chars(), 100000u);
  EXPECT_TRUE(stack.undo(b, c));
  EXPECT_TRUE(b.is_empty());
  EXPECT_TRUE(stack.redo(b, c));
  EXPECT_EQ(b.len_chars(), 100000u);
  EXPECT_EQ(c.caret, (Position{0, 100000}));
}

// The edits of one keystroke at several cursors, made from the highest
// caret down, are one step: undone last first, redone in order, counted once
// against the limit, and never merged into.
TEST(UndoStack, AStepOfSeveralEditsIsUndoneWhole) {
  Buffer b = Buffer::from_str("ab\ncd\nef");
  UndoStack stack = UndoStack::with_capacity(2);
  const auto keystroke = [&](std::string_view text) {
    std::vector<EditDelta> edits;
    for (std::size_t line = 3; line-- > 0;) {
      Cursor c = at(line, 1);
      edits.push_back(ops::replace_selection(b, c, text));
    }
    stack.push_step(std::move(edits), at(0, 1), at(0, 2));
  };
  keystroke("x");
  keystroke("y");
  keystroke("w");
  EXPECT_EQ(stack.undo_steps(), 2u);
  EXPECT_EQ(stack.undo_entries().size(), 6u);
  Cursor end = at(2, 5);
  stack.push_coalesce(ops::replace_selection(b, end, "z"), true);
  EXPECT_EQ(stack.undo_steps(), 2u) << "the oldest step went whole";
  EXPECT_EQ(stack.undo_entries().size(), 4u) << "nothing merges into a step of several edits";
  EXPECT_EQ(b.text(), "awyxb\ncwyxd\newyxfz");

  Cursor out;
  ASSERT_TRUE(stack.undo(b, out));
  std::vector<std::size_t> replayed;
  ASSERT_TRUE(stack.undo(b, out, [&](const EditDelta& d) { replayed.push_back(d.start); }));
  EXPECT_EQ(replayed, (std::vector<std::size_t>{1, 6, 11}));
  EXPECT_EQ(b.text(), "ayxb\ncyxd\neyxf");
  EXPECT_EQ(out, at(0, 1));
  EXPECT_FALSE(stack.undo(b, out));
  EXPECT_EQ(stack.redo_steps(), 2u);
  ASSERT_TRUE(stack.redo(b, out));
  EXPECT_EQ(b.text(), "awyxb\ncwyxd\newyxf");
  EXPECT_EQ(out, at(0, 2));
  stack.push_step({}, at(9, 9), at(9, 9));
  EXPECT_EQ(stack.redo_steps(), 1u) << "an empty step records nothing";
}

TEST(UndoStack, TheHistoryIsBoundedInBytesOldestFirst) {
  const std::size_t record = sizeof(EditDelta);
  UndoStack stack = UndoStack::with_limits(256, 3 * (record + 100));
  for (std::size_t k = 0; k < 5; ++k) stack.push(insertion(k * 100, std::string(100, 'a')));
  EXPECT_EQ(stack.undo_steps(), 3u);
  EXPECT_EQ(stack.undo_entries().front().start, 200u);
  EXPECT_EQ(stack.bytes(), 3 * (record + 100));

  // Undo and redo move steps between the lists without dropping any.
  Buffer b = Buffer::from_str(std::string(500, 'a'));
  Cursor out;
  ASSERT_TRUE(stack.undo(b, out));
  EXPECT_EQ(stack.bytes(), 3 * (record + 100));
  // A new edit ends the redo history and frees its bytes.
  stack.push(insertion(0, "b"));
  EXPECT_EQ(stack.redo_steps(), 0u);
  EXPECT_EQ(stack.bytes(), 2 * (record + 100) + record + 1);

  // A typed run that outgrows the bound drops the steps before it.
  UndoStack typing = UndoStack::with_limits(256, 2 * record + 150);
  typing.push(
      EditDelta{.before = at(0, 0), .after = at(0, 0), .removed = std::string(100, 'x'), .inserted = {}, .start = 0});
  for (std::size_t k = 0; k < 60; ++k) typing.push_coalesce(insertion(k, "y"), true);
  EXPECT_EQ(typing.undo_steps(), 1u);
  EXPECT_EQ(typing.undo_entries().front().inserted, std::string(60, 'y'));

  // A step larger than the bound alone is kept: it drops every older step
  // and is undone and redone whole.
  const std::string huge(4 * (record + 100), 'c');
  const std::string before_huge = b.text();
  const EditDelta huge_edit = insertion(0, huge);
  (void)huge_edit.apply(b);
  stack.push(huge_edit);
  EXPECT_EQ(stack.undo_steps(), 1u);
  EXPECT_EQ(stack.bytes(), record + huge.size());
  ASSERT_TRUE(stack.undo(b, out));
  EXPECT_EQ(b.text(), before_huge);
  EXPECT_FALSE(stack.undo(b, out)) << "the steps before it went";
  ASSERT_TRUE(stack.redo(b, out));
  EXPECT_EQ(b.text(), huge + before_huge);
  // The next step drops it again: only the newest step may exceed the bound.
  stack.push(insertion(0, "d"));
  EXPECT_EQ(stack.undo_steps(), 1u);
  EXPECT_EQ(stack.bytes(), record + 1);
  // A typed run that grows past the bound on its own stays one step.
  UndoStack run = UndoStack::with_limits(256, record + 10);
  for (std::size_t k = 0; k < 40; ++k) run.push_coalesce(insertion(k, "z"), true);
  EXPECT_EQ(run.undo_steps(), 1u);
  EXPECT_EQ(run.undo_entries().front().inserted, std::string(40, 'z'));
  EXPECT_EQ(UndoStack().byte_limit(), UndoStack::kDefaultByteLimit);
}

// Any run of unmerged edits undone to the start gives back the exact text and
// the first edit's cursor; redone to the end it gives the final text again.
TEST(UndoStack, UndoToTheStartAndRedoToTheEnd) {
  const std::vector<std::string> pieces = {"a", "\u00E9", "\U0001F600", "\n", "\r", "\r\n", "\v", "\f",
                                           "\u0085", "\u2028", "\u2029", "  ", "\t", "//", "_w"};
  std::size_t total_edits = 0;
  for (std::uint64_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937_64 rng(seed);
    std::string start_text;
    for (int k = 0; k < 80; ++k) start_text += pieces[rng() % pieces.size()];
    Buffer b = Buffer::from_str(start_text);
    UndoStack stack;
    std::optional<Cursor> first_before;
    const std::size_t edits = 1 + rng() % 256;
    while (stack.undo_entries().size() < edits) {
      // A random cursor, sometimes outside the text.
      Cursor c;
      const std::size_t lines = b.len_lines();
      c.set_caret(b, rng() % (lines + 1), rng() % 12);
      if (rng() % 3 == 0) c.anchor = Position{rng() % (lines + 1), rng() % 12};
      if (rng() % 17 == 0) c.caret = {SIZE_MAX, SIZE_MAX};
      std::optional<EditDelta> d;
      switch (rng() % 12) {
        case 0: d = ops::replace_selection(b, c, pieces[rng() % pieces.size()]); break;
        case 1: d = ops::delete_backward(b, c); break;
        case 2: d = ops::delete_forward(b, c); break;
        case 3: d = ops::delete_word_backward(b, c); break;
        case 4: d = ops::delete_word_forward(b, c); break;
        case 5: d = ops::insert_newline_auto_indent(b, c); break;
        case 6: d = ops::indent_or_insert_tab(b, c, rng() % 2 == 0, rng() % 5); break;
        case 7: d = ops::dedent(b, c, rng() % 2 == 0, rng() % 5); break;
        case 8: d = ops::toggle_line_comment(b, c, "//"); break;
        case 9: d = ops::move_line_up(b, c); break;
        case 10: d = ops::move_line_down(b, c); break;
        default: d = ops::duplicate_line(b, c); break;
      }
      if (!d) continue;
      if (!first_before) first_before = d->before;
      stack.push(std::move(*d));
    }
    const std::string end_text = b.text();
    Cursor out;
    Cursor last_out;
    while (stack.undo(b, out)) last_out = out;
    EXPECT_EQ(b.text(), start_text);
    EXPECT_EQ(last_out, *first_before);
    EXPECT_EQ(stack.redo_entries().size(), edits);
    while (stack.redo(b, out)) {
    }
    EXPECT_EQ(b.text(), end_text);
    EXPECT_EQ(stack.undo_entries().size(), edits);
    total_edits += edits;
  }
  EXPECT_GT(total_edits, 600u);  // the draw gave long histories, not a few short ones
}

}  // namespace
