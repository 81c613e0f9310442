/*
 * Moves a cursor through small buffers and checks its caret, its anchor and the preferred column
 * that vertical moves aim for. The flag given to each motion says whether it extends the
 * selection: true keeps the anchor, or sets one where the caret was, and false drops it. Motions
 * are handed the buffer on each call, so a caret that no longer fits the text is clamped when it
 * is used. The last tests build whole selections from a place in the text, by word and by
 * paragraph.
 */
#include "nivora_widget_text_editor_core/cursor.hpp"

#include "cursor_at.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using nivora_widget_text_editor_core::buffer::Buffer;
using nivora_widget_text_editor_core::buffer::Position;
using nivora_widget_text_editor_core::cursor::Cursor;

using text_editor_core_test::at;

TEST(Cursor, LeftAndRightStopAtTheEndsAndCrossLines) {
  const Buffer b = Buffer::from_str("ab\ncd");
  Cursor c = at(0, 0);
  c.move_left(b, false);
  EXPECT_EQ(c.caret, (Position{0, 0}));
  EXPECT_EQ(c.preferred_col, 0u);
  c = at(1, 2);
  c.move_right(b, false);
  EXPECT_EQ(c.caret, (Position{1, 2}));
  EXPECT_EQ(c.preferred_col, 2u);
  c = at(1, 0);
  c.move_left(b, false);
  EXPECT_EQ(c.caret, (Position{0, 2}));
  c.move_right(b, false);
  EXPECT_EQ(c.caret, (Position{1, 0}));
  // A caret left past the text by an edit is handled.
  c = at(SIZE_MAX, SIZE_MAX);
  // Clamped to (1, 2), the caret has nothing to its right or below it, so only the word motion
  // moves it, back to the start of cd.
  c.move_right(b, false);
  c.move_down(b, false);
  c.move_word_left(b, false);
  EXPECT_EQ(c.caret, (Position{1, 0}));
}

TEST(Cursor, VerticalMovesKeepThePreferredColumn) {
  const Buffer b = Buffer::from_str("abcdef\nxy");
  Cursor c = at(0, 5);
  c.move_down(b, false);
  EXPECT_EQ(c.caret, (Position{1, 2}));
  EXPECT_EQ(c.preferred_col, 5u);
  c.move_up(b, false);
  EXPECT_EQ(c.caret, (Position{0, 5}));
  c = at(0, 3);
  c.preferred_col = 3;
  c.move_up(b, false);
  EXPECT_EQ(c.caret, (Position{0, 0}));
  EXPECT_EQ(c.preferred_col, 3u);
  c = at(1, 0);
  c.move_down(b, false);
  EXPECT_EQ(c.caret, (Position{1, 2}));
}

TEST(Cursor, PagesAndDocumentEnd) {
  std::string text;
  for (int k = 0; k < 20; ++k) text += "line " + std::to_string(k) + "\n";
  const Buffer b = Buffer::from_str(text);
  Cursor c = at(5, 3);
  c.move_page_up(b, false, 12);
  EXPECT_EQ(c.caret, (Position{0, 3}));
  // Adding this page size to the line number would overflow, yet the caret has to stop on the last
  // line.
  c.move_page_down(b, false, SIZE_MAX);
  EXPECT_EQ(c.caret, (Position{20, 0}));  // the empty last line
  EXPECT_EQ(c.preferred_col, 3u);
  // The caret stood at column 0 of the empty line, but the preferred column 3 survived and applies
  // again here.
  c.move_page_up(b, false, 1);
  EXPECT_EQ(c.caret, (Position{19, 3}));
  c.move_doc_end(b, false);
  EXPECT_EQ(c.caret, (Position{20, 0}));
  c = at(2, 0);
  c.move_end(b, false);
  EXPECT_EQ(c.caret, (Position{2, 6}));
}

// The first press goes to the first character that is not blank, column 4; pressed there, home
// goes to column 0, and from column 0 back to 4.
TEST(Cursor, SmartHomeAlternates) {
  const Buffer b = Buffer::from_str("    foo\n   \n");
  Cursor c = at(0, 6);
  c.move_home(b, false);
  EXPECT_EQ(c.caret.column, 4u);
  c.move_home(b, false);
  EXPECT_EQ(c.caret.column, 0u);
  c.move_home(b, false);
  EXPECT_EQ(c.caret.column, 4u);
  c = at(1, 1);
  c.move_home(b, false);
  EXPECT_EQ(c.caret.column, 3u);  // a line of blanks: its length
}

// Left stops at the start of a word and right at the start of the next, so one step from 4 to 0
// passes both the dot and foo. Unlike plain left and right, word motions do not cross a line
// break.
TEST(Cursor, WordMotions) {
  const Buffer b = Buffer::from_str("foo.bar");
  Cursor c = at(0, 7);
  c.move_word_left(b, false);
  EXPECT_EQ(c.caret.column, 4u);
  c.move_word_left(b, false);
  EXPECT_EQ(c.caret.column, 0u);
  c.move_word_right(b, false);
  EXPECT_EQ(c.caret.column, 4u);
  const Buffer lines = Buffer::from_str("ab\ncd");
  c = at(1, 0);
  c.move_word_left(lines, false);
  EXPECT_EQ(c.caret, (Position{1, 0}));
  c = at(0, 2);
  c.move_word_right(lines, false);
  EXPECT_EQ(c.caret, (Position{0, 2}));
  const Buffer unicode = Buffer::from_str("\u00E9t\u00E9_2 \u4E2D\u6587");
  c = at(0, 0);
  c.move_word_right(unicode, false);
  // Accented letters, the underscore and the digit form one word, and the motion also passes the
  // blank after it; the two ideographs are then taken as one word.
  EXPECT_EQ(c.caret.column, 6u);
  c.move_word_right(unicode, false);
  EXPECT_EQ(c.caret.column, 8u);
}

TEST(Cursor, ExtendingAndTheEmptySelection) {
  const Buffer b = Buffer::from_str("abc");
  Cursor c = at(0, 1);
  c.move_right(b, true);
  EXPECT_EQ(c.anchor, (Position{0, 1}));
  EXPECT_EQ(c.caret, (Position{0, 2}));
  EXPECT_TRUE(c.has_selection());
  EXPECT_EQ(c.selection_range(b), (std::pair<std::size_t, std::size_t>{1, 2}));
  // Back at its anchor the cursor keeps it, but an empty range is no selection. Only the next move
  // without extending removes the anchor.
  c.move_left(b, true);
  EXPECT_EQ(c.anchor, c.caret);
  EXPECT_FALSE(c.has_selection());
  c.move_left(b, false);
  EXPECT_FALSE(c.anchor.has_value());
  EXPECT_EQ(c.selection_range(b), (std::pair<std::size_t, std::size_t>{0, 0}));
  c.set_caret(b, 9, 9);
  EXPECT_EQ(c.caret, (Position{0, 3}));
  // The preferred column takes the clamped column 3, not the 9 asked for.
  EXPECT_EQ(c.preferred_col, 3u);
}

// A place to select at and the cursor expected there; no anchor means a bare caret with nothing
// selected.
struct WordCase {
  const char* text;
  std::size_t line, column;
  std::optional<Position> anchor;
  Position caret;
};

// Just after a word, that word is taken rather than the blank on the caret. After a dot the
// outcome depends on what follows: at the end of the text the dot is selected, before a line break
// nothing is.
TEST(Cursor, SelectWord) {
  const WordCase cases[] = {
      {"foo bar", 0, 1, Position{0, 0}, {0, 3}},
      {"foo bar", 0, 3, Position{0, 0}, {0, 3}},  // just after a word
      {"foo bar", 0, 4, Position{0, 4}, {0, 7}},
      {"a.   .b", 0, 2, Position{0, 2}, {0, 5}},  // a run of blanks
      {"x.\ny", 0, 2, std::nullopt, {0, 2}},      // end of a line after a dot
      {"xy\nz", 0, 2, Position{0, 0}, {0, 2}},    // end of a line after a word
      {"ab.", 0, 3, Position{0, 2}, {0, 3}},      // end of the text after a dot
      {"", 0, 0, std::nullopt, {0, 0}},
      {"a ", 0, 2, Position{0, 1}, {0, 2}},        // end of the text after a blank
      {"a;;", 0, 3, Position{0, 1}, {0, 3}},       // end of the text after other characters
      {"ab\r\ncd", 0, 9, Position{0, 0}, {0, 2}},  // the end of a CR LF line, after a word
      {"a.\r\nb", 0, 2, std::nullopt, {0, 2}},     // the CR of CR LF is no blank: a bare caret
      {"a. \r\nb", 0, 2, Position{0, 2}, {0, 3}},  // blanks stop at CR LF
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.text) + " @" + std::to_string(k.column));
    const Buffer b = Buffer::from_str(k.text);
    const Cursor c = Cursor::select_word(b, k.line, k.column);
    EXPECT_EQ(c.anchor, k.anchor);
    EXPECT_EQ(c.caret, k.caret);
    EXPECT_EQ(c.preferred_col, k.caret.column);
  }
}

TEST(Cursor, SelectParagraph) {
  const Buffer b = Buffer::from_str("a\nb\n \t\nc");
  Cursor c = Cursor::select_paragraph(b, 1);
  EXPECT_EQ(c.anchor, (Position{0, 0}));
  EXPECT_EQ(c.caret, (Position{1, 1}));
  c = Cursor::select_paragraph(b, 2);
  EXPECT_EQ(c.anchor, (Position{2, 0}));
  EXPECT_EQ(c.caret, (Position{2, 2}));
  c = Cursor::select_paragraph(b, SIZE_MAX);
  EXPECT_EQ(c.anchor, (Position{3, 0}));
  EXPECT_EQ(c.caret, (Position{3, 1}));
}

}  // namespace
