// Path builders of the icon set: the shared builders several icons use and
// one builder per other icon, each returning a new path the caller owns.
//
// Coordinates are doubles on the 24 × 24 grid (x right, y down, centre
// (12, 12)); end points stay within 2..22 on both axes, except x 23 in
// folder_open and x 22.2 in duplicate; control points of bandage reach 1.8
// and 22.2. Circles are polylines sampled by path_circle, never curves.
// Angles are radians unless a parameter says degrees; growing angles turn
// clockwise on screen because y points down.
#pragma once

#include "plat/geom/bez_path.hpp"

namespace nivora_icons {

// n + 1 points on the circle about (cx, cy) with `radius`, at angles
// k × 2π / n for k = 0 … n: a move, then n lines. The last point coincides
// with the first up to rounding; there is no close element.
[[nodiscard]] plat::geom::BezPath path_circle(double cx, double cy, double radius, unsigned n);

// The upward chevron (6, 14) (12, 8) (18, 14) turned about (12, 12) by
// `degrees` (90 points it right, 180 down, 270 left).
[[nodiscard]] plat::geom::BezPath path_chevron(double degrees);

// A bar and a triangle: skip_back (bar left, triangle pointing left) when
// `back`, skip_forward (triangle pointing right, bar right) otherwise.
[[nodiscard]] plat::geom::BezPath path_skip(bool back);
// Two triangles: rewind when `back`, fast_forward otherwise.
[[nodiscard]] plat::geom::BezPath path_seek(bool back);
// The speaker, with a cross (volume_mute) when `muted`, else two sound waves.
[[nodiscard]] plat::geom::BezPath path_volume(bool muted);
// A dashed axis between two triangles pointing away from it: vertical axis
// (mirror) or, when `vertical`, the same turned a quarter (mirror_v).
[[nodiscard]] plat::geom::BezPath path_mirror(bool vertical);
// A three-quarter ring of cubic arcs with an arrowhead at the top:
// rotate_cw when `clockwise`, its mirror image rotate_ccw otherwise.
[[nodiscard]] plat::geom::BezPath path_rotate(bool clockwise);

// One builder per remaining icon ("circle" is path_circulo, as path_circle
// is taken by the sampler above).
[[nodiscard]] plat::geom::BezPath path_file();
[[nodiscard]] plat::geom::BezPath path_folder();
[[nodiscard]] plat::geom::BezPath path_folder_open();
[[nodiscard]] plat::geom::BezPath path_save();
[[nodiscard]] plat::geom::BezPath path_open();
[[nodiscard]] plat::geom::BezPath path_plus();
[[nodiscard]] plat::geom::BezPath path_minus();
[[nodiscard]] plat::geom::BezPath path_x();
[[nodiscard]] plat::geom::BezPath path_check();
[[nodiscard]] plat::geom::BezPath path_edit();
[[nodiscard]] plat::geom::BezPath path_trash();
[[nodiscard]] plat::geom::BezPath path_home();
[[nodiscard]] plat::geom::BezPath path_search();
[[nodiscard]] plat::geom::BezPath path_info();
[[nodiscard]] plat::geom::BezPath path_warning();
[[nodiscard]] plat::geom::BezPath path_error();
[[nodiscard]] plat::geom::BezPath path_bell();
[[nodiscard]] plat::geom::BezPath path_settings();
[[nodiscard]] plat::geom::BezPath path_more();
[[nodiscard]] plat::geom::BezPath path_play();
[[nodiscard]] plat::geom::BezPath path_pause();
[[nodiscard]] plat::geom::BezPath path_stop();
[[nodiscard]] plat::geom::BezPath path_repeat();
[[nodiscard]] plat::geom::BezPath path_shuffle();
[[nodiscard]] plat::geom::BezPath path_equalizer();
[[nodiscard]] plat::geom::BezPath path_camera();
[[nodiscard]] plat::geom::BezPath path_gauge();
[[nodiscard]] plat::geom::BezPath path_image();
[[nodiscard]] plat::geom::BezPath path_music();
[[nodiscard]] plat::geom::BezPath path_film();
[[nodiscard]] plat::geom::BezPath path_archive();
[[nodiscard]] plat::geom::BezPath path_code();
[[nodiscard]] plat::geom::BezPath path_file_text();
[[nodiscard]] plat::geom::BezPath path_link();
[[nodiscard]] plat::geom::BezPath path_font();
[[nodiscard]] plat::geom::BezPath path_grid();
[[nodiscard]] plat::geom::BezPath path_rows();
[[nodiscard]] plat::geom::BezPath path_table();
[[nodiscard]] plat::geom::BezPath path_columns();
[[nodiscard]] plat::geom::BezPath path_globe();
[[nodiscard]] plat::geom::BezPath path_mountain();
[[nodiscard]] plat::geom::BezPath path_leaf();
[[nodiscard]] plat::geom::BezPath path_user();
[[nodiscard]] plat::geom::BezPath path_droplet();
[[nodiscard]] plat::geom::BezPath path_clock();
[[nodiscard]] plat::geom::BezPath path_power();
[[nodiscard]] plat::geom::BezPath path_mail();
[[nodiscard]] plat::geom::BezPath path_keyboard();
[[nodiscard]] plat::geom::BezPath path_palette();
[[nodiscard]] plat::geom::BezPath path_lock();
[[nodiscard]] plat::geom::BezPath path_key();
[[nodiscard]] plat::geom::BezPath path_monitor();
[[nodiscard]] plat::geom::BezPath path_sparkle();
[[nodiscard]] plat::geom::BezPath path_mic();
[[nodiscard]] plat::geom::BezPath path_mouse();
[[nodiscard]] plat::geom::BezPath path_cloud();
[[nodiscard]] plat::geom::BezPath path_moon();
[[nodiscard]] plat::geom::BezPath path_refresh();
[[nodiscard]] plat::geom::BezPath path_puzzle();
[[nodiscard]] plat::geom::BezPath path_copy();
[[nodiscard]] plat::geom::BezPath path_move();
[[nodiscard]] plat::geom::BezPath path_eyedropper();
[[nodiscard]] plat::geom::BezPath path_marquee();
[[nodiscard]] plat::geom::BezPath path_bucket();
[[nodiscard]] plat::geom::BezPath path_brush();
[[nodiscard]] plat::geom::BezPath path_eraser();
[[nodiscard]] plat::geom::BezPath path_gradient();
[[nodiscard]] plat::geom::BezPath path_wand();
[[nodiscard]] plat::geom::BezPath path_lasso();
[[nodiscard]] plat::geom::BezPath path_polygon();
[[nodiscard]] plat::geom::BezPath path_type();
[[nodiscard]] plat::geom::BezPath path_stamp();
[[nodiscard]] plat::geom::BezPath path_bandage();
[[nodiscard]] plat::geom::BezPath path_pen();
[[nodiscard]] plat::geom::BezPath path_layers();
[[nodiscard]] plat::geom::BezPath path_select_all();
[[nodiscard]] plat::geom::BezPath path_expand();
[[nodiscard]] plat::geom::BezPath path_contract();
[[nodiscard]] plat::geom::BezPath path_scissors();
[[nodiscard]] plat::geom::BezPath path_paste();
[[nodiscard]] plat::geom::BezPath path_duplicate();
[[nodiscard]] plat::geom::BezPath path_crop();
[[nodiscard]] plat::geom::BezPath path_trim();
[[nodiscard]] plat::geom::BezPath path_mask();
[[nodiscard]] plat::geom::BezPath path_invert();
[[nodiscard]] plat::geom::BezPath path_square();
[[nodiscard]] plat::geom::BezPath path_circulo();
[[nodiscard]] plat::geom::BezPath path_rounded_square();
[[nodiscard]] plat::geom::BezPath path_star();
[[nodiscard]] plat::geom::BezPath path_hexagon();
[[nodiscard]] plat::geom::BezPath path_line();
[[nodiscard]] plat::geom::BezPath path_flatten();
[[nodiscard]] plat::geom::BezPath path_shadow();
[[nodiscard]] plat::geom::BezPath path_brightness();
[[nodiscard]] plat::geom::BezPath path_contrast();
[[nodiscard]] plat::geom::BezPath path_color_wheel();
[[nodiscard]] plat::geom::BezPath path_blur();
[[nodiscard]] plat::geom::BezPath path_levels();
[[nodiscard]] plat::geom::BezPath path_curve();
[[nodiscard]] plat::geom::BezPath path_segment();
[[nodiscard]] plat::geom::BezPath path_heart();
[[nodiscard]] plat::geom::BezPath path_upscale();

}  // namespace nivora_icons
