// Umbrella header of platform-geom: points, rectangles, rounded rectangles,
// affine transforms, shapes, Bézier paths and SVG path data.
#pragma once

#include "plat/geom/affine.hpp"
#include "plat/geom/bez_path.hpp"
#include "plat/geom/point.hpp"
#include "plat/geom/rect.hpp"
#include "plat/geom/shapes.hpp"
#include "plat/geom/svg_path.hpp"
