// The builders several icons share: the circle sampler, the chevron and the
// five pairs told apart by a flag.
#include <cmath>
#include <numbers>

#include "nivora_icons/path_builders.hpp"
#include "pieces.hpp"
#include "plat/geom/affine.hpp"

namespace nivora_icons {

using namespace pieces;

// Builds outlines for icons that differ only by a number or a flag, in a 24-unit square with y
// pointing down. Each function starts an empty path, appends its sub-paths in a fixed order and
// returns it by value, with no state shared between calls. The chevron is turned by a transform,
// while the flag pairs spell out both sets of coordinates. Element order is part of the result,
// since the tests compare it.
BezPath path_circle(double cx, double cy, double radius, unsigned n) {
  BezPath path;
  // One move and n lines: n = 20 gives 21 elements.
  path.reserve(n + 1);
  ring(path, {cx, cy}, radius, n);
  return path;
}

BezPath path_chevron(double degrees) {
  BezPath path;
  polyline(path, {{6, 14}, {12, 8}, {18, 14}});
  const plat::geom::Point centre{12, 12};
  // The product applies from right to left: centre to the origin, turn, and back. At 270 degrees
  // the apex (12, 8) becomes (0, -4), then (-4, 0), then (8, 12), so the chevron points left.
  const auto turn = plat::geom::Affine::translate(centre.x, centre.y) *
                    plat::geom::Affine::rotate(degrees * std::numbers::pi / 180.0) *
                    plat::geom::Affine::translate(-centre.x, -centre.y);
  path.apply_affine(turn);
  return path;
}

BezPath path_skip(bool back) {
  BezPath path;
  if (back) {
    // The bar comes first here and last in the other branch, so the two paths are mirror images in
    // shape but not in element order.
    line(path, {7, 6}, {7, 18});
    closed(path, {{17, 6}, {17, 18}, {8, 12}});
  } else {
    closed(path, {{7, 6}, {7, 18}, {16, 12}});
    line(path, {17, 6}, {17, 18});
  }
  return path;
}

BezPath path_seek(bool back) {
  BezPath path;
  if (back) {
    closed(path, {{11, 6}, {11, 18}, {4, 12}});
    closed(path, {{20, 6}, {20, 18}, {13, 12}});
  } else {
    closed(path, {{4, 6}, {4, 18}, {11, 12}});
    closed(path, {{13, 6}, {13, 18}, {20, 12}});
  }
  return path;
}

BezPath path_volume(bool muted) {
  BezPath path;
  closed(path, {{3, 9}, {8, 9}, {12, 5}, {12, 19}, {8, 15}, {3, 15}});
  if (muted) {
    line(path, {15, 9}, {21, 15});
    line(path, {21, 9}, {15, 15});
  } else {
    // A quadratic curve reaches halfway from its chord to its control point: this one bulges to x
    // = 16.25, the next to 19.5.
    path.move_to({15, 9}).quad_to({17.5, 12}, {15, 15});
    path.move_to({17.5, 7}).quad_to({21.5, 12}, {17.5, 17});
  }
  return path;
}

BezPath path_mirror(bool vertical) {
  BezPath path;
  if (vertical) {
    line(path, {3, 12}, {7, 12});
    line(path, {10, 12}, {14, 12});
    line(path, {17, 12}, {21, 12});
    closed(path, {{7, 9.5}, {12, 4}, {17, 9.5}});
    closed(path, {{7, 14.5}, {12, 20}, {17, 14.5}});
  } else {
    line(path, {12, 3}, {12, 7});
    line(path, {12, 10}, {12, 14});
    line(path, {12, 17}, {12, 21});
    closed(path, {{9.5, 7}, {4, 12}, {9.5, 17}});
    closed(path, {{14.5, 7}, {20, 12}, {14.5, 17}});
  }
  return path;
}

BezPath path_rotate(bool clockwise) {
  BezPath path;
  if (clockwise) {
    // Three quarter circles of radius 7 about (12, 12), leaving the top right quarter open. The
    // control points lie about 0.5523 × 7 = 3.87 from the quarter ends, hence 15.87 and 8.13.
    path.move_to({19, 12})
        .cubic_to({19, 15.87}, {15.87, 19}, {12, 19})
        .cubic_to({8.13, 19}, {5, 15.87}, {5, 12})
        .cubic_to({5, 8.13}, {8.13, 5}, {12, 5});
    polyline(path, {{9.2, 2.3}, {12.4, 5}, {9.2, 7.7}});
  } else {
    path.move_to({5, 12})
        .cubic_to({5, 15.87}, {8.13, 19}, {12, 19})
        .cubic_to({15.87, 19}, {19, 15.87}, {19, 12})
        .cubic_to({19, 8.13}, {15.87, 5}, {12, 5});
    polyline(path, {{14.8, 2.3}, {11.6, 5}, {14.8, 7.7}});
  }
  return path;
}

}  // namespace nivora_icons
