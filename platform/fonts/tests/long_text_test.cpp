// Long lines of mixed scripts: words of Latin, Hebrew and Arabic letters,
// numbers of both digit sets, signs, direction controls open and closed,
// marks, joiners, characters no face has, malformed bytes and a few hard
// breaks, a stretch of it in a family that does not exist. Measured whole,
// measured in pieces with one context reused from call to call, and laid
// out wrapped by either path, each gives the glyph advances of the others,
// to the bit; with the levels the text resolves to and with levels given.
// A context that laid out all that before gives the layout a fresh one does.
//
// PLAT_FONTS_LONG_TEXT_SEEDS="a b c" checks those seeds instead of the
// usual ones (a long run: PLAT_FONTS_LONG_TEXT_SEEDS="$(seq 1 200)").
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "plat/base/utf8.hpp"
#include "plat/fonts/context.hpp"
#include "plat/fonts/embedded.hpp"
#include "plat/fonts/layout.hpp"
#include "plat/fonts/segment.hpp"
#include "plat/testing/bad_utf8.hpp"

namespace plat::fonts {
namespace {

constexpr std::uint32_t kUsualSeeds[] = {3, 17, 41, 86};
constexpr std::size_t kCharacters = 12'000;

std::vector<std::uint32_t> seeds() {
  std::vector<std::uint32_t> out;
  if (const char* listed = std::getenv("PLAT_FONTS_LONG_TEXT_SEEDS")) {
    std::istringstream in(listed);
    for (std::uint32_t seed = 0; in >> seed;) out.push_back(seed);
  }
  if (out.empty()) out.assign(std::begin(kUsualSeeds), std::end(kUsualSeeds));
  return out;
}

std::string letters(std::mt19937& random, char32_t first, std::uint32_t alphabet, std::size_t count) {
  std::string out;
  for (std::size_t k = 0; k < count; ++k) base::append_utf8(out, first + random() % alphabet);
  return out;
}

// At least `characters` characters of a line a person might type; after a
// hard break, now and then a paragraph of Latin words and numbers only.
std::string mixed_line(std::uint32_t seed, std::size_t characters) {
  static constexpr char32_t kControls[] = {0x202A, 0x202B, 0x202C, 0x202D, 0x202E, 0x2066,
                                           0x2067, 0x2068, 0x2069, 0x200E, 0x200F};
  static constexpr char32_t kOdd[] = {0x0301, 0x064B, 0x05B4, 0x200D, 0x200C, 0x00A0, 0x0009, 0x00AD, 0x0640,
                                      0x03B1, 0x0436, 0x0531, 0x4E2D, 0x1F600, 0xFE0F, 0x2028, 0x0085};
  static constexpr const char* kSigns[] = {".", ",", "!", "?", "(", ")", "[", "]", "-", "%", "+", "\"", ":", "\r\n"};
  std::mt19937 random(seed);
  std::string out;
  bool latin_only = false;
  while (base::count_utf8_chars(out) < characters) {
    const std::uint32_t r = random() % (latin_only ? 30 : 100);
    if (r < 25) out += letters(random, U'a', 26, 1 + random() % 8);
    else if (r < 30) out += letters(random, U'0', 10, 1 + random() % 4);
    else if (r < 45) out += letters(random, 0x05D0, 27, 2 + random() % 5);
    else if (r < 60) out += letters(random, 0x0627, 20, 2 + random() % 6);
    else if (r < 70) out += letters(random, 0x0660, 10, 1 + random() % 4);
    else if (r < 80) base::append_utf8(out, kControls[random() % std::size(kControls)]);
    else if (r < 88) out += kSigns[random() % std::size(kSigns)];
    else if (r < 97) base::append_utf8(out, kOdd[random() % std::size(kOdd)]);
    else out += testing::kBadUtf8Cases[random() % std::size(testing::kBadUtf8Cases)].bytes;
    if (random() % 3 != 0) out += ' ';
    if (random() % 150 == 0) {
      out += '\n';
      latin_only = random() % 2 == 0;
    }
  }
  return out;
}

// Runs of one level from 0 to 5, one byte per character.
std::string random_levels(std::uint32_t seed, std::size_t characters) {
  std::mt19937 random(seed * 7919 + 1);
  std::string levels;
  while (levels.size() < characters) levels.append(1 + random() % 12, static_cast<char>(random() % 6));
  levels.resize(characters);
  return levels;
}

std::vector<GlyphAdvance> sorted(std::vector<GlyphAdvance> advances) {
  std::sort(advances.begin(), advances.end(), [](const GlyphAdvance& a, const GlyphAdvance& b) {
    if (a.cluster != b.cluster) return a.cluster < b.cluster;
    std::uint32_t x, y;
    std::memcpy(&x, &a.advance, sizeof x);
    std::memcpy(&y, &b.advance, sizeof y);
    return x < y;
  });
  return advances;
}

std::vector<GlyphAdvance> advances_of(const Layout& layout) {
  std::vector<GlyphAdvance> out;
  for (const GlyphRun& run : layout.runs)
    for (const Glyph& g : run.glyphs) out.push_back({g.cluster, g.advance});
  return sorted(std::move(out));
}

// Equal to the bit, floats included.
::testing::AssertionResult same_advances(const std::vector<GlyphAdvance>& a, const std::vector<GlyphAdvance>& b) {
  if (a.size() != b.size()) return ::testing::AssertionFailure() << a.size() << " glyphs against " << b.size();
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].cluster != b[i].cluster || std::memcmp(&a[i].advance, &b[i].advance, sizeof(float)) != 0)
      return ::testing::AssertionFailure()
             << "glyph " << i << ": cluster " << a[i].cluster << " advance " << a[i].advance << " against cluster "
             << b[i].cluster << " advance " << b[i].advance;
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult same_layout(const Layout& a, const Layout& b) {
  if (!(a == b)) return ::testing::AssertionFailure() << "the layouts differ";
  for (std::size_t r = 0; r < a.runs.size(); ++r) {
    const auto& x = a.runs[r].glyphs;
    const auto& y = b.runs[r].glyphs;
    if (!x.empty() && std::memcmp(x.data(), y.data(), x.size() * sizeof x[0]) != 0)
      return ::testing::AssertionFailure() << "run " << r << " differs in its bits";
  }
  return ::testing::AssertionSuccess();
}

// Lines the unwrapped layout has: one per hard break (CR LF being one),
// and one more.
std::size_t line_count(std::string_view text) {
  std::size_t lines = 1;
  for (std::size_t at = 0; at < text.size();) {
    const base::Decoded d = base::decode_utf8(text, at);
    at += d.length;
    if (!is_hard_break(d.code_point)) continue;
    ++lines;
    if (d.code_point == '\r' && at < text.size() && text[at] == '\n') ++at;
  }
  return lines;
}

class LongMixedText : public ::testing::Test {
 protected:
  LongMixedText() {
    const auto inter = fonts_.register_fonts(embedded::inter_regular());
    const auto dejavu = fonts_.register_fonts(embedded::dejavu_sans());
    fonts_.set_generic_families("sans-serif", {inter.front(), dejavu.front()});
    fonts_.append_fallback_family("Zyyy", dejavu.front());
  }

  FontContext fonts_{std::make_shared<InstalledFonts>()};
  LayoutContext quick_;
  LayoutContext general_{{.shortcuts = false}};
};

TEST_F(LongMixedText, WholePiecesAndWrappedLayoutsGiveTheSameAdvances) {
  for (const std::uint32_t seed : seeds()) {
    const std::string text = mixed_line(seed, kCharacters);
    const auto n = static_cast<std::uint32_t>(text.size());
    const std::string levels = random_levels(seed, base::count_utf8_chars(text));
    for (const bool given : {false, true}) {
      SCOPED_TRACE("seed " + std::to_string(seed) + (given ? ", levels given" : ", own levels"));
      RangedBuilder builder(text);
      builder.push_default(prop::FontSize{13});
      // A stretch in a family that does not exist: the fallback face draws
      // what it has, and nothing draws the rest.
      builder.push(prop::FontStack{"Nowhere"}, {n / 3, n / 2});
      if (given) builder.set_bidi_levels(static_cast<std::uint8_t>(seed % 2), levels);

      const Layout unwrapped = quick_.build(fonts_, builder, std::nullopt, Alignment::Start);
      EXPECT_EQ(unwrapped.lines.size(), line_count(text));
      const std::vector<GlyphAdvance> whole = sorted(quick_.advances(fonts_, builder, {0, n}));
      ASSERT_GT(whole.size(), kCharacters / 2);
      EXPECT_TRUE(same_advances(whole, advances_of(unwrapped)));

      // Pieces of every size from one byte to thousands, cut anywhere.
      std::mt19937 random(seed);
      std::vector<GlyphAdvance> pieces;
      for (std::uint32_t at = 0; at < n;) {
        const std::uint32_t longest = random() % 4 == 0 ? 8 : 3000;
        const std::uint32_t end = std::min(n, at + 1 + static_cast<std::uint32_t>(random() % longest));
        const std::vector<GlyphAdvance> piece = quick_.advances(fonts_, builder, {at, end});
        pieces.insert(pieces.end(), piece.begin(), piece.end());
        at = end;
      }
      EXPECT_TRUE(same_advances(sorted(std::move(pieces)), whole));

      const float width = 150.0f + static_cast<float>(seed % 7) * 40.0f;
      const Layout wrapped = quick_.build(fonts_, builder, width, Alignment::Start);
      EXPECT_GT(wrapped.lines.size(), 10U);
      EXPECT_TRUE(same_advances(advances_of(wrapped), whole));
      EXPECT_TRUE(same_layout(wrapped, general_.build(fonts_, builder, width, Alignment::Start)));
      EXPECT_TRUE(same_layout(wrapped, LayoutContext{}.build(fonts_, builder, width, Alignment::Start)));
    }
  }
}

}  // namespace
}  // namespace plat::fonts
