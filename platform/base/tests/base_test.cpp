/*
 * Tests the base helpers: saturating arithmetic, float comparison by bits, UTF-8 reading and
 * repair, error propagation, the abort on a broken invariant, the 64-bit hash, hex, stderr lines
 * and prefaulting. The UTF-8 tests hold two rules for bad bytes apart: sanitizing puts one U+FFFD
 * for a maximal subpart, while decoding, counting and walking backwards give one for each bad
 * byte. They use fixed tables and also compare the readers with one another, so a change to one
 * fast path shows up against the plain walk.
 */
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "plat/base/base.hpp"
#include "plat/testing/testing.hpp"

namespace {

using plat::base::is_valid_utf8;
using plat::base::sanitize_utf8;
using plat::base::saturate_cast;

TEST(SaturateCast, ClampsAndMapsNanToZero) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(saturate_cast<std::int32_t>(std::nanf("")), 0);
  EXPECT_EQ(saturate_cast<std::int32_t>(inf), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(saturate_cast<std::int32_t>(-inf), std::numeric_limits<std::int32_t>::min());
  // The largest int64_t is about 9.22e18, so 9.3e18 lies just beyond it.
  EXPECT_EQ(saturate_cast<std::int64_t>(9.3e18), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(saturate_cast<std::uint8_t>(256.0), 255);
  EXPECT_EQ(saturate_cast<std::uint8_t>(-1.0), 0);
  EXPECT_EQ(saturate_cast<std::uint32_t>(-0.5f), 0u);
  EXPECT_EQ(saturate_cast<std::int32_t>(-2.7), -2);  // truncates toward zero like a cast
  EXPECT_EQ(saturate_cast<std::uint16_t>(65535.0f), 65535);
}

// Plain == gives the opposite answer in both cases: 0.0f equals -0.0f, and NaN does not equal
// itself.
TEST(SameBits, DistinguishesSignedZeroAndMatchesNan) {
  EXPECT_FALSE(plat::base::same_bits(0.0f, -0.0f));
  EXPECT_TRUE(plat::base::same_bits(std::nanf(""), std::nanf("")));
}

// For a valid case `sanitized` repeats `input`, since the repair must leave good text as it is.
struct Utf8Case {
  std::string input;
  bool valid;
  std::string sanitized;
};

// F4 allows at most 8F as its second byte, so in F4 90 80 80 the lead is replaced alone and the
// three continuations left behind are replaced one by one. E2 82 is right as far as it goes, so
// its two bytes share one replacement.
TEST(Utf8, ValidationAndMaximalSubpartReplacement) {
  const std::string fffd = "\xEF\xBF\xBD";
  const std::vector<Utf8Case> cases{
      {"", true, ""},
      {"tolvex · garuna", true, "tolvex · garuna"},
      {"\xF0\x9F\x98\x80", true, "\xF0\x9F\x98\x80"},
      {"\xC0\x80", false, fffd + fffd},                  // overlong: each byte is its own subpart
      {"\xED\xA0\x80", false, fffd + fffd + fffd},       // surrogate
      {"\xF4\x90\x80\x80", false, fffd + fffd + fffd + fffd},
      {"a\xE2\x82", false, "a" + fffd},                  // truncated three-byte form: one subpart
      {"\xE2\x82x", false, fffd + "x"},
      {"\xFF", false, fffd},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(is_valid_utf8(c.input), c.valid);
    EXPECT_EQ(sanitize_utf8(c.input), c.sanitized);
    // The repaired text has to pass validation itself, the inserted U+FFFD included.
    EXPECT_TRUE(is_valid_utf8(sanitize_utf8(c.input)));
  }
}

TEST(Utf8, CharBoundaries) {
  const std::string text = "añb";  // 'ñ' takes bytes 1 and 2
  EXPECT_TRUE(plat::base::is_char_boundary(text, 0));
  EXPECT_TRUE(plat::base::is_char_boundary(text, 1));
  EXPECT_FALSE(plat::base::is_char_boundary(text, 2));
  EXPECT_TRUE(plat::base::is_char_boundary(text, 3));
  // Index 4 is the end of the text and counts as a boundary; 5 lies past the end and does not.
  EXPECT_TRUE(plat::base::is_char_boundary(text, 4));
  EXPECT_FALSE(plat::base::is_char_boundary(text, 5));
}

std::expected<int, std::string> half(int v) {
  if (v % 2 != 0) return std::unexpected(std::string("impar"));
  return v / 2;
}
// TRY yields the value of a successful half() and otherwise returns its error from quarter(). 8
// goes through 4 to 2; 6 gives 3, and the second half() fails on the odd number.
std::expected<int, std::string> quarter(int v) {
  const int h = TRY(half(v));
  return TRY(half(h));
}

TEST(Try, PropagatesTheFirstError) {
  EXPECT_EQ(quarter(8).value(), 2);
  EXPECT_EQ(quarter(6).error(), "impar");
}

// EXPECT_DEATH runs the statement in a child process, so the abort does not end the test run, and
// matches the pattern against the child's stderr.
TEST(InvariantDeathTest, StopsWithTheMessage) {
  EXPECT_DEATH(INVARIANT(1 + 1 == 3, "aritmetica rota"), "invariant broken: aritmetica rota");
}

}  // namespace

namespace {

TEST(Utf8, DecodeAndAppendRoundTripEveryLength) {
  // These take 1, 2, 3, 4 and 4 bytes; the last is the highest code point there is.
  for (char32_t c : {U'a', U'\u00E9', U'\u2028', U'\U0001F600', U'\U0010FFFF'}) {
    std::string text;
    plat::base::append_utf8(text, c);
    const auto d = plat::base::decode_utf8(text, 0);
    EXPECT_EQ(d.code_point, c);
    EXPECT_EQ(d.length, text.size());
  }
  std::string replaced;
  // A surrogate has no UTF-8 form, so U+FFFD is appended in its place.
  plat::base::append_utf8(replaced, char32_t{0xD800});
  EXPECT_EQ(replaced, "\xEF\xBF\xBD");
  // A whole text encodes as its characters appended one by one.
  const std::u32string whole = U"a\u00E9\u2028\U0001F600\U0010FFFF";
  EXPECT_EQ(plat::base::decode_utf8_all(plat::base::encode_utf8_all(whole)), whole);
  EXPECT_EQ(plat::base::encode_utf8_all(std::u32string_view(U"x\xD800y", 3)), "x\xEF\xBF\xBDy");
  // A truncated sequence decodes as U+FFFD of one byte, so a walk advances.
  const auto truncated = plat::base::decode_utf8("\xF0\x9F\x98", 0);
  EXPECT_EQ(truncated.code_point, U'\uFFFD');
  EXPECT_EQ(truncated.length, 1u);
}

// Every reader follows the walk by decode_utf8: a byte that does not start a
// well-formed sequence is one U+FFFD of one byte.
TEST(Utf8, CountDecodeAllAndDecodeBeforeFollowTheWalk) {
  constexpr char32_t R = U'\uFFFD';
  struct Case {
    const char* name;
    std::string_view text;
    std::u32string chars;
  };
  // The truncated E2 82 counts as two characters here, where sanitize_utf8 makes one replacement
  // of it. Some literals are split after \x80 because the b or d that follows is a hex digit and
  // would be read as part of the escape.
  const Case cases[] = {
      {"empty", "", U""},
      {"ascii longer than a word", "abcdefghij", U"abcdefghij"},
      {"every length", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", U"a\u00E9\u20AC\U0001F600"},
      {"overlong slash, two bytes", "\xC0\xAF/", {R, R, U'/'}},
      {"overlong slash, three bytes", "\xE0\x80\xAFx", {R, R, R, U'x'}},
      {"overlong four bytes", "\xF0\x80\x80\xAF", {R, R, R, R}},
      {"surrogate",
       "a\xED\xA0\x80"
       "b",
       {U'a', R, R, R, U'b'}},
      {"above U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}},
      {"lead byte F5", "\xF5\x80", {R, R}},
      {"truncated at the end", "ab\xE2\x82", {U'a', U'b', R, R}},
      {"truncated before ascii", "\xF0\x9F\x98z", {R, R, R, U'z'}},
      {"stray continuations in a word",
       "abc\x80\x80"
       "defgh",
       {U'a', U'b', U'c', R, R, U'd', U'e', U'f', U'g', U'h'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(plat::base::decode_utf8_all(c.text), c.chars);
    EXPECT_EQ(plat::base::count_utf8_chars(c.text), c.chars.size());
    // Backwards from the end, character by character, to the start.
    std::u32string backwards;
    for (std::size_t end = c.text.size(); end > 0;) {
      const auto d = plat::base::decode_utf8_before(c.text, end);
      // Characters arrive last first, so each goes in at the front and the result compares
      // directly with `chars`.
      backwards.insert(backwards.begin(), d.code_point);
      end -= d.length;
    }
    EXPECT_EQ(backwards, c.chars);
  }
}

// The ASCII fast paths and the character by character path agree wherever a
// bad or multibyte character falls within or across the eight-byte words.
TEST(Utf8, CountAndValidationAgreeWithTheWalkAtEveryAlignment) {
  for (const std::string_view odd : {"\xC3\xA9", "\xE2\x82", "\x80", "\xF0\x9F\x98\x80", "\xED\xA0\x80", "\xE2\x82\xAC",
                                     "\xE0\x80\x80", "\xC1\xBF", "\xEF\xBF\xBF"}) {
    const bool valid = sanitize_utf8(odd) == odd;  // by the walk that replaces bad bytes
    // 0 to 16 letters in front put the odd bytes at each offset of an eight-byte word, also after
    // one and two whole words of ASCII. The nine letters behind leave at least one more full word
    // to read.
    for (std::size_t before = 0; before < 17; ++before) {
      const std::string text = std::string(before, 'a') + std::string(odd) + std::string(9, 'b');
      EXPECT_EQ(plat::base::count_utf8_chars(text), plat::base::decode_utf8_all(text).size()) << before;
      // A bad sequence ends the valid prefix at its first byte, hence `before`, even when its lead
      // byte looked right.
      EXPECT_EQ(plat::base::valid_utf8_prefix(text), valid ? text.size() : before) << before;
    }
  }
}

}  // namespace

namespace {

TEST(Saturating, UnsignedAddAndSubtractStopAtTheEnds) {
  constexpr std::size_t max = SIZE_MAX;
  EXPECT_EQ(plat::base::saturating_add(max, std::size_t{1}), max);
  EXPECT_EQ(plat::base::saturating_add(std::size_t{2}, std::size_t{3}), 5u);
  // Plain unsigned arithmetic would wrap 2 - 3 round to SIZE_MAX.
  EXPECT_EQ(plat::base::saturating_sub(std::size_t{2}, std::size_t{3}), 0u);
  EXPECT_EQ(plat::base::saturating_sub(max, max), 0u);
}

TEST(Stable64, EqualInputsGiveEqualValuesAndFieldsDoNotRunTogether) {
  // Each call starts from a fresh Stable64, so results can differ only by what `feed` puts in.
  auto hash = [](auto feed) {
    plat::base::Stable64 h;
    feed(h);
    return h.finish();
  };
  const auto ab_c = hash([](auto& h) { h.bytes("ab"), h.bytes("c"); });
  EXPECT_EQ(ab_c, hash([](auto& h) { h.bytes("ab"), h.bytes("c"); }));
  // The same three letters split elsewhere must give another value, or bytes could move between
  // neighbouring fields unnoticed.
  EXPECT_NE(ab_c, hash([](auto& h) { h.bytes("a"), h.bytes("bc"); }));
  // Floats by their bits: NaN equals itself, -0 differs from 0.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(hash([&](auto& h) { h.f32(nan); }), hash([&](auto& h) { h.f32(nan); }));
  EXPECT_NE(hash([](auto& h) { h.f32(0.0f); }), hash([](auto& h) { h.f32(-0.0f); }));
  // Byte strings longer than a word, and their tails, count in full.
  EXPECT_NE(hash([](auto& h) { h.bytes("0123456789"); }), hash([](auto& h) { h.bytes("0123456788"); }));
  EXPECT_NE(hash([](auto& h) { h.u64(1); }), hash([](auto& h) { h.u64(2); }));
  // Words are loaded whole at run time and assembled byte by byte at compile
  // time: both give the same value, tails included.
  constexpr auto compile_time = [](std::string_view text) {
    plat::base::Stable64 h;
    h.bytes(text);
    return h.finish();
  };
  // constexpr makes the compiler work out these values; the loop below then hashes the same texts
  // through an ordinary call.
  constexpr std::array<std::pair<std::string_view, std::uint64_t>, 4> cases{{
      {"", compile_time("")},
      {"abc", compile_time("abc")},
      {"01234567", compile_time("01234567")},
      {"Partida del d\u00EDa, jugada 12", compile_time("Partida del d\u00EDa, jugada 12")},
  }};
  for (const auto& [text, expected] : cases) EXPECT_EQ(hash([&](auto& h) { h.bytes(text); }), expected) << text;
  // Every tail length, from none to a whole word (the run-time tail is put
  // together from overlapping loads).
  static constexpr std::string_view digits = "0123456789abcdef\xff";
  // Entry n is the hash of the first n bytes, so the 18 entries cover lengths 0 to 17. `digits` is
  // static, which lets this lambda use it without a capture.
  static constexpr auto prefixes = [] {
    std::array<std::uint64_t, digits.size() + 1> out{};
    for (std::size_t n = 0; n < out.size(); ++n) {
      plat::base::Stable64 h;
      h.bytes(digits.substr(0, n));
      out[n] = h.finish();
    }
    return out;
  }();
  for (std::size_t n = 0; n < prefixes.size(); ++n)
    EXPECT_EQ(hash([&](auto& h) { h.bytes(digits.substr(0, n)); }), prefixes[n]) << n;
}

TEST(Hex, EncodesLowerCaseAndParsesEitherCase) {
  const std::vector<std::uint8_t> bytes{0x00, 0x9f, 0xa0, 0xff};
  EXPECT_EQ(plat::base::to_hex(bytes), "009fa0ff");
  EXPECT_EQ(plat::base::parse_hex("009FA0ff"), bytes);
  // Spaces are not trimmed: " 00" has three characters and fails on its odd length before a digit
  // is read.
  for (const std::string_view bad : {"0", "0g", " 00", "00 "}) EXPECT_FALSE(plat::base::parse_hex(bad)) << bad;
  std::array<std::uint8_t, 2> two{};
  EXPECT_TRUE(plat::base::parse_hex_into("beef", two));
  EXPECT_EQ(two[0], 0xbe);
  // Two bytes need exactly four characters; three and six are both refused.
  EXPECT_FALSE(plat::base::parse_hex_into("bee", two));
  EXPECT_FALSE(plat::base::parse_hex_into("beefee", two));
}

TEST(StderrLine, WritesTheTextAndOneNewline) {
  plat::testing::StderrCapture cap;
  EXPECT_EQ(plat::base::write_stderr_line("aviso: uno"), 0);
  // An empty text still writes its newline, which is the second one in the captured output.
  EXPECT_EQ(plat::base::write_stderr_line(""), 0);
  EXPECT_EQ(cap.finish(), "aviso: uno\n\n");
}

// A buffer backed ahead keeps what it holds, and writing it then takes
// (almost) none of the page faults it would have taken page by page.
TEST(Prefault, BacksABufferAheadKeepingWhatItHolds) {
  std::vector<unsigned char> lleno(std::size_t{1} << 20);
  for (std::size_t i = 0; i < lleno.size(); ++i) lleno[i] = static_cast<unsigned char>(i * 7);
  (void)plat::base::prefault(lleno.data(), lleno.size());
  // The contents must hold whether or not the pages could be backed, so the call's result is
  // ignored above.
  for (std::size_t i = 0; i < lleno.size(); ++i) ASSERT_EQ(lleno[i], static_cast<unsigned char>(i * 7)) << i;
  EXPECT_FALSE(plat::base::prefault(lleno.data(), 100)) << "no whole page in the range";
  // 32 KiB hold at most eight pages of 4 KiB, below the 16 that prefault() asks for; larger pages
  // make it fewer still.
  EXPECT_FALSE(plat::base::prefault(lleno.data(), 8 * 4096)) << "a few pages are backed as written";

  constexpr std::size_t kBytes = std::size_t{8} << 20;
  // A new anonymous mapping has no memory behind it yet, so the first writes fault unless
  // prefault() has already backed the pages.
  void* nuevo = mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(nuevo, MAP_FAILED);
  const bool respaldado = plat::base::prefault(nuevo, kBytes);
  rusage antes{};
  // Counts the faults of this thread alone, so other threads cannot disturb the difference.
  getrusage(RUSAGE_THREAD, &antes);
  std::memset(nuevo, 1, kBytes);
  rusage despues{};
  getrusage(RUSAGE_THREAD, &despues);
  munmap(nuevo, kBytes);
  const long paginas = static_cast<long>(kBytes / static_cast<std::size_t>(sysconf(_SC_PAGESIZE)));
  // prefault() may fail, for instance on a kernel that does not know the advice, and then nothing
  // is promised about faults. With 4 KiB pages the 8 MiB are 2048 pages, so fewer than 512 faults
  // pass.
  if (respaldado) {
    EXPECT_LT(despues.ru_minflt - antes.ru_minflt, paginas / 4);
  }
}

}  // namespace
