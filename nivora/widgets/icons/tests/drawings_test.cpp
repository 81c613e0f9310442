// Properties every icon's path holds, and the name table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "nivora_icons/icon.hpp"
#include "support.hpp"

namespace {

using nivora_icons::Icon;
using plat::geom::PathEl;
using plat::geom::PathVerb;

// Walks the icons by index and checks the path that Icon::path() builds for each one, then the
// name table. The helpers feed the tests: end_point_extents gives the right-hand limit for the
// extents test, while subpaths cuts a path at its moves and is_ring sorts out the sampled circles
// for the ring test. Element views are taken from a path held in a local variable, which has to
// stay alive while they are read. The tests share no state. Casting an index to Icon::Kind relies
// on the kinds running from 0 to kCount - 1 without gaps.
Icon icon_at(std::size_t k) { return Icon(static_cast<Icon::Kind>(k)); }

// The grid's stated extents: end points within 2..22 except folder_open's
// x 23 and duplicate's x 22.2; control points within 1.8..22.2.
struct Extents {
  // Right-hand limit for end points. The default is what `return {}` yields, so an icon inside the
  // grid needs no case in end_point_extents.
  double x_max = 22;
};
Extents end_point_extents(Icon icon) {
  if (icon == Icon::FolderOpen) return {23};
  if (icon == Icon::Duplicate) return {22.2};
  return {};
}

TEST(EveryIcon, IsAWellFormedPathWithinTheGrid) {
  for (std::size_t k = 0; k < Icon::kCount; ++k) {
    const Icon icon = icon_at(k);
    SCOPED_TRACE(std::string(icon.name()));
    const auto path = icon.path();
    const auto el = path.elements();
    ASSERT_FALSE(el.empty());
    EXPECT_LE(el.size(), 75u);
    EXPECT_EQ(el.front().verb, PathVerb::MoveTo);
    EXPECT_TRUE(path.is_finite());
    const double x_max = end_point_extents(icon).x_max;
    bool reached_exception = false;
    for (std::size_t i = 0; i < el.size(); ++i) {
      // Every sub-path starts with its own move: nothing draws on from a close.
      if (i > 0 && el[i - 1].verb == PathVerb::Close) {
        // A second close in a row fails here too. A close that ends the path has no successor, so
        // it passes.
        EXPECT_EQ(el[i].verb, PathVerb::MoveTo) << "element " << i;
      }
      // A close carries no point of its own to hold against the extents.
      if (el[i].verb == PathVerb::Close) continue;
      const int n = plat::geom::point_count(el[i].verb);
      for (int p = 0; p < n; ++p) {
        const auto pt = el[i].points[static_cast<std::size_t>(p)];
        // The last point of a verb is where it ends, and those before it are control points. A
        // cubic has n = 3, so p 0 and 1 get the wider range and p 2 the narrower one.
        const bool end_point = p == n - 1;
        const double lo = end_point ? 2 : 1.8, hi_y = end_point ? 22 : 22.2;
        // For folder_open, max(22.2, 23) lets control points reach 23 as well. For duplicate both
        // limits come out at 22.2.
        const double hi_x = end_point ? x_max : std::max(22.2, x_max);
        EXPECT_GE(pt.x, lo - 1e-9) << "element " << i;
        EXPECT_GE(pt.y, lo - 1e-9) << "element " << i;
        EXPECT_LE(pt.x, hi_x + 1e-9) << "element " << i;
        EXPECT_LE(pt.y, hi_y + 1e-9) << "element " << i;
        // The slack matches the checks above, so an end point at 22 plus rounding does not count
        // as reaching the exception.
        if (end_point && pt.x > 22 + 1e-9) reached_exception = true;
      }
    }
    // Guards against a stale exception: if an icon listed in end_point_extents were redrawn to
    // stay within 22, its entry would no longer be needed and this fails.
    if (x_max > 22) {
      EXPECT_TRUE(reached_exception) << "the stated exception is where the drawing reaches";
    }
  }
}

TEST(EveryIcon, BuildsTheSamePathOnEveryCall) {
  for (std::size_t k = 0; k < Icon::kCount; ++k) EXPECT_EQ(icon_at(k).path(), icon_at(k).path()) << k;
}

TEST(EveryIcon, HasADrawingOfItsOwn) {
  // insert().second is false when the same SVG text is already in the set, so a failure names the
  // later of two identical icons.
  std::set<std::string> seen;
  for (std::size_t k = 0; k < Icon::kCount; ++k)
    EXPECT_TRUE(seen.insert(icon_at(k).path().to_svg()).second) << icon_at(k).name() << " repeats another icon";
}

// A sampled ring: a move and at least eight lines, all at one distance from
// their centre, ending on the first point.
struct Subpath {
  // Views the caller's elements without copying them, so the path they came from must outlive the
  // Subpath.
  std::span<const PathEl> elements;
  bool closed = false;
};
// Cuts the elements at each move. The loop runs one step past the end so that the last piece goes
// through the same branch, and i == el.size() is tested first to keep el[i] in range. With moves
// at 0 and 5 of 9 elements, the pieces are [0, 5) and [5, 9). Empty input gives no pieces, because
// 1 <= 0 fails at once.
std::vector<Subpath> subpaths(std::span<const PathEl> el) {
  std::vector<Subpath> out;
  std::size_t start = 0;
  for (std::size_t i = 1; i <= el.size(); ++i) {
    if (i == el.size() || el[i].verb == PathVerb::MoveTo) {
      const bool closed = el[i - 1].verb == PathVerb::Close;
      out.push_back({el.subspan(start, i - start), closed});
      start = i;
    }
  }
  return out;
}
// Averages the points to find a centre, then asks whether each point lies as far from it as the
// first one does. The ring test, not this function, compares the last point with the first.
bool is_ring(const Subpath& s) {
  if (s.elements.size() < 9) return false;
  plat::geom::Point centre{0, 0};
  for (const PathEl& e : s.elements) {
    // A curve or a close disqualifies the piece, so a circle ended by a close would show up as a
    // missing ring in the count.
    if (e.verb != PathVerb::MoveTo && e.verb != PathVerb::LineTo) return false;
    centre.x += e.points[0].x, centre.y += e.points[0].y;
  }
  const double n = static_cast<double>(s.elements.size() - 1);  // the last point repeats the first
  // Takes the repeated point out of the sum before dividing. Counted twice, it would pull the
  // centre towards the start and the radii would no longer agree. A ring of 9 elements is divided
  // by 8.
  centre.x = (centre.x - s.elements.back().points[0].x) / n;
  centre.y = (centre.y - s.elements.back().points[0].y) / n;
  const auto radius = [&](const PathEl& e) { return std::hypot(e.points[0].x - centre.x, e.points[0].y - centre.y); };
  return std::all_of(s.elements.begin(), s.elements.end(),
                     [&](const PathEl& e) { return std::abs(radius(e) - radius(s.elements[0])) < 1e-9; });
}

TEST(EveryIcon, RingsEndOnTheirStartWithoutAClose) {
  struct Rings {
    Icon icon;
    std::size_t count;
  };
  // Other pieces of a listed icon are skipped, and icons not listed are not examined, so a new
  // icon with sampled circles needs an entry to be covered.
  for (const Rings& r : {Rings{Icon::Record, 1}, Rings{Icon::More, 3}, Rings{Icon::Search, 1}, Rings{Icon::Info, 1},
                         Rings{Icon::Error, 1}, Rings{Icon::Settings, 1}, Rings{Icon::Camera, 1}, Rings{Icon::Image, 1},
                         Rings{Icon::Music, 2}, Rings{Icon::Globe, 1}, Rings{Icon::User, 1}, Rings{Icon::Clock, 1},
                         Rings{Icon::Palette, 5}, Rings{Icon::Key, 1}, Rings{Icon::Eyedropper, 1}, Rings{Icon::Pen, 1},
                         Rings{Icon::Scissors, 2}, Rings{Icon::Mask, 1}, Rings{Icon::Invert, 1},
                         Rings{Icon::Brightness, 1}, Rings{Icon::ColorWheel, 1}}) {
    const auto path = Icon(r.icon).path();
    std::size_t rings = 0;
    for (const Subpath& s : subpaths(path.elements())) {
      if (!is_ring(s)) continue;
      ++rings;
      EXPECT_FALSE(s.closed) << Icon(r.icon).name();
      EXPECT_NEAR(s.elements.back().points[0].x, s.elements.front().points[0].x, 1e-12) << Icon(r.icon).name();
      EXPECT_NEAR(s.elements.back().points[0].y, s.elements.front().points[0].y, 1e-12) << Icon(r.icon).name();
    }
    EXPECT_EQ(rings, r.count) << Icon(r.icon).name();
  }
}

TEST(EveryIcon, NoCurvedCircles) {
  // Only the icons drawn with curve runs hold curves; every circle is sampled.
  const std::set<std::string> curved = {"bell",  "volume",   "link",   "leaf",      "user",   "droplet",
                                        "lock",  "mic",      "mouse",  "cloud",     "moon",   "puzzle",
                                        "globe", "bucket",   "brush",  "lasso",     "stamp",  "bandage",
                                        "curve", "segment",  "heart",  "rotate_cw", "rotate_ccw",
                                        "rounded_square"};
  for (std::size_t k = 0; k < Icon::kCount; ++k) {
    const auto path = icon_at(k).path();
    const bool has_curve = std::any_of(path.elements().begin(), path.elements().end(), [](const PathEl& e) {
      return e.verb == PathVerb::QuadTo || e.verb == PathVerb::CubicTo;
    });
    // Works both ways: a listed icon without a curve fails just as an unlisted icon with one does.
    EXPECT_EQ(has_curve, curved.contains(std::string(icon_at(k).name()))) << icon_at(k).name();
  }
}

TEST(EveryIcon, ShapesWithStatedSizesHaveThem) {
  const auto box = [](Icon icon) { return icon.path().bounding_box(); };
  const auto square = box(Icon::Square);
  EXPECT_DOUBLE_EQ(square.x1 - square.x0, 17);
  EXPECT_DOUBLE_EQ(square.y1 - square.y0, 12);
  const auto ellipse = box(Icon::Circle);
  // Icon::Circle is wider than it is high, and NoCurvedCircles holds it to straight segments. Its
  // extremes are therefore sampled points, which get a tolerance.
  EXPECT_NEAR(ellipse.x1 - ellipse.x0, 17, 1e-9);
  EXPECT_NEAR(ellipse.y1 - ellipse.y0, 13, 1e-9);
  const auto hexagon_path = Icon(Icon::Hexagon).path();
  const auto hexagon = hexagon_path.elements();
  // Elements 0 to 5 are the corners, each 8.5 from the grid's centre (12, 12). The first one sits
  // straight above it, at y 12 - 8.5 = 3.5.
  for (std::size_t k = 0; k < 6; ++k)
    EXPECT_NEAR(std::hypot(hexagon[k].points[0].x - 12, hexagon[k].points[0].y - 12), 8.5, 0.01);
  EXPECT_EQ(hexagon[0].points[0], (plat::geom::Point{12, 3.5}));  // one vertex up
  const auto star_path = Icon(Icon::Star).path();
  const auto star = star_path.elements();
  // Even elements are the tips at radius 9 and odd ones the inner corners at 3.9, so the outline
  // has to start on a tip.
  for (std::size_t k = 0; k < 10; ++k)
    EXPECT_NEAR(std::hypot(star[k].points[0].x - 12, star[k].points[0].y - 12), k % 2 == 0 ? 9 : 3.9, 0.01) << k;
}

TEST(IconNames, FollowTheMemberOrder) {
  EXPECT_EQ(Icon(Icon::File).name(), "file");
  // Pins places in the order: a kind inserted ahead of one of these shifts its index and fails
  // here.
  EXPECT_EQ(icon_at(7).name(), "x");
  EXPECT_EQ(icon_at(116).name(), "upscale");
  EXPECT_EQ(Icon(Icon::FolderOpen).name(), "folder_open");
  EXPECT_EQ(Icon(Icon::Circle).name(), "circle");
  EXPECT_EQ(Icon(Icon::MirrorV).name(), "mirror_v");
  EXPECT_EQ(Icon(Icon::ColorWheel).index(), 110);
  // The position in this list is the kind's value, so a new icon's name goes at the same place
  // here as in Icon::Kind.
  const char* const all[] = {
      "file", "folder", "folder_open", "save", "open", "plus", "minus", "x", "check", "edit", "trash", "chevron_up",
      "chevron_down", "chevron_left", "chevron_right", "home", "search", "info", "warning", "error", "bell",
      "settings", "more", "play", "pause", "stop", "skip_back", "skip_forward", "rewind", "fast_forward", "volume",
      "volume_mute", "repeat", "shuffle", "record", "equalizer", "camera", "gauge", "image", "music", "film",
      "archive", "code", "file_text", "link", "font", "grid", "rows", "table", "columns", "globe", "mountain", "leaf",
      "user", "droplet", "clock", "power", "mail", "keyboard", "palette", "lock", "key", "monitor", "sparkle", "mic",
      "mouse", "cloud", "moon", "refresh", "puzzle", "copy", "move", "eyedropper", "marquee", "bucket", "brush",
      "eraser", "gradient", "wand", "lasso", "polygon", "type", "stamp", "bandage", "pen", "layers", "select_all",
      "expand", "contract", "scissors", "paste", "duplicate", "crop", "trim", "mask", "invert", "mirror", "mirror_v",
      "square", "circle", "rounded_square", "star", "hexagon", "line", "flatten", "rotate_cw", "rotate_ccw", "shadow",
      "brightness", "contrast", "color_wheel", "blur", "levels", "curve", "segment", "heart", "upscale"};
  // A missing or extra name stops the build, which also keeps all[k] in range in the loop below.
  static_assert(std::size(all) == Icon::kCount);
  for (std::size_t k = 0; k < Icon::kCount; ++k) EXPECT_EQ(icon_at(k).name(), all[k]) << k;
}

}  // namespace
