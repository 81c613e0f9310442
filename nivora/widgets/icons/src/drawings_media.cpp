// Drawings of the media, document and layout icons (members 23 to 49).
#include <numbers>

#include "nivora_icons/path_builders.hpp"
#include "pieces.hpp"

namespace nivora_icons {

using namespace pieces;

// Most drawings here are straight strokes on whole or half grid units, with rings for round parts
// and cubics only in the link. path_file_text is the one that builds on another builder,
// path_file, so a change to the page shows in both icons. The rest stand alone, though their parts
// often share end points that must move together.
BezPath path_play() {
  BezPath p;
  closed(p, {{7, 5}, {7, 19}, {19, 12}});
  return p;
}

BezPath path_pause() {
  BezPath p;
  line(p, {9, 5}, {9, 19});
  line(p, {15, 5}, {15, 19});
  return p;
}

BezPath path_stop() {
  BezPath p;
  rectangle(p, {6, 6}, {18, 18});
  return p;
}

BezPath path_repeat() {
  BezPath p;
  polyline(p, {{4, 11}, {4, 8}, {19, 8}});
  polyline(p, {{16, 5}, {19, 8}, {16, 11}});
  // The lower arrow is the upper one turned half a circle about (12, 12): (4, 11) becomes (20,
  // 13).
  polyline(p, {{20, 13}, {20, 16}, {5, 16}});
  polyline(p, {{8, 13}, {5, 16}, {8, 19}});
  return p;
}

BezPath path_shuffle() {
  BezPath p;
  line(p, {5, 8}, {19, 16});
  polyline(p, {{16, 15.5}, {20, 16.5}, {17.5, 13}});
  line(p, {5, 16}, {19, 8});
  // This head mirrors the other about y 12, so (20, 16.5) becomes (20, 7.5); a change to one needs
  // the same change to the other.
  polyline(p, {{17.5, 11}, {20, 7.5}, {16, 8.5}});
  return p;
}

BezPath path_equalizer() {
  BezPath p;
  line(p, {6, 4}, {6, 20});
  line(p, {4, 14}, {8, 14});
  line(p, {12, 4}, {12, 20});
  line(p, {10, 8}, {14, 8});
  line(p, {18, 4}, {18, 20});
  line(p, {16, 16}, {20, 16});
  return p;
}

BezPath path_camera() {
  BezPath p;
  closed(p, {{3, 8}, {8, 8}, {9.5, 5}, {14.5, 5}, {16, 8}, {21, 8}, {21, 19}, {3, 19}});
  ring(p, {12, 13}, 3.5, 24);
  return p;
}

BezPath path_gauge() {
  BezPath p;
  // The dial: the upper half circle from the left end over the top.
  arc(p, {12, 15}, 9, std::numbers::pi, std::numbers::pi, 24);
  line(p, {3, 15}, {21, 15});
  // The needle is 7.5 long (4.5 across, 6 up), so it stops short of the dial's radius of 9.
  line(p, {12, 15}, {16.5, 9});
  return p;
}

BezPath path_image() {
  BezPath p;
  rectangle(p, {3, 4}, {21, 20});
  ring(p, {8.5, 9}, 1.8, 12);
  // The ridge starts and ends on the frame's sides, x 3 and x 21.
  polyline(p, {{3, 17}, {9, 12}, {13, 16}, {16, 13}, {21, 18}});
  return p;
}

BezPath path_music() {
  BezPath p;
  polyline(p, {{9, 17}, {9, 6}, {19, 4}, {19, 15}});
  // Each stem meets its note head at the rightmost point: 6.5 + 2.5 = 9 here, 16.5 + 2.5 = 19 for
  // the other.
  ring(p, {6.5, 17}, 2.5, 16);
  ring(p, {16.5, 15}, 2.5, 16);
  return p;
}

BezPath path_film() {
  BezPath p;
  rectangle(p, {4, 3}, {20, 21});
  line(p, {8, 3}, {8, 21});
  line(p, {16, 3}, {16, 21});
  // Each perforation is 1.6 long and centred in its 4-wide strip, at x 6 or x 18.
  for (double y : {7.0, 12.0, 17.0}) {
    line(p, {5.2, y}, {6.8, y});
    line(p, {17.2, y}, {18.8, y});
  }
  return p;
}

BezPath path_archive() {
  BezPath p;
  rectangle(p, {3, 4}, {21, 8});
  polyline(p, {{4.5, 8}, {4.5, 20}, {19.5, 20}, {19.5, 8}});
  line(p, {10, 12}, {14, 12});
  return p;
}

BezPath path_code() {
  BezPath p;
  polyline(p, {{8, 7}, {3, 12}, {8, 17}});
  polyline(p, {{16, 7}, {21, 12}, {16, 17}});
  line(p, {13.5, 5}, {10.5, 19});
  return p;
}

BezPath path_file_text() {
  // Starts from a fresh copy of the page outline, so appending the text lines does not affect the
  // file icon.
  BezPath p = path_file();
  line(p, {9, 12}, {16, 12});
  line(p, {9, 15}, {16, 15});
  line(p, {9, 18}, {13, 18});
  return p;
}

BezPath path_link() {
  BezPath p;
  // The second half of the chain is this one turned half a circle about (12, 12): (10, 14) becomes
  // (14, 10).
  p.move_to({10, 14}).line_to({7, 11}).cubic_to({5, 9}, {5, 7}, {7, 5}).cubic_to({9, 3}, {11, 3}, {13, 5}).line_to(
      {15, 7});
  p.move_to({14, 10})
      .line_to({17, 13})
      .cubic_to({19, 15}, {19, 17}, {17, 19})
      .cubic_to({15, 21}, {13, 21}, {11, 19})
      .line_to({9, 17});
  return p;
}

BezPath path_font() {
  BezPath p;
  polyline(p, {{5, 20}, {12, 4}, {19, 20}});
  // At y 14 the left leg has risen 6 of its 16 units, so x is 5 + 7 × 6 / 16 = 7.625; the right
  // end mirrors it about x 12.
  line(p, {7.625, 14}, {16.375, 14});  // the crossbar meets both legs
  line(p, {3, 20}, {7, 20});
  line(p, {17, 20}, {21, 20});
  return p;
}

BezPath path_grid() {
  BezPath p;
  rectangle(p, {4, 4}, {11, 11});
  rectangle(p, {13, 4}, {20, 11});
  rectangle(p, {4, 13}, {11, 20});
  rectangle(p, {13, 13}, {20, 20});
  return p;
}

BezPath path_rows() {
  BezPath p;
  line(p, {4, 6}, {20, 6});
  line(p, {4, 12}, {20, 12});
  line(p, {4, 18}, {20, 18});
  return p;
}

BezPath path_table() {
  BezPath p;
  rectangle(p, {3, 4}, {21, 20});
  line(p, {3, 9}, {21, 9});
  // The divider starts at the header line, y 9, which leaves the header undivided.
  line(p, {10, 9}, {10, 20});
  return p;
}

BezPath path_columns() {
  BezPath p;
  rectangle(p, {4, 4}, {11, 20});
  rectangle(p, {13, 4}, {20, 20});
  return p;
}

}  // namespace nivora_icons
