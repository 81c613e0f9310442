#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nivora_widget_text_editor_core/highlight/span.hpp"
#include "spans_text.hpp"

namespace {

using namespace nivora_widget_text_editor_core::highlight;

constexpr TokenKind P = TokenKind::Plain;

TEST(Lines, SplitAtLineFeedsOnly) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", {""}},
      {"a", {"a"}},
      {"a\n", {"a", ""}},
      {"\n\n", {"", "", ""}},
      {"a\r\nb", {"a", "b"}},
      {"\r\n", {"", ""}},
      {"a\rb", {"a\rb"}},            // a lone CR stays in its line
      {"a\r", {"a\r"}},
      {"a\r\r\nb", {"a\r", "b"}},    // only the CR right before the LF goes
      {"a\u2028b\vc", {"a\u2028b\vc"}},  // other breaks are ordinary characters
  };
  for (const auto& [text, expected] : cases) {
    std::vector<std::string> got;
    for (std::string_view line : iterate_lines(text)) got.emplace_back(line);
    EXPECT_EQ(got, expected) << text;
  }
}

TEST(Lines, PlainLinesCountCharacters) {
  EXPECT_EQ(plain_lines(""), (std::vector<std::vector<Span>>{{{0, 0, P}}}));
  EXPECT_EQ(plain_lines("héllo 𝄞\r\n\nx\r"),
            (std::vector<std::vector<Span>>{{{0, 7, P}}, {{0, 0, P}}, {{0, 2, P}}}));
}

// Invalid UTF-8 counts as the tokenizers count it: each byte that does not
// begin a well-formed sequence is one character.
TEST(Lines, PlainLinesCountEachBadByteAsOneCharacter) {
  struct Case {
    const char* text;
    std::size_t columns;
  };
  const Case cases[] = {
      {"x\xe2\x82", 3},         // a truncated sequence
      {"\xff\xfe", 2},          // bytes that never begin one
      {"a\x80\x80" "b", 4},        // stray continuation bytes
      {"\xed\xa0\x80", 3},      // an encoded surrogate
      {"\xc0\xaf é", 4},        // an overlong form, then valid text
      {"\xf0\x9f\x98\x80", 1},  // a whole four-byte character
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plain_lines(c.text), (std::vector<std::vector<Span>>{{{0, c.columns, P}}})) << c.text;
    EXPECT_EQ(plain_lines(c.text).front().front().end, spans_text::decode(c.text).size()) << c.text;
  }
}

TEST(Lines, FillGaps) {
  const auto K = TokenKind::Keyword;
  const auto S = TokenKind::String;
  struct Case {
    std::vector<Span> spans;
    std::size_t length;
    std::vector<Span> filled;
  };
  const Case cases[] = {
      {{}, 0, {{0, 0, P}}},
      {{}, 5, {{0, 5, P}}},
      {{{2, 4, K}, {3, 6, S}}, 8, {{0, 2, P}, {2, 4, K}, {4, 6, S}, {6, 8, P}}},
      {{{0, 5, K}, {1, 2, S}}, 5, {{0, 5, K}}},            // wholly under an earlier span: dropped
      {{{0, 3, K}, {3, 5, S}}, 5, {{0, 3, K}, {3, 5, S}}},  // no gaps, nothing added
      {{{1, 2, K}}, 1, {{0, 1, P}, {1, 2, K}}},             // a span past the line end is kept
  };
  for (const auto& [spans, length, filled] : cases) EXPECT_EQ(fill_gaps(spans, length), filled);
}

}  // namespace
