#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "cursor_at.hpp"
#include "nivora_widget_text_editor_core/bracket.hpp"

namespace {

using nivora_widget_text_editor_core::bracket::find_bracket_pair;
using nivora_widget_text_editor_core::buffer::Buffer;
using nivora_widget_text_editor_core::buffer::Position;
using text_editor_core_test::at;

using Pair = std::optional<std::pair<Position, Position>>;

Pair pair(Position bracket, Position partner) { return std::pair{bracket, partner}; }

struct Case {
  std::string text;
  Position caret;
  Pair expected;
};

void expect_pairs(std::span<const Case> cases) {
  for (const Case& c : cases) {
    const Buffer buffer = Buffer::from_str(c.text);
    EXPECT_EQ(find_bracket_pair(buffer, at(c.caret.line, c.caret.column)), c.expected)
        << '"' << c.text << "\" at " << c.caret.line << ':' << c.caret.column;
  }
}

TEST(Bracket, PairsAroundTheCaret) {
  const Case cases[] = {
      {"f(a[b]c)", {0, 1}, pair({0, 1}, {0, 7})},  // on the opening parenthesis
      {"f(a[b]c)", {0, 8}, pair({0, 7}, {0, 1})},  // just after the closing one
      {"f(a[b]c)", {0, 3}, pair({0, 3}, {0, 5})},
      {"f(a[b]c)", {0, 4}, pair({0, 3}, {0, 5})},  // on b: the bracket before the caret
      {"f(a[b]c)", {0, 5}, pair({0, 5}, {0, 3})},  // on the closing square bracket
      {"f(a[b]c)", {0, 2}, pair({0, 1}, {0, 7})},
      {"f(a[b]c)", {0, 0}, std::nullopt},
      {"(]", {0, 0}, std::nullopt},
      {"(\n)", {0, 0}, pair({0, 0}, {1, 0})},  // across lines
      {"(\n)", {1, 0}, pair({1, 0}, {0, 0})},
      {")(", {0, 1}, std::nullopt},  // the closing bracket before the caret has nothing before it
      {")", {0, 0}, std::nullopt},
      {"", {0, 0}, std::nullopt},
      {"x", {0, 1}, std::nullopt},
      // Nesting counts only brackets of the same kind.
      {"((x))", {0, 0}, pair({0, 0}, {0, 4})},
      {"((x))", {0, 5}, pair({0, 4}, {0, 0})},
      {"([)]", {0, 0}, pair({0, 0}, {0, 2})},
      {"([)]", {0, 1}, pair({0, 1}, {0, 3})},
      {"{[(})]", {0, 0}, pair({0, 0}, {0, 3})},
      // An unmatched bracket on the caret falls back to the one before it.
      {"()(", {0, 2}, pair({0, 1}, {0, 0})},
      {"(x)", {0, 3}, pair({0, 2}, {0, 0})},
      // Columns count characters, not bytes.
      {"ñ(ñé)", {0, 1}, pair({0, 1}, {0, 4})},
      {"ñ(ñé)", {0, 5}, pair({0, 4}, {0, 1})},
      {"a\r\n(b\u2028)", {1, 0}, pair({1, 0}, {2, 0})},
      // A caret past the end of the line is clamped to it.
      {"(x)\ny", {0, 40}, pair({0, 2}, {0, 0})},
      {"(x)", {9, 9}, pair({0, 2}, {0, 0})},
  };
  expect_pairs(cases);
}

// The search knows no language: brackets inside strings and comments count
// like any other character.
TEST(Bracket, StringsAndCommentsAreOrdinaryText) {
  const Case cases[] = {
      {"f(\"(\")", {0, 1}, std::nullopt},              // the quoted ( takes the ) away
      {"f(\")\")", {0, 1}, pair({0, 1}, {0, 3})},      // the quoted ) is the partner
      {"( // )\n)", {0, 0}, pair({0, 0}, {0, 5})},     // a ) in a comment
      {"/* { */ }", {0, 3}, pair({0, 3}, {0, 8})},
      {"'['; ]", {0, 6}, pair({0, 5}, {0, 1})},
  };
  expect_pairs(cases);
}

// Partners a megabyte away are found, and unmatched brackets scan the whole
// text and answer none; multi-byte characters on the way keep the columns
// right across the blocks the scan reads.
TEST(Bracket, AcrossAMegabyte) {
  constexpr std::size_t kFiller = std::size_t{1} << 20;
  std::string filler;
  filler.reserve(kFiller * 2);
  for (std::size_t i = 0; i < kFiller / 8; ++i) filler += "a(b)ñ[]\n";  // balanced, with a two-byte character
  const std::size_t filler_lines = kFiller / 8;

  struct Named {
    std::string name;
    Case c;
  };
  const Named cases[] = {
      {"open, partner at the end", "(" + filler + ")", {0, 0}, pair({0, 0}, {filler_lines, 0})},
      {"close, partner at the start", "(" + filler + ")", {filler_lines, 1}, pair({filler_lines, 0}, {0, 0})},
      {"open without partner", "(" + filler, {0, 0}, std::nullopt},
      {"close without partner", filler + ")", {filler_lines, 0}, std::nullopt},
      {"before the caret, without partner", filler + ")x", {filler_lines, 1}, std::nullopt},
      {"other kinds in between", "{" + filler + std::string(1000, ')') + "}", {0, 0},
       pair({0, 0}, {filler_lines, 1000})},
  };
  for (const auto& [name, c] : cases) {
    const Buffer buffer = Buffer::from_str(c.text);
    EXPECT_EQ(find_bracket_pair(buffer, at(c.caret.line, c.caret.column)), c.expected) << name;
  }
}

}  // namespace
