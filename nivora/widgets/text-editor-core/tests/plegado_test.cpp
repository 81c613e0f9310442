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

// Widths read from pieces of the text agree with each line's own text,
// whatever the breaks (VT, FF, NEL, LS and PS end lines too; CR LF is one
// break), near misses of them (U+00A0, U+2027, U+2030), tabs, and lines and
// indentation that run across pieces. The buffer's pieces hold up to 1 KiB.
TEST(Plegado, WidthsReadInPiecesAgreeWithEachLine) {
  using nivora_widget_text_editor_core::buffer::Buffer;
  static_assert(TextoEnTrozos<Buffer>);
  static_assert(!TextoEnTrozos<Lines>);
  const std::string pieces[] = {"x",
                                "  ",
                                "\t",
                                "\n",
                                "\r\n",
                                "\r",
                                "\v",
                                "\f",
                                "\u0085",
                                "\u2028",
                                "\u2029",
                                "\u00a0",
                                "\u2027",
                                "\u2030",
                                "\u00e9y",
                                "\n    x",
                                "\n  \t x",
                                std::string(600, ' '),
                                std::string(900, 'y'),
                                "\n\n"};
  std::uint64_t state = 777;
  const auto draw = [&](std::size_t n) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return static_cast<std::size_t>(state >> 33) % n;
  };
  for (int round = 0; round < 120; ++round) {
    SCOPED_TRACE(round);
    std::string text;
    const std::size_t count = draw(60);
    for (std::size_t k = 0; k < count; ++k) text += pieces[draw(std::size(pieces))];
    const Buffer buffer = Buffer::from_str(text);
    Lines lines;
    for (std::size_t i = 0; i < buffer.len_lines(); ++i) lines.texts.push_back(buffer.line(i));

    // From every line on, and stopped after a few lines.
    for (std::size_t desde = 0; desde <= buffer.len_lines(); ++desde) {
      std::vector<std::optional<std::size_t>> read;
      recorrer_sangrias(buffer, desde, [&](std::size_t i, std::optional<std::size_t> width) {
        EXPECT_EQ(i, desde + read.size());
        read.push_back(width);
        return true;
      });
      std::vector<std::optional<std::size_t>> want;
      for (std::size_t i = desde; i < lines.texts.size(); ++i) want.push_back(sangria(lines.texts[i]));
      ASSERT_EQ(read, want) << "from line " << desde;
      std::size_t calls = 0;
      recorrer_sangrias(buffer, desde, [&](std::size_t, std::optional<std::size_t>) { return ++calls < 3; });
      EXPECT_EQ(calls, std::min<std::size_t>(3, want.size()));
    }
    for (std::size_t line = 0; line <= buffer.len_lines(); ++line)
      ASSERT_EQ(plegable_desde(buffer, line), plegable_desde(lines, line)) << "at line " << line;
  }
}

// The reader carries a line's indentation, or the rest of a line, from one
// piece to the next: a text cut at every place a piece may end gives the
// widths of the whole.
TEST(Plegado, AReaderCarriesLinesAcrossPieces) {
  const std::string text = "a\n  \t b\r\n\n   \r\n\tc\u2028  d\u0085\v  \f\u00a0e\n    ";
  LectorDeSangrias whole;
  const std::vector<std::optional<std::size_t>> want = whole.leer(text);
  // The last line is still in its indentation: blank, and left unsettled.
  EXPECT_EQ(want, (std::vector<std::optional<std::size_t>>{0, 5, std::nullopt, std::nullopt, 4, 2, 0, 2, 0}));
  for (std::size_t cut = 1; cut < text.size(); ++cut) {
    const bool inside_char = (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80;
    if (inside_char || (text[cut - 1] == '\r' && text[cut] == '\n')) continue;
    SCOPED_TRACE(cut);
    LectorDeSangrias reader;
    std::vector<std::optional<std::size_t>> got = reader.leer(std::string_view(text).substr(0, cut));
    const auto& rest = reader.leer(std::string_view(text).substr(cut));
    got.insert(got.end(), rest.begin(), rest.end());
    EXPECT_EQ(got, want);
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
