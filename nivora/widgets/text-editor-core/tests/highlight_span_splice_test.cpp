// Part of a line's spans replaced: the spans around it cut, moved and joined
// as a gap filling of the whole edited line would give them.
#include <gtest/gtest.h>

#include <vector>

#include "../src/highlight_span_splice.hpp"

namespace {

using namespace nivora_widget_text_editor_core::highlight;

TEST(SpliceColumns, KeepsCutsMovesAndJoinsTheSpansAround) {
  constexpr TokenKind P = TokenKind::Plain;
  constexpr TokenKind I = TokenKind::Identifier;
  constexpr TokenKind K = TokenKind::Keyword;
  constexpr TokenKind S = TokenKind::String;
  struct Case {
    const char* name;
    std::vector<Span> line;
    std::size_t from, old_to, new_to;
    std::vector<Span> middle;
    std::vector<Span> want;
  };
  const Case cases[] = {
      {"a token grows",
       {{0, 2, I}, {2, 3, P}, {3, 5, I}, {5, 6, P}},
       3,
       5,
       6,
       {{3, 6, I}},
       {{0, 2, I}, {2, 3, P}, {3, 6, I}, {6, 7, P}}},
      {"plain gaps cut at both ends join the middle's",
       {{0, 2, I}, {2, 6, P}, {6, 8, I}, {8, 12, P}, {12, 14, I}},
       4,
       10,
       9,
       {{4, 5, P}, {5, 6, K}, {6, 9, P}},
       {{0, 2, I}, {2, 5, P}, {5, 6, K}, {6, 11, P}, {11, 13, I}}},
      {"the whole line", {{0, 3, I}}, 0, 3, 4, {{0, 4, K}}, {{0, 4, K}}},
      {"inside one plain span",
       {{0, 10, P}},
       3,
       5,
       6,
       {{3, 4, P}, {4, 5, S}, {5, 6, P}},
       {{0, 4, P}, {4, 5, S}, {5, 11, P}}},
      {"a token between two gaps deleted", {{0, 3, P}, {3, 5, K}, {5, 9, P}}, 3, 5, 3, {{3, 3, P}}, {{0, 7, P}}},
      {"next to tokens, nothing joins",
       {{0, 2, K}, {2, 4, I}, {4, 6, K}},
       2,
       4,
       5,
       {{2, 5, S}},
       {{0, 2, K}, {2, 5, S}, {5, 7, K}}},
  };
  for (const Case& c : cases) {
    std::vector<Span> line = c.line;
    detalle::splice_columns(line, c.from, c.old_to, c.new_to, c.middle);
    EXPECT_EQ(line, c.want) << c.name;
  }
}

}  // namespace
