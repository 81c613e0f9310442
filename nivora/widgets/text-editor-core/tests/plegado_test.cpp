#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "nivora_widget_text_editor_core/buffer.hpp"
#include "nivora_widget_text_editor_core/plegado.hpp"

namespace {

using namespace nivora_widget_text_editor_core::plegado;

struct Lines {
  std::vector<std::string> texts;
  std::size_t len_lines() const { return texts.size(); }
  const std::string& line(std::size_t i) const { return texts.at(i); }
};
static_assert(LineSource<Lines>);

TEST(Plegado, IndentationWidth) {
  struct Case {
    std::string line;
    std::optional<std::size_t> width;
  };
  const Case cases[] = {
      {"x", 0},           {"  x", 2},         {"\tx", 4},          {" \tx", 4},
      {"    \tx", 8},     {"   \t  x", 6},     {"\vx", 0},          {"  \fx", 2},
      {"   \n", std::nullopt}, {"", std::nullopt}, {"  ", std::nullopt}, {"\t\r\n", std::nullopt},
      {"  \r", std::nullopt}, {"  x\n", 2},    {"\u00a0x", 0},     // no-break space is not indentation
  };
  for (const auto& [line, width] : cases) EXPECT_EQ(sangria(line), width) << '"' << line << '"';
}

TEST(Plegado, FoldsOfASmallText) {
  const Lines text{{"a\n", "  b\n", "\n", "    c\n", "d"}};
  EXPECT_EQ(plegable_desde(text, 0), (Pliegue{0, 3}));
  EXPECT_EQ(plegable_desde(text, 1), (Pliegue{1, 3}));
  EXPECT_EQ(plegable_desde(text, 2), std::nullopt);  // blank
  EXPECT_EQ(plegable_desde(text, 3), std::nullopt);
  EXPECT_EQ(plegable_desde(text, 4), std::nullopt);  // the last line
  EXPECT_EQ(plegable_desde(text, 99), std::nullopt);
  EXPECT_EQ(plegables(text.texts), (std::vector<Pliegue>{{0, 3}, {1, 3}}));
  EXPECT_EQ(plegable_en(plegables(text.texts), 1), (Pliegue{1, 3}));
  EXPECT_EQ(plegable_en(plegables(text.texts), 2), std::nullopt);
}

TEST(Plegado, TrailingBlankLinesStayOutside) {
  const Lines text{{"a", "  b", "   ", "d"}};
  EXPECT_EQ(plegable_desde(text, 0), (Pliegue{0, 1}));
  const Lines only_blanks{{"a", "", "  ", "\t"}};
  EXPECT_EQ(plegable_desde(only_blanks, 0), std::nullopt);
  EXPECT_FALSE(hay_plegable_en(only_blanks, 0));
  EXPECT_TRUE(plegables(only_blanks.texts).empty());
}

TEST(Plegado, VerticalTabAndFormFeedLinesAreNotBlank) {
  // A line holding only VT (or FF) has width 0 and closes the block above it.
  const Lines text{{"a", "  b", "\v", "  c", "\f", "d"}};
  EXPECT_EQ(plegable_desde(text, 0), (Pliegue{0, 1}));
  EXPECT_EQ(plegable_desde(text, 2), (Pliegue{2, 3}));
  EXPECT_EQ(plegables(text.texts), (std::vector<Pliegue>{{0, 1}, {2, 3}}));
}

// The editor's buffer is a line source as it is. It ends lines at VT and FF
// too; such a line has width 0 (its break is not LF or CR), and so is not blank.
TEST(Plegado, BufferLinesWithVerticalTabAndFormFeedBreaks) {
  using nivora_widget_text_editor_core::buffer::Buffer;
  static_assert(LineSource<Buffer>);
  const Buffer buffer = Buffer::from_str("a\n  b\n\v\n  c\f  d\ne");
  // Lines: "a\n", "  b\n", "\v", "\n", "  c\f", "  d\n", "e".
  ASSERT_EQ(buffer.len_lines(), 7u);
  EXPECT_EQ(sangria(buffer.line(2)), 0u);
  EXPECT_EQ(sangria(buffer.line(3)), std::nullopt);
  EXPECT_EQ(sangria(buffer.line(4)), 2u);
  EXPECT_EQ(plegable_desde(buffer, 0), (Pliegue{0, 1}));
  EXPECT_EQ(plegable_desde(buffer, 2), (Pliegue{2, 5}));
  EXPECT_FALSE(hay_plegable_en(buffer, 4));
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < buffer.len_lines(); ++i) lines.push_back(buffer.line(i));
  EXPECT_EQ(plegables(std::move(lines)), (std::vector<Pliegue>{{0, 1}, {2, 5}}));
  EXPECT_EQ(cadena_de_bloques(buffer, 5, 10), (std::vector<std::size_t>{2}));
}

// The single pass, the per-line scan and the quick test agree on every line
// of many generated texts.
TEST(Plegado, AllFoldsAgreeWithFoldsFromEachLine) {
  const std::string pieces[] = {"x", "  x", "    x", "\tx", "", "  ", "      x", "\vx", " \tx"};
  std::uint64_t state = 12345;
  for (int round = 0; round < 300; ++round) {
    Lines text;
    const std::size_t count = round % 12;
    for (std::size_t i = 0; i < count; ++i) {
      state = state * 6364136223846793005u + 1442695040888963407u;
      text.texts.push_back(pieces[(state >> 33) % std::size(pieces)]);
    }
    std::vector<Pliegue> expected;
    for (std::size_t line = 0; line < count; ++line) {
      const auto fold = plegable_desde(text, line);
      EXPECT_EQ(hay_plegable_en(text, line), fold.has_value());
      if (fold) expected.push_back(*fold);
    }
    EXPECT_EQ(plegables(text.texts), expected) << "round " << round;
  }
}

TEST(Plegado, EnclosingBlockHeaders) {
  const Lines text{{"fn", "  if", "    x"}};
  EXPECT_EQ(cadena_de_bloques(text, 2, 10), (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(cadena_de_bloques(text, 2, 1), (std::vector<std::size_t>{1}));
  EXPECT_EQ(cadena_de_bloques(text, 2, 0), (std::vector<std::size_t>{}));
  EXPECT_EQ(cadena_de_bloques(text, 0, 10), (std::vector<std::size_t>{}));
  EXPECT_EQ(cadena_de_bloques(text, 7, 10), (std::vector<std::size_t>{}));

  // At a blank line the width comes from the next non-blank line in reach.
  const Lines blank{{"a", "  b", "", "    c", "d"}};
  EXPECT_EQ(cadena_de_bloques(blank, 2, 10), (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(cadena_de_bloques(blank, 2, 1), (std::vector<std::size_t>{}));
  // A header of width 0 ends the walk; lines as wide as the threshold are not headers.
  const Lines nested{{"x", "y", "  a", "  b", "    c"}};
  EXPECT_EQ(cadena_de_bloques(nested, 4, 10), (std::vector<std::size_t>{1, 3}));
}

}  // namespace
