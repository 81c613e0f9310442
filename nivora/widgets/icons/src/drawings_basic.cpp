// Drawings of the file, editing and status icons (members 0 to 22).
#include <cmath>
#include <numbers>

#include "nivora_icons/path_builders.hpp"
#include "pieces.hpp"

namespace nivora_icons {

using namespace pieces;

// Each builder starts an empty path, appends sub-paths through the shared helpers or the path's
// own calls, and returns it by value. No builder here calls another or keeps state, so one drawing
// can change without touching the rest. Strokes are never filled, so a shape in front hides
// nothing behind it. Where sub-paths meet, the shared point is written out again and has to be
// moved in both places.
BezPath path_file() {
  BezPath p;
  closed(p, {{6, 3}, {14, 3}, {19, 8}, {19, 21}, {6, 21}});
  polyline(p, {{14, 3}, {14, 8}, {19, 8}});
  return p;
}

BezPath path_folder() {
  BezPath p;
  closed(p, {{3, 8}, {3, 19}, {21, 19}, {21, 8}, {11, 8}, {9, 5}, {3, 5}});
  return p;
}

BezPath path_folder_open() {
  BezPath p;
  // The back stops at (19, 11) because the flap's top edge, along y 11, takes over there.
  polyline(p, {{3, 19}, {3, 5}, {9, 5}, {11, 8}, {19, 8}, {19, 11}});
  // The front flap leans right and reaches past the back.
  closed(p, {{3, 19}, {6.5, 11}, {23, 11}, {19.5, 19}});
  return p;
}

BezPath path_save() {
  BezPath p;
  closed(p, {{4, 4}, {17, 4}, {20, 7}, {20, 20}, {4, 20}});
  polyline(p, {{8, 4}, {8, 9}, {15, 9}, {15, 4}});
  // The label's lower edge lies on the case's bottom edge at y 20.
  rectangle(p, {7, 13}, {17, 20});
  return p;
}

BezPath path_open() {
  // This is the outline of path_folder moved down by 1, under an arrow that enters from y 2.
  BezPath p;
  closed(p, {{3, 9}, {3, 20}, {21, 20}, {21, 9}, {11, 9}, {9, 6}, {3, 6}});
  line(p, {16, 2}, {16, 14});
  polyline(p, {{13, 11}, {16, 14}, {19, 11}});
  return p;
}

BezPath path_plus() {
  BezPath p;
  line(p, {12, 5}, {12, 19});
  line(p, {5, 12}, {19, 12});
  return p;
}

BezPath path_minus() {
  BezPath p;
  line(p, {5, 12}, {19, 12});
  return p;
}

BezPath path_x() {
  BezPath p;
  line(p, {6, 6}, {18, 18});
  line(p, {18, 6}, {6, 18});
  return p;
}

BezPath path_check() {
  BezPath p;
  polyline(p, {{5, 13}, {10, 18}, {20, 6}});
  return p;
}

BezPath path_edit() {
  BezPath p;
  closed(p, {{16, 4}, {20, 8}, {8, 20}, {4, 20}, {4, 16}});
  // Both ends lie on the long edges, where x + y is 20 and 28.
  line(p, {13.5, 6.5}, {17.5, 10.5});  // ferrule
  return p;
}

BezPath path_trash() {
  BezPath p;
  line(p, {4, 6}, {20, 6});
  polyline(p, {{9, 6}, {9, 4}, {15, 4}, {15, 6}});
  polyline(p, {{6, 6}, {7, 21}, {17, 21}, {18, 6}});
  line(p, {10, 10}, {10, 17});
  line(p, {14, 10}, {14, 17});
  return p;
}

BezPath path_home() {
  BezPath p;
  polyline(p, {{3, 12}, {12, 4}, {21, 12}});
  polyline(p, {{5, 11}, {5, 20}, {19, 20}, {19, 11}});
  polyline(p, {{10, 20}, {10, 14}, {14, 14}, {14, 20}});
  return p;
}

BezPath path_search() {
  BezPath p;
  arc(p, {10.5, 10.5}, 5.5, 0.0, 2.0 * std::numbers::pi, 24);
  // The handle starts 4 × √2 = 5.66 from the lens centre, just outside the radius of 5.5.
  line(p, {14.5, 14.5}, {20, 20});
  return p;
}

BezPath path_info() {
  BezPath p;
  ring(p, {12, 12}, 9, 32);
  // Half a unit of line is enough for a dot, because the round caps add the stroke's width to its
  // length.
  line(p, {12, 7.5}, {12, 8});
  line(p, {12, 11}, {12, 16.5});
  return p;
}

BezPath path_warning() {
  BezPath p;
  closed(p, {{12, 3}, {22, 21}, {2, 21}});
  line(p, {12, 10}, {12, 15});
  line(p, {12, 17.5}, {12, 18.5});
  return p;
}

BezPath path_error() {
  BezPath p;
  ring(p, {12, 12}, 9, 32);
  line(p, {9, 9}, {15, 15});
  line(p, {15, 9}, {9, 15});
  return p;
}

BezPath path_bell() {
  BezPath p;
  p.move_to({5, 17}).cubic_to({5, 8}, {8, 5}, {12, 5}).cubic_to({16, 5}, {19, 8}, {19, 17}).close_path();
  line(p, {3.5, 17}, {20.5, 17});
  line(p, {10.5, 20}, {13.5, 20});
  return p;
}

BezPath path_settings() {
  BezPath p;
  // Sixteen vertices alternating between the teeth's tips and their roots.
  for (int k = 0; k < 16; ++k) {
    // Steps of 22.5°: k = 0 is the tip (21.5, 12), k = 1 the root (18.01, 14.49).
    const double angle = k * 2.0 * std::numbers::pi / 16.0;
    const double radius = k % 2 == 0 ? 9.5 : 6.5;
    const Point v{12 + radius * std::cos(angle), 12 + radius * std::sin(angle)};
    if (k == 0) p.move_to(v); else p.line_to(v);
  }
  // Joins the last root, k = 15, back to the first tip.
  p.close_path();
  ring(p, {12, 12}, 3, 16);
  return p;
}

BezPath path_more() {
  BezPath p;
  ring(p, {6, 12}, 1, 8);
  ring(p, {12, 12}, 1, 8);
  ring(p, {18, 12}, 1, 8);
  return p;
}

}  // namespace nivora_icons
