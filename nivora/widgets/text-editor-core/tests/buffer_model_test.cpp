// The buffer against a plain model: the text as a list of lines, each a
// vector of characters with its break, edited through random clamped calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "nivora_widget_text_editor_core/buffer.hpp"
#include "plat/base/utf8.hpp"

namespace {

using nivora_widget_text_editor_core::buffer::Buffer;
using nivora_widget_text_editor_core::buffer::Position;

std::string utf8(const std::u32string& s) { return plat::base::encode_utf8_all(s); }

// The lines of a text, each with the break that ends it.
std::vector<std::u32string> split_lines(const std::u32string& text) {
  // Starting with one empty line gives the empty text one line, and a text ending in a break an
  // empty last line: "a\n" splits into "a\n" and "".
  std::vector<std::u32string> lines(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char32_t c = text[i];
    lines.back() += c;
    // The CR of a CR LF pair does not close the line; the LF after it does. Without this the pair
    // would count as two breaks.
    if (c == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') continue;
    if (c == U'\n' || c == U'\r' || c == U'\v' || c == U'\f' || c == U'\u0085' || c == U'\u2028' || c == U'\u2029')
      lines.emplace_back();
  }
  return lines;
}

// Only LF and CR LF are left out of the length. Other breaks count as characters of their line, so
// "a\r\n" has length 1 and "a\r" length 2.
std::size_t length_of(const std::u32string& line) {
  if (line.ends_with(U"\r\n")) return line.size() - 2;
  return line.size() - (line.ends_with(U'\n') ? 1 : 0);
}

// A failed ASSERT returns from this helper only, so the calling test goes on with its next step.
void expect_matches(const Buffer& b, const std::u32string& model) {
  ASSERT_EQ(b.text(), utf8(model));
  const auto lines = split_lines(model);
  ASSERT_EQ(b.len_lines(), lines.size());
  std::vector<std::size_t> lens;
  std::size_t start = 0;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    ASSERT_EQ(b.line(n), utf8(lines[n]));
    ASSERT_EQ(b.line_len_chars(n), length_of(lines[n]));
    lens.push_back(length_of(lines[n]));
    // The stride grows with the line, so at most five columns are tried: all of them up to size 4,
    // and 0, 3, 6, 9 and 12 for size 12.
    for (std::size_t col = 0; col <= lines[n].size(); col += 1 + lines[n].size() / 5) {
      const std::size_t expected = start + std::min(col, length_of(lines[n]));
      ASSERT_EQ(b.pos_to_offset(n, col), expected);
      // The offset just past a break belongs to the next line's column 0, so a column equal to the
      // line's size is checked only on the last line.
      if (start + col <= model.size() && col < lines[n].size() + (n + 1 == lines.size())) {
        // Between the CR and the LF of a pair is the end of the line.
        ASSERT_EQ(b.offset_to_pos(start + col), (Position{n, std::min(col, length_of(lines[n]))}));
      }
    }
    start += lines[n].size();
  }
  ASSERT_EQ(b.line_lens(), lens);
  // The last line never holds a break, so the subtraction is zero and the expected offset is the
  // end of the text.
  ASSERT_EQ(b.pos_to_offset(SIZE_MAX, SIZE_MAX), model.size() - (lines.back().size() - length_of(lines.back())));
}

TEST(BufferModel, RandomClampedEditsMatchAListOfLines) {
  const std::vector<std::u32string> pieces = {U"a", U"\u00E9", U"\U0001F600", U"\n", U"\r", U"\r\n",
                                              U"\v", U"\f", U"\u0085", U"\u2028", U"\u2029"};
  for (std::uint64_t seed = 1; seed <= 3; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937_64 rng(seed);
    std::u32string model;
    // Three picks in four come from the first three pieces, characters of one, two and four bytes;
    // the rest may also be breaks.
    for (int k = 0; k < 3000; ++k) model += pieces[rng() % 4 == 0 ? rng() % pieces.size() : rng() % 3];
    Buffer b = Buffer::from_str(utf8(model));
    for (int step = 0; step < 200; ++step) {
      // Indices run past the end on purpose, and sometimes to SIZE_MAX.
      const std::size_t a = rng() % 50 == 0 ? SIZE_MAX : rng() % (model.size() + 20);
      if (rng() % 2 == 0) {
        std::u32string piece;
        for (std::size_t k = rng() % (rng() % 10 == 0 ? 2500 : 6); k > 0; --k) piece += pieces[rng() % pieces.size()];
        b.insert(a, utf8(piece));
        model.insert(std::min(a, model.size()), piece);
      } else {
        const std::size_t len = rng() % (rng() % 10 == 0 ? 3000 : 6);
        // SIZE_MAX plus a length would wrap round to a small index, so that end stays at SIZE_MAX.
        const std::size_t to = a == SIZE_MAX ? SIZE_MAX : a + len;
        b.delete_range(a, to);
        const std::size_t end = std::min(to, model.size());
        // erase throws when its start is past the end of the string, so ranges wholly outside the
        // text leave the model as it is.
        if (a < end) model.erase(a, end - a);
      }
      if (step % 40 == 0) expect_matches(b, model);
    }
    expect_matches(b, model);
  }
}

}  // namespace
