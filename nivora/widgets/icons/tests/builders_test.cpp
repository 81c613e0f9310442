// The shared builders and the icons whose elements are fixed exactly: element
// for element, in emission order.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "nivora_icons/icon.hpp"
#include "nivora_icons/path_builders.hpp"
#include "support.hpp"

namespace {

using nivora_icons::Icon;
using icons_test::paths_near;
using icons_test::svg;
using plat::geom::PathVerb;

// Pins the geometry of the icons down to single path elements. Outlines with literal coordinates
// are listed as SVG path data and compared through paths_near; sampled circles, arcs and the gear
// are recomputed from their angles, and paired icons are checked by transforming one into the
// other. The tests share only the constant table and do not depend on their order. A changed
// coordinate or a reordered sub-path therefore needs a matching change here, even if the icon
// would look the same.
struct Exact {
  Icon icon;
  const char* path;
};

// The elements as SVG path data; "Z" is a close element.
const Exact kExact[] = {
    {Icon::X, "M6 6L18 18M18 6L6 18"},
    {Icon::Check, "M5 13L10 18L20 6"},
    {Icon::Copy, "M16 8L16 4L4 4L4 16L8 16M8 8L20 8L20 20L8 20Z"},
    {Icon::File, "M6 3L14 3L19 8L19 21L6 21ZM14 3L14 8L19 8"},
    {Icon::FileText, "M6 3L14 3L19 8L19 21L6 21ZM14 3L14 8L19 8M9 12L16 12M9 15L16 15M9 18L13 18"},
    {Icon::Folder, "M3 8L3 19L21 19L21 8L11 8L9 5L3 5Z"},
    {Icon::Save, "M4 4L17 4L20 7L20 20L4 20ZM8 4L8 9L15 9L15 4M7 13L17 13L17 20L7 20Z"},
    {Icon::Trash, "M4 6L20 6M9 6L9 4L15 4L15 6M6 6L7 21L17 21L18 6M10 10L10 17M14 10L14 17"},
    {Icon::Home, "M3 12L12 4L21 12M5 11L5 20L19 20L19 11M10 20L10 14L14 14L14 20"},
    {Icon::Warning, "M12 3L22 21L2 21ZM12 10L12 15M12 17.5L12 18.5"},
    {Icon::Bell, "M5 17C5 8 8 5 12 5C16 5 19 8 19 17ZM3.5 17L20.5 17M10.5 20L13.5 20"},
    {Icon::Shuffle, "M5 8L19 16M16 15.5L20 16.5L17.5 13M5 16L19 8M17.5 11L20 7.5L16 8.5"},
    {Icon::Link,
     "M10 14L7 11C5 9 5 7 7 5C9 3 11 3 13 5L15 7M14 10L17 13C19 15 19 17 17 19C15 21 13 21 11 19L9 17"},
    {Icon::Lock, "M6 11L18 11L18 20L6 20ZM8.5 11L8.5 8C8.5 5 15.5 5 15.5 8L15.5 11"},
    {Icon::Mic, "M9 6C9 3.5 15 3.5 15 6L15 11C15 13.5 9 13.5 9 11ZM6.5 11C6.5 16 17.5 16 17.5 11M12 16L12 20M8.5 20L15.5 20"},
    {Icon::Cloud, "M7 17C3.5 17 3.5 12 7 12C7 7.5 13.5 7 14.5 11C18.5 10.5 20.5 16 17 17Z"},
    {Icon::Paste, "M9 5L5.5 5L5.5 20.5L18.5 20.5L18.5 5L15 5M9 3.5L15 3.5L15 7L9 7Z"},
    {Icon::Star,
     "M12 3L14.29 8.85L20.56 9.22L15.71 13.21L17.29 19.28L12 15.9L6.71 19.28L8.29 13.21L3.44 9.22L9.71 8.85Z"},
    {Icon::Heart, "M12 20.5C3 14.5 2 10.5 3.5 7.5C5.5 3.5 10.5 4 12 8C13.5 4 18.5 3.5 20.5 7.5C22 10.5 21 14.5 12 20.5Z"},
    {Icon::SkipBack, "M7 6L7 18M17 6L17 18L8 12Z"},
    {Icon::SkipForward, "M7 6L7 18L16 12ZM17 6L17 18"},
    {Icon::Rewind, "M11 6L11 18L4 12ZM20 6L20 18L13 12Z"},
    {Icon::FastForward, "M4 6L4 18L11 12ZM13 6L13 18L20 12Z"},
    {Icon::Volume, "M3 9L8 9L12 5L12 19L8 15L3 15ZM15 9Q17.5 12 15 15M17.5 7Q21.5 12 17.5 17"},
    {Icon::VolumeMute, "M3 9L8 9L12 5L12 19L8 15L3 15ZM15 9L21 15M21 9L15 15"},
    {Icon::Mirror, "M12 3L12 7M12 10L12 14M12 17L12 21M9.5 7L4 12L9.5 17ZM14.5 7L20 12L14.5 17Z"},
    {Icon::MirrorV, "M3 12L7 12M10 12L14 12M17 12L21 12M7 9.5L12 4L17 9.5ZM7 14.5L12 20L17 14.5Z"},
    {Icon::RotateCw,
     "M19 12C19 15.87 15.87 19 12 19C8.13 19 5 15.87 5 12C5 8.13 8.13 5 12 5M9.2 2.3L12.4 5L9.2 7.7"},
    {Icon::RotateCcw,
     "M5 12C5 15.87 8.13 19 12 19C15.87 19 19 15.87 19 12C19 8.13 15.87 5 12 5M14.8 2.3L11.6 5L14.8 7.7"},
    {Icon::ChevronUp, "M6 14L12 8L18 14"},
    {Icon::ChevronDown, "M18 10L12 16L6 10"},
    {Icon::ChevronLeft, "M14 18L8 12L14 6"},
    {Icon::ChevronRight, "M10 6L16 12L10 18"},
};

// Goes through Icon::path rather than the builders, so a row in the wrong place in the icon table
// shows up here as well as a wrong coordinate.
TEST(IconExact, EmitTheirElementsInOrder) {
  // EXPECT lets the loop go on after a mismatch, and the streamed name tells which icon failed.
  for (const Exact& e : kExact) EXPECT_TRUE(paths_near(Icon(e.icon).path(), svg(e.path))) << Icon(e.icon).name();
}

TEST(IconExact, ScissorsAndUserTakeInSampledCircles) {
  // The two handles come before the blades: 21 elements for each circle and 4 for the blades, 46
  // in all. Each circle opens with a move, so joining the pieces does not connect them.
  const auto scissors = icons_test::joined({nivora_icons::path_circle(7.5, 18, 2.6, 20),
                                             nivora_icons::path_circle(16.5, 18, 2.6, 20),
                                             svg("M5.5 3.5L15.5 15.8M18.5 3.5L8.5 15.8")});
  EXPECT_TRUE(paths_near(Icon(Icon::Scissors).path(), scissors));
  // The head is sampled in 24 steps, which gives 25 elements, and the shoulders add a move and one
  // cubic.
  const auto user = icons_test::joined({nivora_icons::path_circle(12, 8, 4, 24), svg("M4.5 20C4.5 14.5 19.5 14.5 19.5 20")});
  EXPECT_TRUE(paths_near(Icon(Icon::User).path(), user));
}

TEST(IconPathCircle, SamplesNPlusOnePointsEndingOnTheFirstWithoutClose) {
  const auto path = nivora_icons::path_circle(12, 12, 5, 20);
  const auto el = path.elements();
  // ASSERT, because the lines below index up to element 20 and must not run on a shorter path.
  ASSERT_EQ(el.size(), 21u);
  EXPECT_EQ(el[0].verb, PathVerb::MoveTo);
  for (std::size_t k = 1; k < el.size(); ++k) ASSERT_EQ(el[k].verb, PathVerb::LineTo);
  // The last sample lies a full turn after the first, so it agrees only up to rounding; hence a
  // tolerance and not equality.
  EXPECT_NEAR(el[20].points[0].x, el[0].points[0].x, 1e-12);
  EXPECT_NEAR(el[20].points[0].y, el[0].points[0].y, 1e-12);
  for (std::size_t k = 0; k < el.size(); ++k) {
    // Restates the sampling rule independently of the builder: 20 steps of 18 degrees each.
    const double angle = static_cast<double>(k) * 2 * std::numbers::pi / 20;
    EXPECT_NEAR(el[k].points[0].x, 12 + 5 * std::cos(angle), 1e-12);
    EXPECT_NEAR(el[k].points[0].y, 12 + 5 * std::sin(angle), 1e-12);
  }
  // Angle 0 is +x, and angles grow clockwise on screen (y down).
  EXPECT_NEAR(el[0].points[0].x, 17, 1e-12);
  // The second sample is 18 degrees on, at y = 12 + 5 × sin 18° ≈ 13.55, which is below the centre
  // on screen.
  EXPECT_GT(el[1].points[0].y, 12);
  // Tolerance 0 is fitting because the record row calls path_circle with these same arguments, so
  // both sides do the same arithmetic.
  EXPECT_TRUE(paths_near(Icon(Icon::Record).path(), path, 0));
}

// With n = 0 the loop in arc runs once and takes the start angle directly; dividing by n there
// would give NaN.
TEST(IconPathCircle, ZeroSegmentsGiveOnePointAndNoNaN) {
  const auto path = nivora_icons::path_circle(3, 4, 2, 0);
  ASSERT_EQ(path.size(), 1u);
  EXPECT_TRUE(path.is_finite());
  // Angle 0 puts the point at (3 + 2, 4). The cosine and sine of 0 are exact, so plain equality
  // holds.
  EXPECT_EQ(path.elements()[0].points[0], (plat::geom::Point{5, 4}));
}

TEST(IconPathChevron, TurnsTheUpwardChevronAboutTheCentre) {
  // A turn by 0 degrees has sine 0 and cosine 1, so the small whole coordinates come through
  // unchanged and no tolerance is needed.
  EXPECT_TRUE(paths_near(nivora_icons::path_chevron(0), svg("M6 14L12 8L18 14"), 0));
  const auto right_path = nivora_icons::path_chevron(90);
  const auto right = right_path.elements();
  EXPECT_NEAR(right[1].points[0].x, 16, 1e-12);  // the apex (12, 8) turns to (16, 12)
  EXPECT_NEAR(right[1].points[0].y, 12, 1e-12);
  // Half a turn about (12, 12) sends (x, y) to (24 - x, 24 - y), up to the rounding of pi.
  const auto down_path = nivora_icons::path_chevron(180);
  const auto down = down_path.elements();
  EXPECT_NEAR(down[0].points[0].x, 18, 1e-12);  // (6, 14) becomes (18, 10)
  EXPECT_NEAR(down[0].points[0].y, 10, 1e-12);
  // A full turn is no turn.
  EXPECT_TRUE(paths_near(nivora_icons::path_chevron(360), nivora_icons::path_chevron(0), 1e-12));
}

TEST(IconSharedBuilders, PairsDifferOnlyByTheirFlagAndMirrorEachOther) {
  // skip_back is skip_forward mirrored about x = 12: one bar, one triangle each.
  auto mirrored = Icon(Icon::SkipForward).path().transformed(plat::geom::Affine{-1, 0, 0, 1, 24, 0});
  // The transform maps x to 24 - x. Only the boxes are compared, since skip_forward emits its
  // triangle first and skip_back its bar; both boxes run from (7, 6) to (17, 18).
  EXPECT_EQ(mirrored.control_box(), Icon(Icon::SkipBack).path().control_box());
  // Six elements each: four for the closed triangle and two for the bar.
  EXPECT_EQ(Icon(Icon::SkipBack).path().size(), Icon(Icon::SkipForward).path().size());
  // rotate_ccw is rotate_cw mirrored about x = 12, element for element.
  EXPECT_TRUE(paths_near(Icon(Icon::RotateCw).path().transformed(plat::geom::Affine{-1, 0, 0, 1, 24, 0}),
                         Icon(Icon::RotateCcw).path(), 1e-12));
  // mirror_v is mirror turned a quarter (x and y swapped).
  EXPECT_TRUE(paths_near(Icon(Icon::Mirror).path().transformed(plat::geom::Affine{0, 1, 1, 0, 0, 0}),
                         Icon(Icon::MirrorV).path(), 0));
  // These three tie the flag values to the icon table: a lambda there that passed the opposite
  // flag would fail here.
  EXPECT_TRUE(paths_near(nivora_icons::path_skip(true), Icon(Icon::SkipBack).path(), 0));
  EXPECT_TRUE(paths_near(nivora_icons::path_seek(false), Icon(Icon::FastForward).path(), 0));
  EXPECT_TRUE(paths_near(nivora_icons::path_volume(true), Icon(Icon::VolumeMute).path(), 0));
}

// Ties two icons together: an edit to the marquee's outline has to reach select_all as well, in
// the same element order.
TEST(IconComposition, SelectAllIsTheMarqueeFollowedByTheCheck) {
  const auto marquee = Icon(Icon::Marquee).path();
  ASSERT_EQ(marquee.size(), 20u);
  EXPECT_TRUE(paths_near(Icon(Icon::SelectAll).path(), icons_test::joined({marquee, svg("M8 12L11 15L16.5 8.5")}), 0));
  // The marquee's 20 elements plus a move and two lines for the check mark.
  EXPECT_EQ(Icon(Icon::SelectAll).path().size(), 23u);
}

TEST(IconSampledArcs, SearchPowerAndRefreshFollowTheCircleRule) {
  struct Arc {
    Icon icon;
    // Centre, radius, start angle and sweep, the angles in radians; n counts the steps, so n + 1
    // points are expected.
    double cx, cy, r, a0, sweep;
    unsigned n;
  };
  const double pi = std::numbers::pi;
  for (const Arc& a : {Arc{Icon::Search, 10.5, 10.5, 5.5, 0, 2 * pi, 24}, Arc{Icon::Power, 12, 13, 7, -pi / 2 + 0.55, 2 * pi - 1.1, 28},
                       Arc{Icon::Refresh, 12, 12, 7, -2.2, 4.4, 24}}) {
    const auto path = Icon(a.icon).path();
    const auto el = path.elements();
    // At least, not exactly: an icon may go on after its arc. It also keeps the indexing below
    // within the elements.
    ASSERT_GE(el.size(), a.n + 1) << Icon(a.icon).name();
    EXPECT_EQ(el[0].verb, PathVerb::MoveTo);
    for (unsigned k = 0; k <= a.n; ++k) {
      // The same rule as in pieces::arc, where k = 0 gives the start angle and k = n the start
      // plus the whole sweep.
      const double angle = a.a0 + k * a.sweep / a.n;
      EXPECT_NEAR(el[k].points[0].x, a.cx + a.r * std::cos(angle), 1e-12) << Icon(a.icon).name() << " point " << k;
      EXPECT_NEAR(el[k].points[0].y, a.cy + a.r * std::sin(angle), 1e-12) << Icon(a.icon).name() << " point " << k;
      // Element 0 is the move checked above; a second move further on would break the arc into
      // separate strokes.
      if (k > 0) {
        EXPECT_EQ(el[k].verb, PathVerb::LineTo);
      }
    }
  }
}

// The vertices lie 22.5 degrees apart, starting with a tip at (21.5, 12). Even ones sit at radius
// 9.5 and odd ones at 6.5.
TEST(IconSettings, GearAlternatesTipsAndRootsOverSixteenVertices) {
  const auto gear = Icon(Icon::Settings).path();
  const auto el = gear.elements();
  for (int k = 0; k < 16; ++k) {
    const auto p = el[static_cast<std::size_t>(k)].points[0];
    EXPECT_NEAR(std::hypot(p.x - 12, p.y - 12), k % 2 == 0 ? 9.5 : 6.5, 1e-12) << k;
    // atan2 answers within -π to π, so the expected angle is folded into that range: vertex 12
    // lies at 3π/2, which becomes -π/2. Vertex 8 lies at π and stays there, because remainder
    // rounds the half quotient to the even 0.
    EXPECT_NEAR(std::atan2(p.y - 12, p.x - 12), std::remainder(k * 2 * std::numbers::pi / 16, 2 * std::numbers::pi),
                1e-12);
  }
  // The close follows the sixteenth vertex directly, so the outline does not repeat its first
  // point.
  EXPECT_EQ(el[16].verb, PathVerb::Close);
}

}  // namespace
