#include "plat/rope/rope.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "model.hpp"

namespace {

using plat::rope::Rope;
using rope_test::break_ends;
using rope_test::to_utf8;

// Compares every count and conversion of the rope with the model.
void expect_matches(const Rope& rope, const std::u32string& model, bool every_index) {
  ASSERT_TRUE(rope.is_well_formed());
  const std::string utf8 = to_utf8(model);
  ASSERT_EQ(rope.text(), utf8);
  ASSERT_EQ(rope.len_chars(), model.size());
  ASSERT_EQ(rope.len_bytes(), utf8.size());
  const auto ends = break_ends(model);
  ASSERT_EQ(rope.len_lines(), ends.size() + 1);
  ASSERT_EQ(rope.len_lfs(), static_cast<std::size_t>(std::count(utf8.begin(), utf8.end(), '\n')));

  std::vector<std::size_t> byte_of(model.size() + 1, 0);
  std::vector<std::size_t> rows_before(model.size() + 1, 0);
  for (std::size_t i = 0; i < model.size(); ++i) {
    const char32_t c = model[i];
    byte_of[i + 1] = byte_of[i] + (c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4);
    rows_before[i + 1] = rows_before[i] + (c == U'\n');
  }

  const std::size_t step = every_index ? 1 : std::max<std::size_t>(1, model.size() / 97);
  for (std::size_t i = 0; i <= model.size(); i += step) {
    ASSERT_EQ(rope.char_to_byte(i), byte_of[i]) << i;
    ASSERT_EQ(rope.byte_to_char(byte_of[i]), i) << i;
    const auto line = static_cast<std::size_t>(std::upper_bound(ends.begin(), ends.end(), i) - ends.begin());
    ASSERT_EQ(rope.char_to_line(i), line) << i;
    if (i < model.size()) {
      ASSERT_EQ(rope.char_at(i), model[i]) << i;
    }
    ASSERT_EQ(rope.byte_to_lf_row(byte_of[i]), rows_before[i]) << i;
  }
  std::vector<std::size_t> starts{0};
  starts.insert(starts.end(), ends.begin(), ends.end());
  starts.push_back(model.size());  // line_to_char(len_lines) is the end
  for (std::size_t n = 0; n < starts.size(); n += every_index ? 1 : std::max<std::size_t>(1, starts.size() / 31)) {
    ASSERT_EQ(rope.line_to_char(n), starts[n]) << n;
    ASSERT_EQ(rope.line_to_byte(n), byte_of[starts[n]]) << n;
    if (n + 1 < starts.size()) {
      ASSERT_EQ(rope.line(n), to_utf8(model.substr(starts[n], starts[n + 1] - starts[n]))) << n;
    }
  }
  std::size_t row = 0;
  for (std::size_t b = 0; b < utf8.size(); ++b) {
    if (utf8[b] != '\n') continue;
    ++row;
    ASSERT_EQ(rope.lf_row_to_byte(row), b + 1);
  }
  // A walk over the lines yields exactly len_lines strings, which add up to the text.
  auto lines = rope.lines();
  std::string line, joined;
  std::size_t count = 0;
  while (lines.next(line)) {
    joined += line;
    ++count;
  }
  ASSERT_EQ(count, rope.len_lines());
  ASSERT_EQ(joined, utf8);
  std::string from_chunks;
  for (std::string_view chunk : rope.chunks()) from_chunks += chunk;
  ASSERT_EQ(from_chunks, utf8);
}

TEST(Rope, EmptyTextHasOneEmptyLine) {
  const Rope rope;
  EXPECT_EQ(rope.len_chars(), 0u);
  EXPECT_EQ(rope.len_lines(), 1u);
  EXPECT_EQ(rope.line(0), "");
  EXPECT_EQ(rope.line_to_char(1), 0u);
  EXPECT_EQ(rope.chunk_at_byte(0).text, "");
  EXPECT_EQ(rope.chunks().begin(), rope.chunks().end());
  expect_matches(rope, U"", true);
}

struct LineCase {
  const char* name;
  std::u32string text;
  std::size_t lines;
};

TEST(Rope, EveryBreakOfTheSetEndsALine) {
  const LineCase cases[] = {
      {"LF", U"a\nb", 2},       {"CR LF is one break", U"a\r\nb", 2}, {"lone CR", U"a\rb", 2},
      {"VT", U"a\vb", 2},       {"FF", U"a\fb", 2},                   {"NEL", U"a\u0085b", 2},
      {"LS", U"a\u2028b", 2},   {"PS", U"a\u2029b", 2},               {"LF CR is two", U"a\n\rb", 3},
      {"trailing break", U"a\n", 2}, {"CR CR LF", U"\r\r\n", 3},      {"no break", U"abc", 1},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    const Rope rope(to_utf8(k.text));
    EXPECT_EQ(rope.len_lines(), k.lines);
    expect_matches(rope, k.text, true);
  }
}

TEST(Rope, PositionBetweenCrAndLfBelongsToTheCrLine) {
  const Rope rope("a\r\nb");
  EXPECT_EQ(rope.char_to_line(2), 0u);
  EXPECT_EQ(rope.char_to_line(3), 1u);
}

// Insertion between CR and LF parts the pair into two breaks; removing what
// came between joins them again, also where the pair sits at a chunk edge.
TEST(Rope, InsertionBetweenCrAndLfAndTheRemovalThatRejoinsThem) {
  for (std::size_t before : {std::size_t{0}, std::size_t{1}, Rope::kMaxChunk - 65, Rope::kMaxChunk - 1,
                             Rope::kMaxChunk, 3 * Rope::kMaxChunk}) {
    SCOPED_TRACE(before);
    std::u32string model = std::u32string(before, U'a') + U"\r\n" + std::u32string(2000, U'b');
    Rope rope(to_utf8(model));
    const std::size_t lines = rope.len_lines();
    rope.insert(before + 1, "z");
    model.insert(before + 1, U"z");
    EXPECT_EQ(rope.len_lines(), lines + 1);
    expect_matches(rope, model, false);
    rope.remove(before + 1, before + 2);
    model.erase(before + 1, 1);
    EXPECT_EQ(rope.len_lines(), lines);
    expect_matches(rope, model, false);
    // Inserting a CR before an LF and an LF after a CR make pairs too.
    rope.remove(before, before + 1);  // drop the CR
    model.erase(before, 1);
    rope.insert(before, "\r");
    model.insert(before, U"\r");
    expect_matches(rope, model, false);
  }
}

// Byte offsets where the chunks of a built ASCII text of `size` bytes meet; a
// text of the same size whose cuts avoid CR LF pairs is cut at the same places.
std::vector<std::size_t> chunk_edges(std::size_t size) {
  std::vector<std::size_t> edges;
  std::size_t at = 0;
  for (std::string_view chunk : Rope(std::string(size, 'a')).chunks()) {
    at += chunk.size();
    if (at < size) edges.push_back(at);
  }
  return edges;
}

TEST(Rope, CrAndLfMeetingAcrossAChunkEdgeJoinIntoOneChunk) {
  const auto edges = chunk_edges(5000);
  ASSERT_GE(edges.size(), 3u);
  for (std::size_t edge : edges) {
    SCOPED_TRACE(edge);
    std::u32string model(5000, U'a');
    model.replace(edge - 2, 4, U"\rXY\n");  // CR X | Y LF, the edge between X and Y
    Rope rope(to_utf8(model));
    ASSERT_EQ(chunk_edges(5000), edges);
    const std::size_t lines = rope.len_lines();
    rope.remove(edge - 1, edge + 1);
    model.erase(edge - 1, 2);
    EXPECT_EQ(rope.len_lines(), lines - 1);
    expect_matches(rope, model, false);
    // And an LF typed right after a CR that ends a chunk.
    std::u32string model2(5000, U'a');
    model2[edge - 1] = U'\r';
    Rope rope2(to_utf8(model2));
    rope2.insert(edge, "\n");
    model2.insert(edge, U"\n");
    expect_matches(rope2, model2, false);
    // A CR typed at the end of a chunk whose neighbour starts with LF.
    std::u32string model3(5000, U'a');
    model3[edge] = U'\n';
    Rope rope3(to_utf8(model3));
    rope3.insert(edge, "\r");
    model3.insert(edge, U"\r");
    expect_matches(rope3, model3, false);
  }
}

TEST(Rope, FourByteCharactersAcrossChunkEdges) {
  std::u32string model;
  for (int k = 0; k < 3000; ++k) model += k % 7 == 0 ? U'x' : U'\U0001F600';
  Rope rope(to_utf8(model));
  expect_matches(rope, model, true);
  for (std::size_t at : {std::size_t{255}, std::size_t{256}, std::size_t{257}, std::size_t{1500}}) {
    rope.insert(at, "\xF0\x9F\x98\x80\xC3\xA9");
    model.insert(at, U"\U0001F600\u00E9");
  }
  rope.remove(10, 900);
  model.erase(10, 890);
  expect_matches(rope, model, true);
}

TEST(Rope, AMegabyteSingleLine) {
  const std::string text(1 << 20, 'q');
  Rope rope(text);
  EXPECT_EQ(rope.len_lines(), 1u);
  EXPECT_EQ(rope.line(0).size(), text.size());
  EXPECT_EQ(rope.char_to_line(text.size()), 0u);
  rope.insert(text.size() / 2, "\n");
  EXPECT_EQ(rope.len_lines(), 2u);
  EXPECT_EQ(rope.line_to_char(1), text.size() / 2 + 1);
  EXPECT_TRUE(rope.is_well_formed());
}

TEST(Rope, CopiesAreIndependent) {
  Rope original(std::string(5000, 'a'));
  Rope copy = original;
  copy.insert(2500, "\n");
  copy.remove(0, 10);
  EXPECT_EQ(original.text(), std::string(5000, 'a'));
  EXPECT_EQ(original.len_lines(), 1u);
  EXPECT_EQ(copy.len_lines(), 2u);
  EXPECT_EQ(copy.len_chars(), 4991u);
  EXPECT_TRUE(original.is_well_formed());
  // Editing the original while a copy lives leaves the copy alone too, and a
  // rope whose copies are gone is edited in place.
  Rope snapshot = original;
  original.insert(10, "x");
  original.remove(4000, 4001);
  EXPECT_EQ(snapshot.text(), std::string(5000, 'a'));
  snapshot = Rope();
  original.insert(20, "y");
  EXPECT_EQ(original.len_chars(), 5001u);
  EXPECT_EQ(original.char_at(20), U'y');
  EXPECT_TRUE(original.is_well_formed());
}

TEST(Rope, ChunkAtByteCoversEveryOffset) {
  const std::u32string model = rope_test::random_text(*std::make_unique<std::mt19937_64>(7), 6000);
  const Rope rope(to_utf8(model));
  for (std::size_t b = 0; b <= rope.len_bytes(); b += 37) {
    const auto chunk = rope.chunk_at_byte(b);
    EXPECT_LE(chunk.start, b);
    EXPECT_TRUE(b < chunk.start + chunk.text.size() || b == rope.len_bytes());
    EXPECT_EQ(rope.slice_bytes(chunk.start, chunk.start + chunk.text.size()), chunk.text);
  }
}

TEST(Rope, LinesFromAMiddleLine) {
  const Rope rope("a\nb\r\nc\u2028");
  auto lines = rope.lines(1);
  std::string line;
  std::vector<std::string> got;
  while (lines.next(line)) got.push_back(line);
  EXPECT_EQ(got, (std::vector<std::string>{"b\r\n", "c\u2028", ""}));
  auto none = rope.lines(rope.len_lines());
  EXPECT_FALSE(none.next(line));
}

// Random edits checked against the model after every step: insertions and
// removals of every size, at random places, so that CR LF pairs are parted
// and joined at chunk edges over and over.
TEST(Rope, RandomEditsMatchAPlainModel) {
  for (std::uint64_t seed = 1; seed <= 4; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937_64 rng(seed);
    std::u32string model = rope_test::random_text(rng, seed * 1500);
    Rope rope(to_utf8(model));
    std::vector<Rope> snapshots;
    std::vector<std::u32string> snapshot_models;
    for (int step = 0; step < 300; ++step) {
      std::uniform_int_distribution<std::size_t> at(0, model.size());
      const std::size_t a = at(rng);
      const int kind = static_cast<int>(rng() % 10);
      if (kind < 5) {
        const std::size_t n = kind == 0 ? 1 + rng() % 3000 : rng() % 6;
        const std::u32string piece = rope_test::random_text(rng, n);
        rope.insert(a, to_utf8(piece));
        model.insert(a, piece);
      } else {
        const std::size_t len = kind == 5 ? rng() % 4000 : rng() % 5;
        const std::size_t b = std::min(model.size(), a + len);
        rope.remove(a, b);
        model.erase(a, b - a);
      }
      expect_matches(rope, model, step % 50 == 0);
      if (step % 60 == 0) {
        snapshots.push_back(rope);
        snapshot_models.push_back(model);
      }
    }
    for (std::size_t k = 0; k < snapshots.size(); ++k) expect_matches(snapshots[k], snapshot_models[k], false);
  }
}

TEST(RopeDeath, IndexOutsideTheTextStops) {
  const Rope rope("abc");
  EXPECT_DEATH((void)rope.char_to_byte(4), "inside the text");
  EXPECT_DEATH((void)rope.char_at(SIZE_MAX), "len_chars");
}

}  // namespace
