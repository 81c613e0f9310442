// Start and end caps drawn apart, for strokes whose two caps differ (Cairo
// has one cap for both ends).
#include <cmath>
#include <numbers>

#include "internal.hpp"

namespace plat::raster::detail {

namespace {

struct Subpath {
  geom::Point start, end;
  geom::Vec2 start_dir, end_dir;  // unit tangents at the ends, zero when degenerate
  bool closed = false;
  bool has_segment = false;  // a lone move draws nothing, caps included
};

// Open subpaths with their end tangents, for drawing start and end caps.
std::vector<Subpath> subpaths_of(const scene::PathRef& path) {
  std::vector<Subpath> out;
  geom::Point current{};
  auto unit = [](geom::Vec2 v) {
    const double len = v.length();
    return len > 0 ? v * (1.0 / len) : geom::Vec2{};
  };
  path.for_each([&](const geom::PathEl& el) {
    const int n = geom::point_count(el.verb);
    if (el.verb == geom::PathVerb::MoveTo) {
      out.push_back({el.points[0], el.points[0], {}, {}, false});
      current = el.points[0];
      return;
    }
    // A segment after a close (or before any move) starts a new subpath.
    if (out.empty() || out.back().closed) out.push_back({current, current, {}, {}, false});
    Subpath& s = out.back();
    if (el.verb == geom::PathVerb::Close) {
      s.closed = true;
      current = s.start;
      return;
    }
    // Tangents: towards the first control point that differs from the ends.
    for (int k = 0; k < n && s.start_dir == geom::Vec2{}; ++k) s.start_dir = unit(el.points[static_cast<std::size_t>(k)] - s.start);
    const geom::Point end = el.points[static_cast<std::size_t>(n - 1)];
    geom::Vec2 end_dir{};
    for (int k = n - 2; k >= -1 && end_dir == geom::Vec2{}; --k)
      end_dir = unit(end - (k >= 0 ? el.points[static_cast<std::size_t>(k)] : current));
    if (!(end_dir == geom::Vec2{})) s.end_dir = end_dir;
    s.end = end;
    s.has_segment = true;
    current = end;
  });
  std::erase_if(out, [](const Subpath& s) { return s.closed || !s.has_segment; });
  return out;
}

void add_cap(cairo_t* cr, scene::Cap cap, geom::Point p, geom::Vec2 outward, double half_width) {
  if (cap == scene::Cap::Butt) return;
  if (cap == scene::Cap::Round) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, p.x, p.y, half_width, 0, 2 * std::numbers::pi);
    cairo_close_path(cr);
    return;
  }
  if (outward == geom::Vec2{}) outward = {1, 0};
  const geom::Vec2 n{-outward.y, outward.x};
  const geom::Point a = p + n * half_width, b = p - n * half_width;
  cairo_move_to(cr, a.x, a.y);
  cairo_line_to(cr, b.x, b.y);
  const geom::Point c = b + outward * half_width, d = a + outward * half_width;
  cairo_line_to(cr, c.x, c.y);
  cairo_line_to(cr, d.x, d.y);
  cairo_close_path(cr);
}

}  // namespace

void add_caps(cairo_t* cr, const scene::PathRef& path, scene::Cap start, scene::Cap end, double half_width) {
  for (const Subpath& s : subpaths_of(path)) {
    add_cap(cr, start, s.start, -s.start_dir, half_width);
    add_cap(cr, end, s.end, s.end_dir, half_width);
  }
}

}  // namespace plat::raster::detail
