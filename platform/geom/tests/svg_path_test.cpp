#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "plat/geom/geom.hpp"

namespace {
using namespace plat::geom;

struct Case {
  const char* data;
  const char* expected;  // to_svg() of the result
};

// Each command, absolute and relative, with the implicit repeats and smooth
// reflections that make the grammar tricky.
TEST(SvgPathParse, CommandsGiveTheExpectedElements) {
  const Case cases[] = {
      {"", ""},
      {"  \n\t", ""},
      {"M1 2", "M 1,2"},
      {"M1,2L3,4", "M 1,2 L 3,4"},
      {"m1 2 3 4", "M 1,2 L 4,6"},                 // repeats of a relative move are relative lines
      {"M1 2 3 4 5 6", "M 1,2 L 3,4 L 5,6"},       // repeats of an absolute move are lines
      {"M0 0H5V7h-2v-3", "M 0,0 L 5,0 L 5,7 L 3,7 L 3,4"},
      {"M0 0L1 1 2 2l1 1 1 1", "M 0,0 L 1,1 L 2,2 L 3,3 L 4,4"},
      {"M0 0C1 0 2 1 2 2", "M 0,0 C 1,0 2,1 2,2"},
      {"M1 1c1 0 2 1 2 2", "M 1,1 C 2,1 3,2 3,3"},
      {"M0 0C0 1 1 2 2 2S4 3 4 4", "M 0,0 C 0,1 1,2 2,2 C 3,2 4,3 4,4"},
      {"M0 0S1 1 2 0", "M 0,0 C 0,0 1,1 2,0"},      // S without a previous cubic: first control = current point
      {"M0 0Q1 1 2 0T4 0", "M 0,0 Q 1,1 2,0 Q 3,-1 4,0"},
      {"M0 0q1 1 2 0t2 0", "M 0,0 Q 1,1 2,0 Q 3,-1 4,0"},
      {"M0 0L1 0T2 0", "M 0,0 L 1,0 Q 1,0 2,0"},    // T after a line: control = current point
      {"M1 1L2 1Zl1 1", "M 1,1 L 2,1 Z L 2,2"},     // after Z the current point is the subpath start
      {"M1 1 z m 1 1 Z", "M 1,1 Z M 2,2 Z"},
      {"M-1-2.5.5.5", "M -1,-2.5 L 0.5,0.5"},       // numbers without separators
      {"M1e1 2E-1 +3,+4", "M 10,0.2 L 3,4"},
      {"M0 0A5 5 0 0 1 0 0", "M 0,0"},              // an arc to the current point draws nothing
      {"M0 0A0 5 0 0 1 3 4", "M 0,0 L 3,4"},        // a zero radius makes it a line
  };
  for (const Case& c : cases) {
    auto path = parse_svg_path(c.data);
    ASSERT_TRUE(path) << c.data << ": " << path.error().message();
    EXPECT_EQ(path->to_svg(), c.expected) << c.data;
  }
}

TEST(SvgPathParse, MalformedDataIsRefusedWithItsOffset) {
  struct Bad {
    const char* data;
    SvgPathErrorKind kind;
    std::size_t offset;
  };
  const Bad cases[] = {
      {"L1 2", SvgPathErrorKind::MissingMoveTo, 0},
      {"  1 2", SvgPathErrorKind::MissingMoveTo, 2},
      {"M1 2 X3", SvgPathErrorKind::UnknownCommand, 5},
      {"M1", SvgPathErrorKind::ExpectedNumber, 2},
      {"M1 2L", SvgPathErrorKind::ExpectedNumber, 5},
      {"M1 2C1 2 3", SvgPathErrorKind::ExpectedNumber, 10},
      {"M1 2L3 4 5", SvgPathErrorKind::ExpectedNumber, 10},  // half a repeat
      {"M1 2L. 3", SvgPathErrorKind::ExpectedNumber, 5},
      {"M1 2L1e 3", SvgPathErrorKind::InvalidNumber, 5},
      {"M1e999 2", SvgPathErrorKind::InvalidNumber, 1},      // overflows to infinity
      {"M0 0A1 1 0 2 0 3 3", SvgPathErrorKind::InvalidFlag, 11},
      {"M0 0A1 1 0 0", SvgPathErrorKind::ExpectedNumber, 12},
      {"M0 0Z 1 2", SvgPathErrorKind::UnknownCommand, 6},    // close takes no numbers
      {"M0 0,,1 1", SvgPathErrorKind::UnknownCommand, 5},
      {"M0 0 L1 2 nan", SvgPathErrorKind::UnknownCommand, 10},
  };
  for (const Bad& c : cases) {
    auto path = parse_svg_path(c.data);
    ASSERT_FALSE(path) << c.data;
    EXPECT_EQ(path.error().kind, c.kind) << c.data;
    EXPECT_EQ(path.error().offset, c.offset) << c.data;
  }
  EXPECT_EQ(parse_svg_path("M1").error().message(), "svg path: expected a number at byte 2");
}

TEST(SvgPathParse, ArcsFollowTheEllipse) {
  // Flags without separators; a half circle of radius 5 from (0, 0) to (10, 0).
  auto path = parse_svg_path("M0 0a5 5 0 0010 0");
  ASSERT_TRUE(path);
  ASSERT_EQ(path->elements().back().verb, PathVerb::CubicTo);
  EXPECT_EQ(path->elements().back().end(), (Point{10, 0}));
  // Sweep flag 0 turns counter-clockwise on the y-down screen, so the arc runs
  // below the chord: every flattened point lies on the circle about (5, 0).
  path->flatten(0.01, [](const PathEl& el) {
    if (el.verb == PathVerb::Close) return;
    const Point p = el.points[0];
    EXPECT_NEAR(p.distance({5, 0}), 5.0, 0.01);
    EXPECT_GE(p.y, -1e-9);
  });
  // The large-arc flag picks the long way round: 3/4 of the circle about (0, 0).
  auto large = parse_svg_path("M5 0A5 5 0 1 0 0 5");
  ASSERT_TRUE(large);
  const Rect box = large->bounding_box();
  EXPECT_NEAR(box.x0, -5.0, 1e-3);
  EXPECT_NEAR(box.y0, -5.0, 1e-3);
  EXPECT_NEAR(box.x1, 5.0, 1e-3);
  // Radii too small for the chord are scaled up to a half circle (sweep 1: above).
  auto scaled = parse_svg_path("M0 0A1 1 0 0 1 10 0");
  ASSERT_TRUE(scaled);
  EXPECT_NEAR(scaled->bounding_box().y0, -5.0, 1e-3);
  EXPECT_NEAR(scaled->bounding_box().y1, 0.0, 1e-9);
  // A rotated ellipse arc ends exactly at the end point.
  auto rotated = parse_svg_path("M0 0A8 3 30 0 1 7 4");
  ASSERT_TRUE(rotated);
  EXPECT_EQ(rotated->elements().back().end(), (Point{7, 4}));
}

}  // namespace

namespace {

// Random commands with the right number of arguments in assorted spellings,
// some with one character changed: every input either parses to a path that
// writes back to data parsing to the same path, or is refused with an offset
// inside the text.
TEST(SvgPathParse, RandomDataIsParsedOrRefusedSafely) {
  static constexpr char kCommands[] = "MmLlHhVvCcSsQqTtAaZz";
  static constexpr int kArguments[] = {2, 2, 2, 2, 1, 1, 1, 1, 6, 6, 4, 4, 4, 4, 2, 2, 7, 7, 0, 0};
  static constexpr char kNoise[] = "MmLlZzAa0123456789.-+eE ,\t#";
  std::uint64_t state = 0x9e3779b97f4a7c15ull;
  auto next = [&] {
    state ^= state << 13, state ^= state >> 7, state ^= state << 17;
    return state;
  };
  auto number = [&] {
    const double v = static_cast<double>(static_cast<std::int64_t>(next() % 20001) - 10000) / 100.0;
    std::string text = std::to_string(v);
    if (next() % 5 == 0) text += "e" + std::to_string(static_cast<int>(next() % 5) - 2);
    return text;
  };
  int parsed = 0, refused = 0;
  for (int i = 0; i < 3000; ++i) {
    std::string data = "M" + number() + "," + number();
    for (std::uint64_t n = next() % 8; n > 0; --n) {
      const std::size_t c = next() % (sizeof kCommands - 1);
      data += (next() % 2 ? " " : "") + std::string(1, kCommands[c]);
      for (int k = 0; k < kArguments[c]; ++k) {
        const bool flag = (c == 16 || c == 17) && (k == 3 || k == 4);
        data += (k == 0 ? "" : (next() % 2 ? "," : " ")) + (flag ? std::string(next() % 2 ? "1" : "0") : number());
      }
    }
    if (next() % 3 == 0) data[next() % data.size()] = kNoise[next() % (sizeof kNoise - 1)];
    auto path = plat::geom::parse_svg_path(data);
    if (!path) {
      ++refused;
      EXPECT_LE(path.error().offset, data.size()) << data;
      continue;
    }
    ++parsed;
    auto again = plat::geom::parse_svg_path(path->to_svg());
    ASSERT_TRUE(again) << data;
    EXPECT_EQ(*again, *path) << data;
  }
  EXPECT_GT(parsed, 1000);
  EXPECT_GT(refused, 100);
}

}  // namespace
