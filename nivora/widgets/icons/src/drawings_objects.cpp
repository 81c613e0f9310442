// Drawings of the object and device icons (members 50 to 70).
#include <numbers>

#include "nivora_icons/path_builders.hpp"
#include "pieces.hpp"

namespace nivora_icons {

using namespace pieces;

// These drawings mix rings, straight strokes and cubics, and each builder stands alone. A cubic
// does not reach its control points: when both lie at the same level, the curve covers three
// quarters of the way from its ends to them. Sizes therefore have to be judged from the curve
// itself. Several fixed decimals are points worked out on a circle and go stale if its centre or
// radius changes.
BezPath path_globe() {
  BezPath p;
  ring(p, {12, 12}, 9, 32);
  // The controls at x 7 pull this meridian only to x 8.25 at mid-height; the next one mirrors it
  // at 15.75.
  p.move_to({12, 3}).cubic_to({7, 7}, {7, 17}, {12, 21});
  p.move_to({12, 3}).cubic_to({17, 7}, {17, 17}, {12, 21});
  // At 3 units from the centre the circle's half width is √(81 − 9) = 8.49, so the line runs from
  // about 3.5 to 20.5.
  line(p, {3.5, 9}, {20.5, 9});
  line(p, {3.5, 15}, {20.5, 15});
  return p;
}

BezPath path_mountain() {
  BezPath p;
  closed(p, {{2, 19}, {9, 7}, {13, 13}, {16, 9}, {22, 19}});
  // The snow line runs from slope to slope below the left peak.
  polyline(p, {{6.67, 11}, {8.3, 12.2}, {9.8, 10.8}, {11.67, 11}});
  return p;
}

BezPath path_leaf() {
  BezPath p;
  p.move_to({5, 19}).cubic_to({5, 9}, {11, 4}, {20, 4}).cubic_to({20, 13}, {15, 19}, {5, 19}).close_path();
  line(p, {5, 19}, {14, 10});
  return p;
}

BezPath path_user() {
  BezPath p;
  ring(p, {12, 8}, 4, 24);
  // The shoulders peak at y 15.875, clear of the head's lowest point at y 12.
  p.move_to({4.5, 20}).cubic_to({4.5, 14.5}, {19.5, 14.5}, {19.5, 20});
  return p;
}

BezPath path_droplet() {
  BezPath p;
  p.move_to({12, 3})
      .cubic_to({16, 8}, {18, 11}, {18, 14.5})
      .cubic_to({18, 18}, {15.3, 21}, {12, 21})
      .cubic_to({8.7, 21}, {6, 18}, {6, 14.5})
      .cubic_to({6, 11}, {8, 8}, {12, 3})
      .close_path();
  return p;
}

BezPath path_clock() {
  BezPath p;
  ring(p, {12, 12}, 9, 32);
  polyline(p, {{12, 6.5}, {12, 12}, {16, 13.5}});
  return p;
}

BezPath path_power() {
  BezPath p;
  // The arc starts 0.55 rad clockwise of the top and sweeps a full turn less 1.1, which leaves a
  // gap centred on the top. The gap is 2 × 7 × sin 0.55 = 7.3 units wide, and the vertical bar
  // passes through it.
  arc(p, {12, 13}, 7, -std::numbers::pi / 2 + 0.55, 2 * std::numbers::pi - 1.1, 28);
  line(p, {12, 3}, {12, 11});
  return p;
}

BezPath path_mail() {
  BezPath p;
  rectangle(p, {3, 5}, {21, 19});
  polyline(p, {{3, 5}, {12, 13}, {21, 5}});
  return p;
}

BezPath path_keyboard() {
  BezPath p;
  rectangle(p, {2, 6}, {22, 18});
  // Four keys, each 1 long, span x 5.5 to 18.5 and so are centred on 12.
  for (double x : {5.5, 9.5, 13.5, 17.5}) line(p, {x, 10}, {x + 1, 10});
  line(p, {7, 14.5}, {17, 14.5});  // space bar
  return p;
}

BezPath path_palette() {
  BezPath p;
  ring(p, {12, 12}, 9, 32);
  ring(p, {15, 16}, 2, 12);  // thumb hole
  ring(p, {7.5, 10}, 1, 8);
  ring(p, {11, 7}, 1, 8);
  ring(p, {15.5, 8.5}, 1, 8);
  return p;
}

BezPath path_lock() {
  BezPath p;
  rectangle(p, {6, 11}, {18, 20});
  // Both legs end on the body's top edge at y 11; the bow peaks at y 5.75, not at its controls' y
  // 5.
  p.move_to({8.5, 11}).line_to({8.5, 8}).cubic_to({8.5, 5}, {15.5, 5}, {15.5, 8}).line_to({15.5, 11});
  return p;
}

BezPath path_key() {
  BezPath p;
  ring(p, {7.5, 15.5}, 4, 20);
  // At 45° the bow's edge lies 4 × 0.7071 = 2.83 right of and above its centre, which gives
  // (10.33, 12.67).
  line(p, {10.33, 12.67}, {20, 3});  // from the bow's edge, up to the right
  // The tooth starts on the shaft, where x + y is 23.
  polyline(p, {{16, 7}, {18.5, 9.5}});
  return p;
}

BezPath path_monitor() {
  BezPath p;
  rectangle(p, {3, 4}, {21, 16});
  line(p, {12, 16}, {12, 20});
  line(p, {8, 20}, {16, 20});
  return p;
}

BezPath path_sparkle() {
  BezPath p;
  closed(p, {{12, 3}, {14, 10}, {21, 12}, {14, 14}, {12, 21}, {10, 14}, {3, 12}, {10, 10}});
  return p;
}

BezPath path_mic() {
  BezPath p;
  p.move_to({9, 6})
      .cubic_to({9, 3.5}, {15, 3.5}, {15, 6})
      .line_to({15, 11})
      .cubic_to({15, 13.5}, {9, 13.5}, {9, 11})
      .close_path();
  // The cradle bottoms out at y 14.75, below the capsule's lowest point at y 12.875.
  p.move_to({6.5, 11}).cubic_to({6.5, 16}, {17.5, 16}, {17.5, 11});
  line(p, {12, 16}, {12, 20});
  line(p, {8.5, 20}, {15.5, 20});
  return p;
}

BezPath path_mouse() {
  BezPath p;
  p.move_to({6, 9})
      .cubic_to({6, 5.5}, {8.5, 3}, {12, 3})
      .cubic_to({15.5, 3}, {18, 5.5}, {18, 9})
      .line_to({18, 15})
      .cubic_to({18, 18.5}, {15.5, 21}, {12, 21})
      .cubic_to({8.5, 21}, {6, 18.5}, {6, 15})
      .close_path();
  line(p, {12, 6.5}, {12, 9.5});  // wheel
  return p;
}

BezPath path_cloud() {
  BezPath p;
  p.move_to({7, 17})
      .cubic_to({3.5, 17}, {3.5, 12}, {7, 12})
      .cubic_to({7, 7.5}, {13.5, 7}, {14.5, 11})
      .cubic_to({18.5, 10.5}, {20.5, 16}, {17, 17})
      .close_path();
  return p;
}

BezPath path_moon() {
  BezPath p;
  // The first two cubics form the outer edge, out to x 4; the last two return along the inner edge
  // through x 9. The crescent is therefore 5 thick at y 12.
  p.move_to({15, 4.6})
      .cubic_to({10.5, 2.5}, {4, 6}, {4, 12})
      .cubic_to({4, 18}, {10.5, 21.5}, {15, 19.4})
      .cubic_to({11, 17.5}, {9, 14.5}, {9, 12})
      .cubic_to({9, 9.5}, {11, 6.5}, {15, 4.6})
      .close_path();
  return p;
}

BezPath path_refresh() {
  BezPath p;
  // The sweep runs from −2.2 to 2.2 rad and leaves the circle open on the left. The arrowhead's
  // tip is worked out from these values (12 + 7 × cos 2.2 = 7.88), so it must be recomputed if the
  // centre, radius or angles change.
  arc(p, {12, 12}, 7, -2.2, 4.4, 24);
  // Arrowhead at the arc's clockwise end, (7.88, 17.66), along its tangent.
  polyline(p, {{12.07, 17}, {7.88, 17.66}, {8.54, 21.85}});
  return p;
}

BezPath path_puzzle() {
  BezPath p;
  // The tab's controls, x 7 and 17, lie outside its ends at 9 and 15, which makes it bulge
  // slightly wider than its neck. It peaks at y 3.875.
  p.move_to({4, 8})
      .line_to({9, 8})
      .cubic_to({7, 2.5}, {17, 2.5}, {15, 8})
      .line_to({20, 8})
      .line_to({20, 20})
      .line_to({4, 20})
      .close_path();
  return p;
}

BezPath path_copy() {
  BezPath p;
  // Stops at (16, 8) and (8, 16), both on the front sheet's edges, because an unfilled front sheet
  // would not cover the rest.
  polyline(p, {{16, 8}, {16, 4}, {4, 4}, {4, 16}, {8, 16}});  // the back sheet's visible edges
  closed(p, {{8, 8}, {20, 8}, {20, 20}, {8, 20}});
  return p;
}

}  // namespace nivora_icons
