// Parts of a line's spans replaced: the spans around them cut, moved and
// joined as a gap filling of the whole edited line would give them.
#include <gtest/gtest.h>

#include <vector>

#include "../src/highlight_span_splice.hpp"

namespace {

using namespace nivora_widget_text_editor_core::highlight;

// Each part cut, joined and moved by what the parts before it added or
// removed, the spans between parts kept, also a span that reaches over more
// than one part.
TEST(SpliceColumns, KeepsCutsMovesAndJoinsTheSpansAround) {
  constexpr TokenKind P = TokenKind::Plain;
  constexpr TokenKind I = TokenKind::Identifier;
  constexpr TokenKind K = TokenKind::Keyword;
  constexpr TokenKind S = TokenKind::String;
  struct Case {
    const char* name;
    std::vector<Span> line;
    std::vector<detalle::ReplacedColumns> parts;  // old from, old to, new from, new to, middle
    std::vector<Span> want;
  };
  const Case cases[] = {
      {"a token grows",
       {{0, 2, I}, {2, 3, P}, {3, 5, I}, {5, 6, P}},
       {{3, 5, 3, 6, {{3, 6, I}}}},
       {{0, 2, I}, {2, 3, P}, {3, 6, I}, {6, 7, P}}},
      {"plain gaps cut at both ends join the middle's",
       {{0, 2, I}, {2, 6, P}, {6, 8, I}, {8, 12, P}, {12, 14, I}},
       {{4, 10, 4, 9, {{4, 5, P}, {5, 6, K}, {6, 9, P}}}},
       {{0, 2, I}, {2, 5, P}, {5, 6, K}, {6, 11, P}, {11, 13, I}}},
      {"the whole line", {{0, 3, I}}, {{0, 3, 0, 4, {{0, 4, K}}}}, {{0, 4, K}}},
      {"inside one plain span",
       {{0, 10, P}},
       {{3, 5, 3, 6, {{3, 4, P}, {4, 5, S}, {5, 6, P}}}},
       {{0, 4, P}, {4, 5, S}, {5, 11, P}}},
      {"a token between two gaps deleted", {{0, 3, P}, {3, 5, K}, {5, 9, P}}, {{3, 5, 3, 3, {{3, 3, P}}}}, {{0, 7, P}}},
      {"next to tokens, nothing joins",
       {{0, 2, K}, {2, 4, I}, {4, 6, K}},
       {{2, 4, 2, 5, {{2, 5, S}}}},
       {{0, 2, K}, {2, 5, S}, {5, 7, K}}},
      // "ab cd ef gh": the first part ("cd", at 3) grows by two characters;
      // the second (" gh", at 8) loses one and becomes a space and a string.
      {"tokens between two parts",
       {{0, 2, I}, {2, 3, P}, {3, 5, I}, {5, 6, P}, {6, 8, K}, {8, 9, P}, {9, 11, I}},
       {{3, 5, 3, 7, {{3, 7, K}}}, {8, 11, 10, 12, {{10, 11, P}, {11, 12, S}}}},
       {{0, 2, I}, {2, 3, P}, {3, 7, K}, {7, 8, P}, {8, 10, K}, {10, 11, P}, {11, 12, S}}},
      // A part that adds spans and one that removes them: the spans after
      // it move along the line, right or left, and by its columns.
      {"a part that adds spans, many after it",
       {{0, 3, I}, {3, 4, P}, {4, 6, K}, {6, 7, P}, {7, 9, I}, {9, 10, P}, {10, 12, S}},
       {{0, 3, 0, 5, {{0, 1, K}, {1, 2, P}, {2, 5, I}}}},
       {{0, 1, K}, {1, 2, P}, {2, 5, I}, {5, 6, P}, {6, 8, K}, {8, 9, P}, {9, 11, I}, {11, 12, P}, {12, 14, S}}},
      {"a part that removes spans, many after it",
       {{0, 2, S},
        {2, 3, P},
        {3, 4, K},
        {4, 5, P},
        {5, 8, I},
        {8, 9, P},
        {9, 11, K},
        {11, 12, P},
        {12, 14, I},
        {14, 15, P}},
       {{3, 8, 3, 6, {{3, 6, I}}}},
       {{0, 2, S}, {2, 3, P}, {3, 6, I}, {6, 7, P}, {7, 9, K}, {9, 10, P}, {10, 12, I}, {12, 13, P}}},
      {"one plain span under two parts",
       {{0, 10, P}},
       {{2, 3, 2, 4, {{2, 4, K}}}, {6, 7, 7, 8, {{7, 8, S}}}},
       {{0, 2, P}, {2, 4, K}, {4, 7, P}, {7, 8, S}, {8, 11, P}}},
  };
  for (const Case& c : cases) {
    std::vector<Span> line = c.line;
    std::vector<Span> spare{{0, 1, S}};  // left over from another line: overwritten
    detalle::splice_columns(line, c.parts, spare);
    EXPECT_EQ(line, c.want) << c.name;
  }
}

}  // namespace
