/*
 * Checks a text buffer on small literal texts whose lines, lengths and offsets are worked out by
 * hand. The same places are asked for as character offsets, as line and column, and as bytes, and
 * the answers have to agree on where a line ends. Indices past the end, up to SIZE_MAX, are passed
 * throughout and are expected to be clamped or to give an empty answer. Edits go through the same
 * buffer, so the later checks also show that the line counts follow each insertion and deletion.
 */
#include "nivora_widget_text_editor_core/buffer.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using nivora_widget_text_editor_core::buffer::Buffer;
using nivora_widget_text_editor_core::buffer::Position;

TEST(Buffer, EmptyBufferHasOneEmptyLine) {
  const Buffer b;
  EXPECT_TRUE(b.is_empty());
  EXPECT_EQ(b.len_lines(), 1u);
  EXPECT_EQ(b.line(0), "");
  EXPECT_EQ(b.line_len_chars(0), 0u);
  EXPECT_EQ(b.offset_to_pos(5), (Position{0, 0}));
  EXPECT_EQ(b.pos_to_offset(3, 7), 0u);
  EXPECT_EQ(b.line_lens(), (std::vector<std::size_t>{0}));
}

// One text with its expected lines, breaks included, and their lengths, which leave out LF and CR
// LF but count any other break.
struct LineCase {
  const char* text;
  std::vector<std::string> lines;
  std::vector<std::size_t> lens;
};

// In the third case the CR after the first pair is followed by another CR, so it ends a line
// alone, with length 1; the next CR joins the LF after it. The text ends in a break, hence the
// empty fourth line.
TEST(Buffer, LinesAndLengthsByTheBreakRules) {
  const LineCase cases[] = {
      {"a\n", {"a\n", ""}, {1, 0}},
      {"a\r\nb", {"a\r\n", "b"}, {1, 1}},  // CR LF is one break, like LF
      {"\r\n\r\r\n", {"\r\n", "\r", "\r\n", ""}, {0, 1, 0, 0}},
      {"a\rb", {"a\r", "b"}, {2, 1}},
      {"a\u2028b", {"a\u2028", "b"}, {2, 1}},
      {"\v\f\u0085\u2029", {"\v", "\f", "\u0085", "\u2029", ""}, {1, 1, 1, 1, 0}},
      {"\u00E9\U0001F600\n\n", {"\u00E9\U0001F600\n", "\n", ""}, {2, 0, 0}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.text);
    const Buffer b = Buffer::from_str(k.text);
    ASSERT_EQ(b.len_lines(), k.lines.size());
    for (std::size_t n = 0; n < k.lines.size(); ++n) {
      EXPECT_EQ(b.line(n), k.lines[n]);
      EXPECT_EQ(b.line_len_chars(n), k.lens[n]);
    }
    EXPECT_EQ(b.line_lens(), k.lens);
    // A line number past the last line is not clamped to it: the answer is an empty line of length
    // 0.
    EXPECT_EQ(b.line(k.lines.size()), "");
    EXPECT_EQ(b.line_len_chars(SIZE_MAX), 0u);
  }
}

TEST(Buffer, PositionsAreClamped) {
  const Buffer a_lf = Buffer::from_str("a\n");
  EXPECT_EQ(a_lf.pos_to_offset(1, 0), 2u);
  const Buffer b = Buffer::from_str("ab\ncd");
  EXPECT_EQ(b.pos_to_offset(9, 9), 5u);
  EXPECT_EQ(b.pos_to_offset(0, 9), 2u);  // the column stops at the line's length
  EXPECT_EQ(b.offset_to_pos(3), (Position{1, 0}));
  EXPECT_EQ(b.offset_to_pos(SIZE_MAX), (Position{1, 2}));
  EXPECT_EQ(b.pos_to_offset(SIZE_MAX, SIZE_MAX), 5u);
  EXPECT_EQ(b.char_to_line(SIZE_MAX), 1u);
  // Offset 2 is the LF itself, which still belongs to the line it ends; offset 3 is the first
  // character after it.
  EXPECT_EQ(b.char_to_line(2), 0u);
  EXPECT_EQ(b.char_to_line(3), 1u);
  EXPECT_EQ(b.char_to_byte(SIZE_MAX), 5u);
  EXPECT_EQ(b.line_to_byte(1), 3u);
  EXPECT_EQ(b.line_to_byte(SIZE_MAX), 5u);
  const Buffer crlf = Buffer::from_str("a\r\nb");
  EXPECT_EQ(crlf.pos_to_offset(0, 9), 1u);             // before the break, never inside it
  EXPECT_EQ(crlf.offset_to_pos(2), (Position{0, 1}));  // between CR and LF: the line's end
}

TEST(Buffer, SliceInsertDeleteAndCharAt) {
  Buffer b = Buffer::from_str("abc");
  // A range whose start is past its end is empty; it is not turned round. The reversed
  // delete_range below changes nothing for the same reason.
  EXPECT_EQ(b.slice(5, 2), "");
  EXPECT_EQ(b.slice(0, 1000), "abc");
  EXPECT_EQ(b.slice(SIZE_MAX, SIZE_MAX), "");
  b.set_text("ab");
  b.insert(1000, "!");
  EXPECT_EQ(b.text(), "ab!");
  EXPECT_EQ(b.char_at(2), U'!');
  EXPECT_EQ(b.char_at(3), std::nullopt);
  EXPECT_EQ(b.char_at(SIZE_MAX), std::nullopt);
  b.delete_range(1, SIZE_MAX);
  EXPECT_EQ(b.text(), "a");
  b.delete_range(1, 0);
  b.delete_range(SIZE_MAX, SIZE_MAX);
  EXPECT_EQ(b.text(), "a");
  b.replace_all("\u00E9t\u00E9");
  EXPECT_EQ(b.len_chars(), 3u);
  // The first character takes two bytes, so character 1 begins at byte 2.
  EXPECT_EQ(b.char_to_byte(1), 2u);
}

TEST(Buffer, InvalidUtf8BecomesReplacementCharacters) {
  // The literal is split because a hex escape takes in every hex digit that follows it, and b is
  // one.
  Buffer b = Buffer::from_str("a\xFF" "b\xE2\x82");
  // Each byte that does not begin a well-formed sequence is one U+FFFD.
  EXPECT_EQ(b.text(), "a\uFFFDb\uFFFD\uFFFD");
  // The inserted byte is mended by itself and adds one U+FFFD at offset 1, ahead of the one
  // already there.
  b.insert(1, "\xC3");
  EXPECT_EQ(b.text(), "a\uFFFD\uFFFDb\uFFFD\uFFFD");
  b.set_text("\xF0\x9F\x98");  // a truncated 4-byte character
  EXPECT_EQ(b.text(), "\uFFFD\uFFFD\uFFFD");
  b.set_text("\xED\xA0\x80");  // an encoded surrogate
  EXPECT_EQ(b.len_chars(), 3u);
}

// The pair is the column where the word before the caret starts and the text from there to the
// caret. Underscores, digits and accented letters belong to a word. With no word before the caret
// the start is the caret's own column, even column 12 on a line of 11 characters, while a line
// that does not exist gives column 0.
TEST(Buffer, CurrentWordPrefix) {
  const Buffer b = Buffer::from_str("foo_bar baz\n\u00E9t\u00E92x");
  EXPECT_EQ(b.current_word_prefix(0, 5), (std::pair<std::size_t, std::string>{0, "foo_b"}));
  EXPECT_EQ(b.current_word_prefix(0, 8), (std::pair<std::size_t, std::string>{8, ""}));
  EXPECT_EQ(b.current_word_prefix(0, 12), (std::pair<std::size_t, std::string>{12, ""}));  // past the break
  EXPECT_EQ(b.current_word_prefix(1, 99), (std::pair<std::size_t, std::string>{0, "\u00E9t\u00E92x"}));
  EXPECT_EQ(b.current_word_prefix(7, 3), (std::pair<std::size_t, std::string>{0, ""}));
}

TEST(Buffer, CopiesAreIndependentValues) {
  Buffer a = Buffer::from_str("one\ntwo");
  const Buffer copy = a;
  a.insert(3, " more");
  EXPECT_EQ(copy.text(), "one\ntwo");
  EXPECT_EQ(a.line(0), "one more\n");
}

}  // namespace

namespace {

using nivora_widget_text_editor_core::buffer::Buffer;
using nivora_widget_text_editor_core::buffer::Position;

TEST(BufferBadInput, TypingBetweenCrAndLfAndDeletingItAgain) {
  Buffer b = Buffer::from_str(std::string(1500, 'a') + "\r\n" + std::string(1500, 'b'));
  ASSERT_EQ(b.len_lines(), 2u);
  EXPECT_EQ(b.line_len_chars(0), 1500u);
  b.insert(1501, "x");
  EXPECT_EQ(b.len_lines(), 3u);  // a lone CR, then x and the LF
  EXPECT_EQ(b.line(1), "x\n");
  EXPECT_EQ(b.offset_to_pos(1501), (Position{1, 0}));
  b.delete_range(1501, 1502);
  EXPECT_EQ(b.len_lines(), 2u);
  EXPECT_EQ(b.line(0).size(), 1502u);
  EXPECT_EQ(b.pos_to_offset(0, SIZE_MAX), 1500u);
}

TEST(BufferBadInput, AMegabyteLineAndFourByteCharacters) {
  std::string line;
  for (int k = 0; k < 1 << 18; ++k) line += "\U0001F600";  // a megabyte of 4-byte characters
  Buffer b = Buffer::from_str(line);
  EXPECT_EQ(b.len_lines(), 1u);
  EXPECT_EQ(b.line_len_chars(0), std::size_t{1} << 18);
  // Every character takes four bytes, so character 1000 begins at byte 4000.
  EXPECT_EQ(b.char_to_byte(1000), 4000u);
  b.insert(SIZE_MAX, "\n");
  b.insert(300, "\xF0\x9F");  // half a character enters as one U+FFFD a byte
  EXPECT_EQ(b.char_at(300), U'\uFFFD');
  EXPECT_EQ(b.char_at(301), U'\uFFFD');
  EXPECT_EQ(b.len_lines(), 2u);
  EXPECT_EQ(b.offset_to_pos(SIZE_MAX), (Position{1, 0}));
  // The line holds its 2^18 characters and the two U+FFFD; the LF appended above is not counted.
  EXPECT_EQ(b.pos_to_offset(0, SIZE_MAX), (std::size_t{1} << 18) + 2);
  EXPECT_EQ(b.slice(299, 303), "\U0001F600\uFFFD\uFFFD\U0001F600");
}

}  // namespace

namespace {

// By the break rules the text has five lines, but only its two LFs start a new row here, so there
// are three. The CR is one byte and U+2028 three, which puts the LFs at bytes 7 and 10 and the row
// starts at 0, 8 and 11. Byte 9, the CR before the second LF, is still in row 1.
TEST(Buffer, ParserRowsCountLfOnly) {
  const Buffer b = Buffer::from_str("a\rb\u2028c\nd\r\ne");
  EXPECT_EQ(b.len_lines(), 5u);
  EXPECT_EQ(b.byte_to_lf_row(0), 0u);
  EXPECT_EQ(b.byte_to_lf_row(7), 0u);   // before the LF, past a CR and an LS
  EXPECT_EQ(b.byte_to_lf_row(9), 1u);
  EXPECT_EQ(b.byte_to_lf_row(SIZE_MAX), 2u);
  EXPECT_EQ(b.lf_row_to_byte(1), 8u);
  EXPECT_EQ(b.lf_row_to_byte(2), 11u);
  EXPECT_EQ(b.lf_row_to_byte(SIZE_MAX), 11u);
  EXPECT_EQ(b.len_bytes(), 12u);
}

}  // namespace
