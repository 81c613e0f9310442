/*
 * Pins down the byte format of the compact encoding and the error given for each kind of bad
 * input. Tables of DecodeCase run through check_cases, which decodes the bytes and compares either
 * the value or the error; other tests encode as well and compare exact bytes or a round trip. The
 * types declared between the tests supply a plain enumeration, records and a variant for the later
 * ones.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "plat/compact/compact.hpp"

namespace {

using plat::compact::Error;
using plat::compact::from_bytes;
using plat::compact::to_bytes;
using Bytes = std::vector<std::uint8_t>;

// One row of a decoding table. The error field matters only when expected is nullopt, and its
// default is Truncated.
template <class T>
struct DecodeCase {
  const char* name;
  Bytes input;
  std::optional<T> expected;  // nullopt: must fail with `error`
  Error error = Error::Truncated;
};

// Returns void because the ASSERT macros leave the function with a plain return. A failed ASSERT
// therefore skips the remaining rows of this table, but not the statements after the call in the
// test.
template <class T>
void check_cases(const std::vector<DecodeCase<T>>& cases) {
  for (const auto& c : cases) {
    // Adds the row's name to failure messages, which would otherwise point at the same line for
    // each row.
    SCOPED_TRACE(c.name);
    auto got = from_bytes<T>(c.input);
    if (c.expected) {
      ASSERT_TRUE(got.has_value()) << to_string(got.error());
      EXPECT_EQ(*got, *c.expected);
    } else {
      ASSERT_FALSE(got.has_value());
      EXPECT_EQ(got.error(), c.error);
    }
  }
}

TEST(CompactVarint, U16Limits) {
  // Sixteen bits need three groups of seven. The first two carry 14 bits, so the third has room
  // for 2 and may be at most 3.
  check_cases<std::uint16_t>({
      {"zero", {0x00}, 0},
      {"non-minimal zero", {0x80, 0x00}, 0},
      {"max in three bytes", {0xFF, 0xFF, 0x03}, 65535},
      {"third byte above 3", {0xFF, 0xFF, 0x04}, std::nullopt, Error::VarintOverflow},
      {"continuation on third byte", {0xFF, 0xFF, 0x83}, std::nullopt, Error::VarintOverflow},
      {"truncated", {0x80}, std::nullopt, Error::Truncated},
      {"empty", {}, std::nullopt, Error::Truncated},
  });
}

TEST(CompactVarint, U32Limits) {
  // Five groups: 28 bits come from the first four bytes, which leaves 4 for the fifth, at most 15.
  // In the six-byte row the continuation bit on the fifth byte is already refused.
  check_cases<std::uint32_t>({
      {"max in five bytes", {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, 0xFFFFFFFFu},
      {"fifth byte above 15", {0xFF, 0xFF, 0xFF, 0xFF, 0x10}, std::nullopt, Error::VarintOverflow},
      {"six bytes", {0x80, 0x80, 0x80, 0x80, 0x80, 0x00}, std::nullopt, Error::VarintOverflow},
      {"one group", {0x7F}, 127},
      {"two groups", {0x80, 0x01}, 128},
  });
}

TEST(CompactVarint, U64Limits) {
  // Nine bytes carry 63 bits, so the tenth may only be 0 or 1. Nine bytes that all ask for more
  // are truncation rather than overflow, because the limit of ten has not been reached.
  check_cases<std::uint64_t>({
      {"max in ten bytes", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01},
       std::numeric_limits<std::uint64_t>::max()},
      {"2^63", {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, std::uint64_t{1} << 63},
      {"tenth byte 2", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02}, std::nullopt,
       Error::VarintOverflow},
      {"eleven bytes", {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00}, std::nullopt,
       Error::VarintOverflow},
      {"truncated at nine", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, std::nullopt, Error::Truncated},
  });
}

TEST(CompactVarint, RoundTripsEdges) {
  // The values sit on both sides of a length change: 127 takes one byte and 128 two, 16383 two and
  // 16384 three.
  for (std::uint64_t v : {std::uint64_t{0}, std::uint64_t{127}, std::uint64_t{128}, std::uint64_t{16383},
                          std::uint64_t{16384}, std::uint64_t{0xFFFFFFFF}, std::numeric_limits<std::uint64_t>::max()}) {
    auto back = from_bytes<std::uint64_t>(to_bytes(v));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, v);
  }
  // 300 is 2 * 128 + 44: first 44 with the continuation bit, 0xAC, then 2.
  EXPECT_EQ(to_bytes(std::uint32_t{300}), (Bytes{0xAC, 0x02}));
}

TEST(CompactZigzag, ExtremesRoundTrip) {
  EXPECT_EQ(to_bytes(std::int32_t{0}), (Bytes{0x00}));
  EXPECT_EQ(to_bytes(std::int32_t{-1}), (Bytes{0x01}));
  EXPECT_EQ(to_bytes(std::int32_t{1}), (Bytes{0x02}));
  EXPECT_EQ(to_bytes(std::int32_t{-2}), (Bytes{0x03}));
  // The maximum maps to 2^32 - 2 and the minimum to 2^32 - 1, so both fill five bytes and differ
  // only in the lowest bit.
  EXPECT_EQ(to_bytes(std::numeric_limits<std::int32_t>::max()), (Bytes{0xFE, 0xFF, 0xFF, 0xFF, 0x0F}));
  EXPECT_EQ(to_bytes(std::numeric_limits<std::int32_t>::min()), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x0F}));
  for (std::int32_t v : {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(), -1, 0}) {
    EXPECT_EQ(*from_bytes<std::int32_t>(to_bytes(v)), v);
  }
  for (std::int64_t v : {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(),
                         std::int64_t{-1}, std::int64_t{0}}) {
    EXPECT_EQ(*from_bytes<std::int64_t>(to_bytes(v)), v);
  }
  // The minimum maps to 2^64 - 1, the longest varint.
  EXPECT_EQ(to_bytes(std::numeric_limits<std::int64_t>::min()).size(), 10u);
}

TEST(CompactFloat, BitsSurviveIncludingNanPayload) {
  const float nan_with_payload = std::bit_cast<float>(std::uint32_t{0x7FC01234});
  const float negative_zero = -0.0f;
  for (float f : {nan_with_payload, negative_zero, 1.5f, std::numeric_limits<float>::infinity()}) {
    auto back = from_bytes<float>(to_bytes(f));
    ASSERT_TRUE(back);
    // Compares bits, since a NaN never equals itself and -0.0f equals 0.0f.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(*back), std::bit_cast<std::uint32_t>(f));
  }
  EXPECT_EQ(to_bytes(1.0f), (Bytes{0x00, 0x00, 0x80, 0x3F}));  // little-endian IEEE-754
  EXPECT_FALSE(from_bytes<float>(Bytes{0, 0, 0}));
}

TEST(CompactFlags, BoolAndOptionBytes) {
  check_cases<bool>({
      {"false", {0x00}, false},
      {"true", {0x01}, true},
      {"two", {0x02}, std::nullopt, Error::InvalidBool},
  });
  // Here expected is an optional inside an optional: the "absent" row holds an engaged outer value
  // with an empty inner one, so it means success with no value, unlike nullopt.
  check_cases<std::optional<std::uint8_t>>({
      {"absent", {0x00}, std::optional<std::uint8_t>{}},
      {"present", {0x01, 0x07}, std::optional<std::uint8_t>{7}},
      {"tag two", {0x02, 0x07}, std::nullopt, Error::InvalidOption},
      {"present but truncated", {0x01}, std::nullopt, Error::Truncated},
  });
}

enum class Direction : std::uint8_t { Up = 0, Down = 1, Left = 2 };
// Found by argument-dependent lookup from the codec, so it must stay in the namespace of
// Direction. Decoding accepts indexes below this number; a new enumerator needs it raised.
constexpr std::uint32_t compact_variant_count(Direction) { return 3; }

struct Point {
  std::int32_t x = 0;
  std::int32_t y = 0;
  COMPACT_FIELDS(x, y)
  bool operator==(const Point&) const = default;
};
// A record with no fields encodes to zero bytes, which makes its minimum size 0 and tests the
// vector codec's fallback to one byte per element.
struct Empty {
  COMPACT_FIELDS()
  bool operator==(const Empty&) const = default;
};
using Shape = std::variant<Empty, Point, std::string>;

TEST(CompactEnums, IndexRange) {
  // The huge index is a valid 32-bit varint, so it passes that check and is refused by the
  // comparison with the count of 3.
  check_cases<Direction>({
      {"last", {0x02}, Direction::Left},
      {"past the end", {0x03}, std::nullopt, Error::InvalidVariant},
      {"huge", {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, std::nullopt, Error::InvalidVariant},
  });
  // The first byte is the position in Shape, so reordering its alternatives changes the format. In
  // the record row, zigzag 2 and 3 decode to 1 and -2.
  check_cases<Shape>({
      {"unit variant", {0x00}, Shape{Empty{}}},
      {"record variant", {0x01, 0x02, 0x03}, Shape{Point{1, -2}}},
      {"text variant", {0x02, 0x01, 'a'}, Shape{std::string("a")}},
      {"index past the end", {0x03}, std::nullopt, Error::InvalidVariant},
      {"fields truncated", {0x01, 0x02}, std::nullopt, Error::Truncated},
  });
}

TEST(CompactSequences, CountsNeverDriveAllocation) {
  // A count of 2^63 with three bytes left must fail as truncation, not reserve.
  Bytes huge_count{0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01, 0xAA, 0xBB, 0xCC};
  EXPECT_EQ(from_bytes<Bytes>(huge_count).error(), Error::Truncated);
  EXPECT_EQ(from_bytes<std::vector<std::uint64_t>>(huge_count).error(), Error::Truncated);
  EXPECT_EQ(from_bytes<std::vector<Point>>(huge_count).error(), Error::Truncated);
  EXPECT_EQ(from_bytes<std::string>(huge_count).error(), Error::Truncated);
  // A map entry takes at least two bytes, one for the key and one for the value, so three
  // remaining bytes could hold one entry at most.
  EXPECT_EQ((from_bytes<std::map<std::uint32_t, std::uint32_t>>(huge_count).error()), Error::Truncated);
  // Records without bytes of their own still count as one byte each.
  EXPECT_EQ(from_bytes<std::vector<Empty>>(huge_count).error(), Error::Truncated);
  // Four-byte elements: a count of 2 needs 8 bytes.
  EXPECT_EQ(from_bytes<std::vector<float>>(Bytes{0x02, 0, 0, 0, 0, 0, 0, 0}).error(), Error::Truncated);
}

TEST(CompactText, RefusesMalformedUtf8) {
  // The leading number counts bytes, not characters: the two-byte letter has length 2. A length
  // beyond the input fails as truncation before the text is checked.
  check_cases<std::string>({
      {"ascii", {0x02, 'h', 'i'}, std::string("hi")},
      {"two-byte letter", {0x02, 0xC3, 0xB1}, std::string("\xC3\xB1")},
      {"four-byte maximum", {0x04, 0xF4, 0x8F, 0xBF, 0xBF}, std::string("\xF4\x8F\xBF\xBF")},
      {"overlong NUL", {0x02, 0xC0, 0x80}, std::nullopt, Error::InvalidUtf8},
      {"surrogate", {0x03, 0xED, 0xA0, 0x80}, std::nullopt, Error::InvalidUtf8},
      {"above U+10FFFF", {0x04, 0xF4, 0x90, 0x80, 0x80}, std::nullopt, Error::InvalidUtf8},
      {"cut sequence", {0x01, 0xC3}, std::nullopt, Error::InvalidUtf8},
      {"length past end", {0x05, 'a'}, std::nullopt, Error::Truncated},
  });
}

// Covers one field of most shapes. The tests initialise it by position, so a change in member
// order must be carried into them and into COMPACT_FIELDS, whose order sets the byte order.
struct Record {
  std::uint8_t kind = 0;
  bool flag = false;
  std::uint16_t small = 0;
  std::uint64_t big = 0;
  std::array<std::uint8_t, 4> raw{};
  std::vector<Point> points;
  std::optional<std::string> name;
  std::map<std::string, std::uint32_t> counts;
  Direction direction = Direction::Up;
  COMPACT_FIELDS(kind, flag, small, big, raw, points, name, counts, direction)
  bool operator==(const Record&) const = default;
};

TEST(CompactRecords, FieldsInDeclarationOrder) {
  Record r{7, true, 300, 1, {1, 2, 3, 4}, {{1, -1}}, "ñ", {{"a", 1}, {"b", 2}}, Direction::Down};
  // After the four raw bytes come one point (2, 1 for 1 and -1), the option tag 1, the text with
  // length 2, the map with two entries in key order, and last the direction.
  const Bytes expected{0x07, 0x01, 0xAC, 0x02, 0x01, 1, 2, 3, 4, 0x01, 0x02, 0x01, 0x01, 0x02, 0xC3, 0xB1,
                       0x02, 0x01, 'a', 0x01, 0x01, 'b', 0x02, 0x01};
  EXPECT_EQ(to_bytes(r), expected);
  auto back = from_bytes<Record>(expected);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, r);
}

TEST(CompactRecords, TrailingBytesIgnoredTruncationRefusedAtEveryCut) {
  Record r{1, false, 2, 3, {9, 9, 9, 9}, {{5, 6}, {7, 8}}, std::nullopt, {{"k", 4}}, Direction::Left};
  Bytes bytes = to_bytes(r);
  Bytes longer = bytes;
  longer.insert(longer.end(), {0xDE, 0xAD});
  EXPECT_EQ(*from_bytes<Record>(longer), r);
  // Each shorter prefix must fail: the last field, direction, needs a byte of its own, so no cut
  // can leave a complete record.
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    SCOPED_TRACE(cut);
    EXPECT_FALSE(from_bytes<Record>(std::span(bytes).first(cut)));
  }
}

}  // namespace
