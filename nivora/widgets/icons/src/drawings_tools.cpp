// Drawings of the editing-tool, shape and adjustment icons (members 71 to
// 116, the shared builders' pairs aside).
#include <numbers>

#include "nivora_icons/path_builders.hpp"
#include "pieces.hpp"
#include "plat/geom/affine.hpp"

namespace nivora_icons {

using namespace pieces;

namespace {

// An arrow shaft from `tail` to `tip` with a V head of the two given wings.
void arrow(BezPath& p, Point tail, Point tip, Point wing_a, Point wing_b) {
  // The shaft and head are separate sub-paths that both contain the tip, so the head gets a join
  // there; swapping the wings draws the same shape.
  line(p, tail, tip);
  polyline(p, {wing_a, tip, wing_b});
}

// The four corner marks of the square (4, 4)–(20, 20).
void corner_marks(BezPath& p) {
  // Each arm is 3 long. path_marquee and path_trim both use these marks, and path_select_all gets
  // them through path_marquee, so a change here alters three icons.
  polyline(p, {{4, 7}, {4, 4}, {7, 4}});
  polyline(p, {{17, 4}, {20, 4}, {20, 7}});
  polyline(p, {{20, 17}, {20, 20}, {17, 20}});
  polyline(p, {{7, 20}, {4, 20}, {4, 17}});
}

}  // namespace

BezPath path_move() {
  BezPath p;
  line(p, {12, 3}, {12, 21});
  line(p, {3, 12}, {21, 12});
  // The middle point of each head repeats an end of a shaft and has to move with it.
  polyline(p, {{9.5, 5.5}, {12, 3}, {14.5, 5.5}});
  polyline(p, {{9.5, 18.5}, {12, 21}, {14.5, 18.5}});
  polyline(p, {{5.5, 9.5}, {3, 12}, {5.5, 14.5}});
  polyline(p, {{18.5, 9.5}, {21, 12}, {18.5, 14.5}});
  return p;
}

BezPath path_eyedropper() {
  BezPath p;
  closed(p, {{13, 8}, {16, 11}, {7.5, 19.5}, {4.5, 19.5}, {4.5, 16.5}});  // tube
  // The bulb's centre is 4.24 from the tube's upper edge, so with a radius of 3 the two outlines
  // stay 1.24 apart.
  ring(p, {17.5, 6.5}, 3, 20);                                              // bulb
  return p;
}

BezPath path_marquee() {
  BezPath p;
  corner_marks(p);
  // The dashes sit at the middle of each side, 3 long like the corner arms, with gaps of 3.5 on
  // either side (7 to 10.5, 13.5 to 17).
  line(p, {10.5, 4}, {13.5, 4});
  line(p, {20, 10.5}, {20, 13.5});
  line(p, {13.5, 20}, {10.5, 20});
  line(p, {4, 13.5}, {4, 10.5});
  return p;
}

BezPath path_bucket() {
  BezPath p;
  closed(p, {{4, 10}, {16, 10}, {14.5, 20}, {5.5, 20}});
  p.move_to({5, 10}).cubic_to({5, 3}, {15, 3}, {15, 10});  // handle
  // A falling drop, drawn as its own closed outline to the right of the pail.
  p.move_to({19.5, 13})
      .cubic_to({18, 15.5}, {17.5, 16.5}, {17.5, 17.5})
      .cubic_to({17.5, 19}, {21.5, 19}, {21.5, 17.5})
      .cubic_to({21.5, 16.5}, {21, 15.5}, {19.5, 13})
      .close_path();
  return p;
}

BezPath path_brush() {
  BezPath p;
  line(p, {20, 3}, {13.5, 9.5});                         // handle
  closed(p, {{12, 9}, {15, 12}, {13, 14}, {10, 11}});    // ferrule
  // The tuft is left open because it starts and ends on two corners of the ferrule, whose edge
  // already closes it.
  p.move_to({10, 11}).cubic_to({6.5, 11.5}, {6, 15}, {4, 20}).cubic_to({9, 18}, {12.5, 17.5}, {13, 14});  // tuft
  return p;
}

BezPath path_eraser() {
  BezPath p;
  closed(p, {{14, 4}, {20, 10}, {11, 19}, {5, 13}});
  // The band crosses from one long edge (x + y = 18) to the other (x + y = 30), a third of the way
  // up from the lower end.
  line(p, {8, 10}, {14, 16});       // band
  line(p, {9, 20.5}, {20, 20.5});   // floor
  return p;
}

BezPath path_gradient() {
  BezPath p;
  rectangle(p, {4, 4}, {20, 20});
  // The hatch lines lie at x + y = 28, 33 and 37, so they draw closer together towards the corner
  // (20, 20); each runs from the bottom edge to the right one.
  line(p, {8, 20}, {20, 8});
  line(p, {13, 20}, {20, 13});
  line(p, {17, 20}, {20, 17});
  return p;
}

BezPath path_wand() {
  BezPath p;
  line(p, {4, 20}, {15, 9});
  // Two sparks follow, each a cross of two lines: one 4 wide about (18, 5), one 3 wide about
  // (19.5, 12.5).
  line(p, {18, 3}, {18, 7});
  line(p, {16, 5}, {20, 5});
  line(p, {19.5, 11}, {19.5, 14});
  line(p, {18, 12.5}, {21, 12.5});
  return p;
}

// Each quarter of the loop is one cubic with its controls 0.5523 of the radius from the ends, the
// usual approximation of an ellipse: 8 × 0.5523 = 4.42 gives x 7.58, and 5.5 × 0.5523 = 3.04 gives
// y 6.46.
BezPath path_lasso() {
  BezPath p;
  // The loop: an ellipse about (12, 9.5) with radii 8 and 5.5.
  p.move_to({4, 9.5})
      .cubic_to({4, 6.46}, {7.58, 4}, {12, 4})
      .cubic_to({16.42, 4}, {20, 6.46}, {20, 9.5})
      .cubic_to({20, 12.54}, {16.42, 15}, {12, 15})
      .cubic_to({7.58, 15}, {4, 12.54}, {4, 9.5});
  p.move_to({7.5, 14.3}).cubic_to({6.5, 16.5}, {8.5, 17.5}, {7, 20.5});  // tail
  return p;
}

BezPath path_polygon() {
  BezPath p;
  closed(p, {{11, 3}, {20, 8}, {18, 19}, {6, 20}, {4, 9}});
  return p;
}

BezPath path_type() {
  BezPath p;
  polyline(p, {{5, 7}, {5, 4}, {19, 4}, {19, 7}});
  line(p, {12, 4}, {12, 20});
  line(p, {9, 20}, {15, 20});
  return p;
}

BezPath path_stamp() {
  BezPath p;
  line(p, {4, 21}, {20, 21});
  // The parts are stacked on shared edges, y 15 and y 12, and the handle is left open where it
  // meets the upper one.
  rectangle(p, {4, 15}, {20, 18});
  rectangle(p, {7, 12}, {17, 15});
  p.move_to({10, 12})
      .line_to({10, 8})
      .cubic_to({7, 7}, {8.5, 3}, {12, 3})
      .cubic_to({15.5, 3}, {17, 7}, {14, 8})
      .line_to({14, 12});
  return p;
}

BezPath path_bandage() {
  BezPath p;
  // Drawn level, 20 long and 8 high with round ends, then turned so that it
  // rises to the right.
  p.move_to({8, 8})
      .line_to({16, 8})
      .cubic_to({18.21, 8}, {20, 9.79}, {20, 12})
      .cubic_to({20, 14.21}, {18.21, 16}, {16, 16})
      .line_to({8, 16})
      .cubic_to({5.79, 16}, {4, 14.21}, {4, 12})
      .cubic_to({4, 9.79}, {5.79, 8}, {8, 8})
      .close_path();
  line(p, {10, 8}, {10, 16});
  line(p, {14, 8}, {14, 16});
  using plat::geom::Affine;
  // The product applies from right to left: the centre moves to the origin, the shape turns by
  // 45°, and the centre moves back. The negative angle turns it anticlockwise on screen, so (20,
  // 12) lands at (17.66, 6.34). This has to come after both cross lines are added, since it moves
  // only what the path already holds.
  p.apply_affine(Affine::translate(12, 12) * Affine::rotate(-std::numbers::pi / 4) * Affine::translate(-12, -12));
  return p;
}

BezPath path_pen() {
  BezPath p;
  closed(p, {{12, 21}, {6, 12}, {9, 4}, {15, 4}, {18, 12}});
  // The slit stops at y 13, half a unit below the hole's lowest point.
  line(p, {12, 21}, {12, 13});  // slit
  ring(p, {12, 11}, 1.5, 12);
  return p;
}

BezPath path_layers() {
  BezPath p;
  closed(p, {{12, 3}, {21, 8}, {12, 13}, {3, 8}});
  // The lower sheets show only their front edges, the rhombus's lower sides moved down by 4 and by
  // 8; whole outlines would show through the sheets above.
  polyline(p, {{3, 12}, {12, 17}, {21, 12}});
  polyline(p, {{3, 16}, {12, 21}, {21, 16}});
  return p;
}

BezPath path_select_all() {
  BezPath p = path_marquee();
  polyline(p, {{8, 12}, {11, 15}, {16.5, 8.5}});
  return p;
}

BezPath path_expand() {
  BezPath p;
  rectangle(p, {9.5, 9.5}, {14.5, 14.5});
  // Each arrow starts 1.5 diagonally outside a corner of the box and points to a corner of the
  // grid, with wings 4 long parallel to the axes.
  arrow(p, {8, 8}, {3, 3}, {3, 7}, {7, 3});
  arrow(p, {16, 8}, {21, 3}, {17, 3}, {21, 7});
  arrow(p, {16, 16}, {21, 21}, {21, 17}, {17, 21});
  arrow(p, {8, 16}, {3, 21}, {7, 21}, {3, 17});
  return p;
}

BezPath path_contract() {
  BezPath p;
  rectangle(p, {3, 3}, {21, 21});
  // The tips stop at 10 and 14 on each axis, leaving a 4-unit gap in the middle.
  arrow(p, {5, 5}, {10, 10}, {10, 6.5}, {6.5, 10});
  arrow(p, {19, 5}, {14, 10}, {14, 6.5}, {17.5, 10});
  arrow(p, {19, 19}, {14, 14}, {17.5, 14}, {14, 17.5});
  arrow(p, {5, 19}, {10, 14}, {6.5, 14}, {10, 17.5});
  return p;
}

BezPath path_scissors() {
  BezPath p;
  ring(p, {7.5, 18}, 2.6, 20);
  ring(p, {16.5, 18}, 2.6, 20);
  // The blades mirror each other about x 12 and cross there at y 11.5, so each ends at the ring on
  // the opposite side. The end lies 2.42 from that ring's centre, just inside its radius of 2.6.
  line(p, {5.5, 3.5}, {15.5, 15.8});
  line(p, {18.5, 3.5}, {8.5, 15.8});
  return p;
}

BezPath path_paste() {
  BezPath p;
  // The board's top edge is left open from x 9 to 15, where the clip sits.
  polyline(p, {{9, 5}, {5.5, 5}, {5.5, 20.5}, {18.5, 20.5}, {18.5, 5}, {15, 5}});
  rectangle(p, {9, 3.5}, {15, 7});
  return p;
}

BezPath path_duplicate() {
  BezPath p;
  // The back sheet stops at (15, 7) and (8.2, 16), on the front sheet's edges, so no hidden lines
  // show through.
  polyline(p, {{15, 7}, {15, 3}, {3, 3}, {3, 16}, {8.2, 16}});
  rectangle(p, {8.2, 7}, {22.2, 21});
  // The plus is centred on the front sheet at (15.2, 14).
  line(p, {15.2, 11}, {15.2, 17});
  line(p, {12.2, 14}, {18.2, 14});
  return p;
}

BezPath path_crop() {
  BezPath p;
  polyline(p, {{6, 2}, {6, 18}, {22, 18}});
  // This corner is the other one turned half a circle about (12, 12).
  polyline(p, {{2, 6}, {18, 6}, {18, 22}});
  return p;
}

BezPath path_trim() {
  BezPath p;
  rectangle(p, {9, 9}, {15, 15});
  corner_marks(p);
  return p;
}

BezPath path_mask() {
  BezPath p;
  rectangle(p, {4, 4}, {15, 15});
  ring(p, {14.5, 14.5}, 6, 24);
  return p;
}

BezPath path_invert() {
  BezPath p;
  ring(p, {12, 12}, 9, 32);
  line(p, {12, 3}, {12, 21});
  // At 5 units from the centre the circle's half width is √(81 − 25) = 7.48, so 19.4 ends just
  // inside it.
  line(p, {12, 7}, {19.4, 7});
  line(p, {12, 12}, {21, 12});
  line(p, {12, 17}, {19.4, 17});
  return p;
}

BezPath path_square() {
  BezPath p;
  rectangle(p, {3.5, 6}, {20.5, 18});
  return p;
}

BezPath path_circulo() {
  // The unit circle sampled like every other circle, stretched to 17 × 13.
  BezPath p = path_circle(0, 0, 1, 32);
  // Scaling comes first, about the origin, and then the move to the centre: (1, 0) becomes (20.5,
  // 12). In the other order the move would be scaled too. Only the points are stretched here; the
  // line width is applied later, when the path is stroked.
  p.apply_affine(plat::geom::Affine::translate(12, 12) * plat::geom::Affine::scale(8.5, 6.5));
  return p;
}

BezPath path_rounded_square() {
  BezPath p;
  // Each corner is a quarter circle of radius 4 drawn as one cubic, with controls 4 × 0.5523 =
  // 2.21 from its ends: 16 + 2.21 = 18.21.
  p.move_to({8, 4})
      .line_to({16, 4})
      .cubic_to({18.21, 4}, {20, 5.79}, {20, 8})
      .line_to({20, 16})
      .cubic_to({20, 18.21}, {18.21, 20}, {16, 20})
      .line_to({8, 20})
      .cubic_to({5.79, 20}, {4, 18.21}, {4, 16})
      .line_to({4, 8})
      .cubic_to({4, 5.79}, {5.79, 4}, {8, 4})
      .close_path();
  return p;
}

BezPath path_star() {
  BezPath p;
  // Ten vertices 36° apart about (12, 12), alternating between radius 9 and 3.9. The right-hand
  // tip, for example, is 12 + 9 × cos 18° = 20.56 across.
  closed(p, {{12, 3}, {14.29, 8.85}, {20.56, 9.22}, {15.71, 13.21}, {17.29, 19.28}, {12, 15.9}, {6.71, 19.28},
             {8.29, 13.21}, {3.44, 9.22}, {9.71, 8.85}});
  return p;
}

BezPath path_hexagon() {
  BezPath p;
  // A regular hexagon of radius 8.5 about (12, 12): 8.5 × cos 30° = 7.36 gives x 19.36, and 8.5 ×
  // sin 30° = 4.25 gives y 7.75.
  closed(p, {{12, 3.5}, {19.36, 7.75}, {19.36, 16.25}, {12, 20.5}, {4.64, 16.25}, {4.64, 7.75}});
  return p;
}

BezPath path_line() {
  BezPath p;
  rectangle(p, {3, 17}, {7, 21});
  // Runs between the facing corners of the two end boxes, so it enters neither.
  line(p, {7, 17}, {17, 7});
  rectangle(p, {17, 3}, {21, 7});
  return p;
}

BezPath path_flatten() {
  BezPath p;
  line(p, {3, 12}, {21, 12});
  arrow(p, {12, 3}, {12, 9}, {9, 6}, {15, 6});
  arrow(p, {12, 21}, {12, 15}, {9, 18}, {15, 18});
  return p;
}

BezPath path_shadow() {
  BezPath p;
  rectangle(p, {4, 4}, {15, 15});
  rectangle(p, {9, 9}, {20, 20});
  return p;
}

BezPath path_brightness() {
  BezPath p;
  ring(p, {12, 12}, 4, 20);
  line(p, {12, 3}, {12, 5.5});
  // Every ray runs from 9 to 6.5 units from the centre; on the diagonals these become 9 × 0.7071 =
  // 6.36 and 6.5 × 0.7071 = 4.6 per axis.
  line(p, {18.36, 5.64}, {16.6, 7.4});
  line(p, {21, 12}, {18.5, 12});
  line(p, {18.36, 18.36}, {16.6, 16.6});
  line(p, {12, 21}, {12, 18.5});
  line(p, {5.64, 18.36}, {7.4, 16.6});
  line(p, {3, 12}, {5.5, 12});
  line(p, {5.64, 5.64}, {7.4, 7.4});
  return p;
}

BezPath path_contrast() {
  BezPath p;
  rectangle(p, {4, 4}, {20, 20});
  line(p, {4, 20}, {20, 4});
  // The hatching stays above the main diagonal, at x + y = 12 and 18, and the other half is left
  // empty.
  line(p, {4, 8}, {8, 4});
  line(p, {4, 14}, {14, 4});
  return p;
}

BezPath path_color_wheel() {
  BezPath p;
  ring(p, {12, 12}, 9, 32);
  line(p, {12, 12}, {12, 3});
  // The spokes are 120° apart and end on the ring: 9 × cos 30° = 7.79 across, 9 × sin 30° = 4.5
  // down.
  line(p, {12, 12}, {19.79, 16.5});
  line(p, {12, 12}, {4.21, 16.5});
  return p;
}

BezPath path_blur() {
  BezPath p;
  polyline(p, {{7, 4}, {4, 4}, {4, 20}, {7, 20}});
  // The lines shrink from 14 to 10 to 6, all centred on y 12.
  line(p, {10, 5}, {10, 19});
  line(p, {14, 7}, {14, 17});
  line(p, {18, 9}, {18, 15});
  return p;
}

BezPath path_levels() {
  BezPath p;
  line(p, {3, 20}, {21, 20});
  line(p, {5, 20}, {5, 14});
  line(p, {8.5, 20}, {8.5, 9});
  line(p, {12, 20}, {12, 5});
  line(p, {15.5, 20}, {15.5, 11});
  line(p, {19, 20}, {19, 16});
  return p;
}

BezPath path_curve() {
  BezPath p;
  rectangle(p, {3, 3}, {21, 21});
  // The controls lie level with the ends, so the curve leaves and arrives horizontally and passes
  // through the centre (12, 12).
  p.move_to({3, 21}).cubic_to({12, 21}, {12, 3}, {21, 3});
  return p;
}

BezPath path_segment() {
  BezPath p;
  // Closing the path draws the base along y 17; the hump peaks at y 10.25.
  p.move_to({7, 17}).cubic_to({7, 8}, {17, 8}, {17, 17}).close_path();
  for (double x : {3.5, 20.5}) {
    line(p, {x, 4}, {x, 8});
    line(p, {x, 10}, {x, 14});
    line(p, {x, 16}, {x, 20});
  }
  return p;
}

BezPath path_heart() {
  BezPath p;
  // The right half mirrors the left about x 12, in reverse order, so each point changed needs its
  // counterpart changed: (3.5, 7.5) pairs with (20.5, 7.5).
  p.move_to({12, 20.5})
      .cubic_to({3, 14.5}, {2, 10.5}, {3.5, 7.5})
      .cubic_to({5.5, 3.5}, {10.5, 4}, {12, 8})
      .cubic_to({13.5, 4}, {18.5, 3.5}, {20.5, 7.5})
      .cubic_to({22, 10.5}, {21, 14.5}, {12, 20.5})
      .close_path();
  return p;
}

BezPath path_upscale() {
  BezPath p;
  rectangle(p, {4, 13}, {11, 20});
  // The shaft starts on the box's upper right corner and rises at 45°, 9 across and 9 up.
  arrow(p, {11, 13}, {20, 4}, {14, 4}, {20, 10});
  return p;
}

}  // namespace nivora_icons
