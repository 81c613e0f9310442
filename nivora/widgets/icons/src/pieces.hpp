// The pieces icon builders are written in: lines, polylines, closed
// polygons, rectangles, sampled arcs and whole circles, each pushed onto the
// path under construction as its own sub-path.
#pragma once

#include <initializer_list>

#include "plat/geom/bez_path.hpp"

namespace nivora_icons::pieces {

using plat::geom::BezPath;
using plat::geom::Point;

// Move to a, line to b.
void line(BezPath& path, Point a, Point b);
// Move to the first point, a line to each further one; open.
void polyline(BezPath& path, std::initializer_list<Point> points);
// A polyline, then close.
void closed(BezPath& path, std::initializer_list<Point> points);
// Closed outline of the axis-parallel rectangle with opposite corners a and b.
void rectangle(BezPath& path, Point a, Point b);
// Points k = 0 … n at angles start + k × sweep / n on the circle about
// `centre`: a move, then n lines.
void arc(BezPath& path, Point centre, double radius, double start, double sweep, unsigned n);
// A whole sampled circle: the elements of path_circle, pushed onto `path`.
void ring(BezPath& path, Point centre, double radius, unsigned n);

}  // namespace nivora_icons::pieces
