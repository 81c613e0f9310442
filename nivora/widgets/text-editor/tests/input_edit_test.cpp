#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nivora_widget_text_editor/input_edit.hpp"
#include "nivora_widget_text_editor/state.hpp"

namespace {

using namespace nivora_widget_text_editor;
using nivora_widget_text_editor_core::buffer::Buffer;
using nivora_widget_text_editor_core::ops::EditDelta;

// The point of byte `offset` as a parser counts it, by walking the bytes.
input_edit::TreePoint brute_point(std::string_view text, std::size_t offset) {
  input_edit::TreePoint point{0, 0};
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++point.row;
      point.column = 0;
    } else {
      ++point.column;
    }
  }
  return point;
}

bool same_point(input_edit::TreePoint a, input_edit::TreePoint b) { return a.row == b.row && a.column == b.column; }

// The text before the change is the one after it with the change undone.
TEST(ComputeInputEdit, MatchesAByteWalkOfTheTextsBeforeAndAfter) {
  struct Case {
    std::string before;
    std::size_t start;  // character index
    std::size_t removed_chars;
    std::string inserted;
  };
  const std::vector<Case> cases{
      {"", 0, 0, "x"},
      {"abc", 1, 1, ""},
      {"abc\ndef", 5, 1, "Z\nY"},
      {"ab\ncd\nef", 1, 5, ""},                 // removal across two LFs
      {"ab\ncd\nef", 1, 5, "1\n2\n3\n"},        // replacement ending with an LF
      {"a\rb c", 3, 0, "X"},                    // a lone CR starts a line, not a row
      {"a\r\nb", 3, 1, "é"},                     // CR LF is one row break
      {"x\xE2\x80\xA8y z", 4, 1, "w"},           // U+2028 starts a line, not a row
      {"\v\f\xC2\x85z", 3, 1, "q\n"},            // VT, FF, NEL
      {"ñ\nüé\xE2\x80\xA9tail", 5, 2, "日本"},  // U+2029 and multibyte columns
  };
  for (const Case& c : cases) {
    Buffer buffer = Buffer::from_str(c.before);
    const std::string removed = buffer.slice(c.start, c.start + c.removed_chars);
    buffer.delete_range(c.start, c.start + c.removed_chars);
    buffer.insert(c.start, c.inserted);
    const std::string after = buffer.text();

    const auto edit = input_edit::edit_in(buffer, c.start, removed, c.inserted);
    const std::size_t start_byte = Buffer::from_str(c.before).char_to_byte(c.start);
    EXPECT_EQ(edit.start_byte, start_byte) << c.before;
    EXPECT_EQ(edit.old_end_byte, start_byte + removed.size());
    EXPECT_EQ(edit.new_end_byte, start_byte + c.inserted.size());
    EXPECT_TRUE(same_point(edit.start_point, brute_point(c.before, start_byte))) << c.before;
    EXPECT_TRUE(same_point(edit.old_end_point, brute_point(c.before, start_byte + removed.size()))) << c.before;
    EXPECT_TRUE(same_point(edit.new_end_point, brute_point(after, start_byte + c.inserted.size()))) << c.before;

    // The same through the spelled-out form the per-cursor loop uses.
    const input_edit::TreePoint p = brute_point(c.before, start_byte);
    const auto direct = input_edit::compute_input_edit(start_byte, p.row, p.column, EditDelta{{}, {}, removed, c.inserted, c.start});
    EXPECT_TRUE(same_point(direct.new_end_point, edit.new_end_point));
    EXPECT_TRUE(same_point(direct.old_end_point, edit.old_end_point));
  }
}

TEST(ComputeInputEdit, EndPointsFollowTheRule) {
  // Removed "ab\ncd" and inserted "xyz" at byte 10, row 2, column 4.
  const auto edit = input_edit::compute_input_edit(10, 2, 4, EditDelta{{}, {}, "ab\ncd", "xyz", 0});
  EXPECT_EQ(edit.old_end_byte, 15U);
  EXPECT_EQ(edit.new_end_byte, 13U);
  EXPECT_TRUE(same_point(edit.old_end_point, {3, 2}));
  EXPECT_TRUE(same_point(edit.new_end_point, {2, 7}));
}

TEST(ComputeInputEdit, EditsAfterALoneCrOrLineSeparatorKeepParserRows) {
  for (const std::string text : {"a\rb", "a\xE2\x80\xA8" "b"}) {
    state::EditorState editor;
    editor.set_text(text);
    (void)editor.take_pending_edits();
    editor.apply_edit_all_co("X", false);
    const auto work = editor.take_pending_edits();
    ASSERT_EQ(work.edits.size(), 1U);
    EXPECT_EQ(work.edits[0].start_point.row, 0U) << "the buffer's line 1 is the parser's row 0";
    EXPECT_EQ(work.edits[0].start_point.column, text.size());
  }
}

}  // namespace
