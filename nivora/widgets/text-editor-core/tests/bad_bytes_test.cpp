// Text with bytes that do not begin a well-formed UTF-8 sequence: the buffer,
// its line lengths, find, bracket matching, the edit operations and the plain
// highlighter all read each such byte as one character (U+FFFD).
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "cursor_at.hpp"
#include "nivora_widget_text_editor_core/bracket.hpp"
#include "nivora_widget_text_editor_core/find.hpp"
#include "nivora_widget_text_editor_core/highlight/span.hpp"
#include "nivora_widget_text_editor_core/ops.hpp"
#include "plat/base/utf8.hpp"
#include "plat/testing/bad_utf8.hpp"

namespace {

namespace core = nivora_widget_text_editor_core;
using core::buffer::Buffer;
using core::buffer::Position;
using text_editor_core_test::at;

TEST(BadBytes, EachByteThatStartsNoSequenceIsOneCharacterEverywhere) {
  for (const plat::testing::BadUtf8Case& c : plat::testing::kBadUtf8Cases) {
    SCOPED_TRACE(c.name);
    const std::size_t n = c.chars;
    // bad ( bad x ) LF bad y
    const Buffer buffer = Buffer::from_str(c.bytes + "(" + c.bytes + "x)\n" + c.bytes + "y");
    EXPECT_EQ(buffer.len_chars(), 3 * n + 5);
    EXPECT_EQ(buffer.line_lens(), (std::vector<std::size_t>{2 * n + 3, n + 1}));

    // The buffer holds each bad byte as U+FFFD: a search for it, read back
    // as a character when the case is ignored, finds the last one before x.
    using Matches = std::vector<std::pair<std::size_t, std::size_t>>;
    const Matches replacement = plat::base::is_valid_utf8(c.bytes) ? Matches{} : Matches{{2 * n, 2 * n + 2}};
    for (const bool case_sensitive : {true, false}) {
      const auto matches = core::find::all_matches(buffer, core::find::FindQuery{"x)", case_sensitive});
      EXPECT_EQ(matches, (Matches{{2 * n + 1, 2 * n + 3}})) << case_sensitive;
      EXPECT_EQ(core::find::all_matches(buffer, core::find::FindQuery{"\uFFFDx", case_sensitive}), replacement)
          << case_sensitive;
    }

    const Position open{0, n};
    const Position close{0, 2 * n + 2};
    EXPECT_EQ(core::bracket::find_bracket_pair(buffer, at(0, n)), std::pair(open, close));
    EXPECT_EQ(core::bracket::find_bracket_pair(buffer, at(0, 2 * n + 2)), std::pair(close, open));

    const auto lines = core::highlight::plain_lines(c.bytes + "(\n" + c.bytes);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].front().end, n + 1);
    EXPECT_EQ(lines[1].front().end, n);

    Buffer typed = Buffer::from_str("ab");
    auto cursor = at(0, 1);
    const auto delta = core::ops::replace_selection(typed, cursor, c.bytes);
    EXPECT_EQ(cursor.caret, (Position{0, 1 + n})) << "the caret goes after what was inserted";
    EXPECT_EQ(typed.len_chars(), 2 + n);
    EXPECT_EQ(typed.char_at(1 + n), U'b');
    EXPECT_EQ(delta.inserted.size(), 3 * n) << "each character three bytes, U+FFFD or the euro sign";
  }
}

}  // namespace
