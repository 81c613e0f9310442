#include "nivora_widget_text_editor_core/ops.hpp"

#include "cursor_at.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

namespace {

using nivora_widget_text_editor_core::buffer::Buffer;
using nivora_widget_text_editor_core::buffer::Position;
using nivora_widget_text_editor_core::cursor::Cursor;
using nivora_widget_text_editor_core::ops::EditDelta;
namespace ops = nivora_widget_text_editor_core::ops;

using text_editor_core_test::at;

Cursor selecting(Position anchor, Position caret) {
  return Cursor{.anchor = anchor, .caret = caret, .preferred_col = caret.column};
}

// Runs an operation, checks that the delta undoes to the text before and
// re-applies to the text after, and returns the delta.
std::optional<EditDelta> run_checked(Buffer& b, Cursor& c, const std::function<std::optional<EditDelta>(Buffer&, Cursor&)>& op) {
  const std::string before_text = b.text();
  const Cursor before = c;
  auto delta = op(b, c);
  if (!delta) {
    EXPECT_EQ(b.text(), before_text) << "none must change nothing";
    EXPECT_EQ(c, before);
    return delta;
  }
  const std::string after_text = b.text();
  EXPECT_EQ(delta->before, before);
  EXPECT_EQ(delta->after, c);
  Buffer replay = b;
  EXPECT_EQ(delta->undo(replay), before);
  EXPECT_EQ(replay.text(), before_text);
  EXPECT_EQ(delta->apply(replay), c);
  EXPECT_EQ(replay.text(), after_text);
  return delta;
}

TEST(Ops, DeleteBackwardJoinsLinesAndUndoRestores) {
  Buffer b = Buffer::from_str("ab\ncd");
  Cursor c = at(1, 0);
  const auto d = run_checked(b, c, ops::delete_backward);
  ASSERT_TRUE(d);
  EXPECT_EQ(b.text(), "abcd");
  EXPECT_EQ(c.caret, (Position{0, 2}));
  EXPECT_EQ(d->start, 2u);
  EXPECT_EQ(d->removed, "\n");
  Cursor restored;
  EXPECT_EQ(d->undo(b), at(1, 0));
  EXPECT_EQ(b.text(), "ab\ncd");
  (void)restored;

  b.set_text("x");
  c = at(0, 0);
  EXPECT_FALSE(run_checked(b, c, ops::delete_backward));
}

TEST(Ops, DeleteBackwardWithAnEmptySelectionDeletesOneCharacter) {
  Buffer b = Buffer::from_str("abc");
  Cursor c = at(0, 1);
  c.move_right(b, true);
  c.move_left(b, true);
  ASSERT_TRUE(c.anchor);
  ASSERT_TRUE(run_checked(b, c, ops::delete_backward));
  EXPECT_EQ(b.text(), "bc");
  EXPECT_FALSE(c.anchor.has_value());
  EXPECT_FALSE(c.has_selection());
}

TEST(Ops, DeleteForward) {
  Buffer b = Buffer::from_str("ab\ncd");
  Cursor c = at(1, 2);
  EXPECT_FALSE(run_checked(b, c, ops::delete_forward));
  c = at(0, 2);
  const auto d = run_checked(b, c, ops::delete_forward);
  ASSERT_TRUE(d);
  EXPECT_EQ(b.text(), "abcd");
  EXPECT_EQ(c.caret, (Position{0, 2}));
  EXPECT_EQ(d->after, d->before);
}

TEST(Ops, DeleteWordBackwardAndForward) {
  Buffer b = Buffer::from_str("foo bar");
  Cursor c = at(0, 0);
  EXPECT_FALSE(run_checked(b, c, ops::delete_word_backward));
  c = at(0, 7);
  ASSERT_TRUE(run_checked(b, c, ops::delete_word_backward));
  EXPECT_EQ(b.text(), "foo ");
  b.set_text("foo bar");
  c = at(0, 4);
  ASSERT_TRUE(run_checked(b, c, ops::delete_word_backward));
  EXPECT_EQ(b.text(), "bar");
  EXPECT_EQ(c.caret, (Position{0, 0}));

  b.set_text("foo bar\nx");
  c = at(0, 0);
  ASSERT_TRUE(run_checked(b, c, ops::delete_word_forward));
  EXPECT_EQ(b.text(), "bar\nx");
  c = at(0, 3);
  EXPECT_FALSE(run_checked(b, c, ops::delete_word_forward));  // at the end of a line
  c = at(1, 1);
  EXPECT_FALSE(run_checked(b, c, ops::delete_word_forward));  // at the end of the text
}

TEST(Ops, NewlineKeepsTheLineIndentWhateverTheCaretColumn) {
  Buffer b = Buffer::from_str("    foo");
  Cursor c = at(0, 2);
  const auto d = run_checked(b, c, [](Buffer& b, Cursor& c) { return ops::insert_newline_auto_indent(b, c); });
  EXPECT_EQ(d->inserted, "\n    ");
  EXPECT_EQ(d->start, 2u);
  EXPECT_EQ(b.text(), "  \n      foo");
  EXPECT_EQ(c.caret, (Position{1, 4}));
}

TEST(Ops, IndentSeveralLinesAndOneUndoRestores) {
  Buffer b = Buffer::from_str("ab\ncd\nef");
  Cursor c = selecting({0, 2}, {2, 0});
  const auto d = run_checked(b, c, [](Buffer& b, Cursor& c) { return ops::indent_or_insert_tab(b, c, true, 4); });
  EXPECT_EQ(b.text(), "    ab\n    cd\n    ef");
  EXPECT_EQ(c.anchor, (Position{0, 6}));
  EXPECT_EQ(c.caret, (Position{2, 4}));
  EXPECT_EQ(d->undo(b), selecting({0, 2}, {2, 0}));
  EXPECT_EQ(b.text(), "ab\ncd\nef");
  // Without a selection over lines it inserts one unit (a TAB here).
  c = at(0, 1);
  run_checked(b, c, [](Buffer& b, Cursor& c) { return ops::indent_or_insert_tab(b, c, false, 4); });
  EXPECT_EQ(b.text(), "a\tb\ncd\nef");
  EXPECT_EQ(ops::indent_str(true, 0), "");
  EXPECT_EQ(ops::indent_str(false, 8), "\t");
}

TEST(Ops, DedentMovesTheCaretByTheAverage) {
  Buffer b = Buffer::from_str("    foobar\nbar");
  Cursor c = selecting({1, 0}, {0, 6});
  const auto d = run_checked(b, c, [](Buffer& b, Cursor& c) { return ops::dedent(b, c, true, 4); });
  ASSERT_TRUE(d);
  EXPECT_EQ(b.text(), "foobar\nbar");
  EXPECT_EQ(c.caret, (Position{0, 4}));
  d->undo(b);
  EXPECT_EQ(b.text(), "    foobar\nbar");

  b.set_text(" x");
  c = at(0, 1);
  EXPECT_FALSE(run_checked(b, c, [](Buffer& b, Cursor& c) { return ops::dedent(b, c, false, 4); }));
  EXPECT_FALSE(run_checked(b, c, [](Buffer& b, Cursor& c) { return ops::dedent(b, c, true, 0); }));
  const auto one = run_checked(b, c, [](Buffer& b, Cursor& c) { return ops::dedent(b, c, true, 4); });
  ASSERT_TRUE(one);
  EXPECT_EQ(one->removed, " ");
  EXPECT_EQ(one->inserted, "");
  EXPECT_EQ(c.caret, (Position{0, 0}));
}

struct CommentCase {
  const char* before;
  Cursor cursor;
  const char* after;  // nullptr: nothing changes
};

TEST(Ops, ToggleLineComment) {
  const CommentCase cases[] = {
      {"x\n\n    y", selecting({0, 0}, {2, 5}), "// x\n\n    // y"},
      {"// x\n\n    // y", selecting({0, 0}, {2, 5}), "x\n\n    y"},
      {"// a\nb", selecting({0, 0}, {1, 1}), "// // a\n// b"},
      {"a\nb", selecting({0, 0}, {1, 0}), "// a\nb"},  // ends at column 0: line 1 left out
      {"//a", at(0, 0), "a"},                          // no space to take after the prefix
      {"  \n", at(0, 0), nullptr},                     // only blank lines
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.before);
    Buffer b = Buffer::from_str(k.before);
    Cursor c = k.cursor;
    const auto d = run_checked(b, c, [](Buffer& b, Cursor& c) { return ops::toggle_line_comment(b, c, "//"); });
    EXPECT_EQ(d.has_value(), k.after != nullptr);
    if (k.after) {
      EXPECT_EQ(b.text(), k.after);
      EXPECT_FALSE(c.anchor.has_value());
    }
  }
  Buffer b = Buffer::from_str("x");
  Cursor c = at(0, 0);
  EXPECT_FALSE(run_checked(b, c, [](Buffer& b, Cursor& c) { return ops::toggle_line_comment(b, c, ""); }));
}

TEST(Ops, MoveAndDuplicateLines) {
  Buffer b = Buffer::from_str("a\nb\nc");
  Cursor c = at(2, 1);
  ASSERT_TRUE(run_checked(b, c, ops::move_line_up));
  EXPECT_EQ(b.text(), "a\nc\nb");
  EXPECT_EQ(c.caret, (Position{1, 1}));
  ASSERT_TRUE(run_checked(b, c, ops::move_line_down));
  EXPECT_EQ(b.text(), "a\nb\nc");
  EXPECT_EQ(c.caret, (Position{2, 1}));
  EXPECT_FALSE(run_checked(b, c, ops::move_line_down));
  c = at(0, 0);
  EXPECT_FALSE(run_checked(b, c, ops::move_line_up));

  b.set_text("c");
  c = at(0, 1);
  run_checked(b, c, [](Buffer& b, Cursor& c) { return ops::duplicate_line(b, c); });
  EXPECT_EQ(b.text(), "c\nc");
  EXPECT_EQ(c.caret, (Position{1, 1}));
}

// Lines that end with breaks other than LF keep them when moved or copied,
// and no line is joined onto another.
TEST(Ops, LineMovesKeepEveryLineEnding) {
  Buffer b = Buffer::from_str("x\r\ny\rz");
  Cursor c = at(1, 0);
  ASSERT_TRUE(run_checked(b, c, ops::move_line_up));
  EXPECT_EQ(b.text(), "y\rx\r\nz");
  EXPECT_EQ(b.len_lines(), 3u);
  c = at(1, 0);
  ASSERT_TRUE(run_checked(b, c, ops::move_line_down));
  EXPECT_EQ(b.text(), "y\rz\r\nx");
  EXPECT_EQ(b.len_lines(), 3u);
  c = at(0, 0);
  run_checked(b, c, [](Buffer& b, Cursor& c) { return ops::duplicate_line(b, c); });
  EXPECT_EQ(b.text(), "y\ry\rz\r\nx");
  EXPECT_EQ(b.len_lines(), 4u);
}

TEST(Ops, ReplaceSelection) {
  Buffer b = Buffer::from_str("abcd");
  Cursor c = selecting({0, 1}, {0, 3});
  const auto d = run_checked(b, c, [](Buffer& b, Cursor& c) { return ops::replace_selection(b, c, "X"); });
  EXPECT_EQ(b.text(), "aXd");
  EXPECT_EQ(c.caret, (Position{0, 2}));
  EXPECT_FALSE(c.anchor.has_value());
  // Invalid UTF-8 enters as U+FFFD, and the delta records what entered.
  const auto bad = run_checked(b, c, [](Buffer& b, Cursor& c) { return ops::replace_selection(b, c, "\xFF"); });
  EXPECT_EQ(bad->inserted, "\uFFFD");
  EXPECT_EQ(b.text(), "aX\uFFFDd");
  // A cursor far outside the text is clamped.
  c = at(SIZE_MAX, SIZE_MAX);
  run_checked(b, c, [](Buffer& b, Cursor& c) { return ops::replace_selection(b, c, "!"); });
  EXPECT_EQ(b.text(), "aX\uFFFDd!");
}

}  // namespace
