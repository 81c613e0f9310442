/*
 * Stores a path as a list of verbs with up to three points each, and measures, transforms,
 * flattens and prints it by walking that list in order. Elements do not hold their own start
 * point, so the walkers that need it carry a current point along. Area works on the exact curves
 * through a walker that closes open subpaths, while winding counts crossings of the polyline that
 * flatten emits. Flatten passes its elements to a callback one at a time, so winding builds no
 * second path.
 */
#include "plat/geom/bez_path.hpp"

#include <charconv>
#include <cmath>

namespace plat::geom {

BezPath& BezPath::move_to(Point p) {
  elements_.push_back({PathVerb::MoveTo, {p}});
  return *this;
}
BezPath& BezPath::line_to(Point p) {
  elements_.push_back({PathVerb::LineTo, {p}});
  return *this;
}
BezPath& BezPath::quad_to(Point control, Point end) {
  elements_.push_back({PathVerb::QuadTo, {control, end}});
  return *this;
}
BezPath& BezPath::cubic_to(Point control1, Point control2, Point end) {
  elements_.push_back({PathVerb::CubicTo, {control1, control2, end}});
  return *this;
}
BezPath& BezPath::close_path() {
  elements_.push_back({PathVerb::Close, {}});
  return *this;
}

bool BezPath::is_finite() const {
  for (const PathEl& el : elements_) {
    for (int k = 0; k < point_count(el.verb); ++k)
      if (!el.points[static_cast<std::size_t>(k)].is_finite()) return false;
  }
  return true;
}

// Mapping the control points maps the whole curve, since a Bézier point is a weighted sum of them
// with weights that add up to 1. The verbs therefore stay as they are.
void BezPath::apply_affine(const Affine& transform) {
  for (PathEl& el : elements_) {
    for (int k = 0; k < point_count(el.verb); ++k) {
      Point& p = el.points[static_cast<std::size_t>(k)];
      p = transform * p;
    }
  }
}

BezPath BezPath::transformed(const Affine& transform) const {
  BezPath out = *this;
  out.apply_affine(transform);
  return out;
}

namespace {

// Calls `visit(p0, el)` for every drawing element with its start point; Close
// elements are reported as a line back to the subpath start, and every subpath
// left open gets that closing line too (how fills read a path).
template <typename Visit>
void for_each_closed_segment(std::span<const PathEl> elements, Visit&& visit) {
  Point start{};
  Point current{};
  bool open = false;
  auto close = [&] {
    // A subpath that already ends at its start, or that holds a move alone, gets no extra line.
    if (open && current != start) visit(current, PathEl{PathVerb::LineTo, {start}});
    current = start;
    open = false;
  };
  for (const PathEl& el : elements) {
    switch (el.verb) {
      case PathVerb::MoveTo:
        // Must run before start is overwritten, as the closing line belongs to the subpath that
        // ends here.
        close();
        start = current = el.points[0];
        break;
      case PathVerb::Close:
        close();
        break;
      default:
        visit(current, el);
        current = el.end();
        open = true;
        break;
    }
  }
  close();
}

// Parameters in (0, 1) where a quadratic a·t² + b·t + c vanishes.
int roots_in_unit(double a, double b, double c, double out[2]) {
  int n = 0;
  auto keep = [&](double t) {
    if (t > 0.0 && t < 1.0) out[n++] = t;
  };
  // With almost no squared term the formula below would divide by zero or by a tiny number, so b·t
  // + c is solved as a line instead.
  if (std::abs(a) < 1e-12) {
    if (b != 0.0) keep(-c / b);
    return n;
  }
  const double disc = b * b - 4.0 * a * c;
  if (disc < 0.0) return 0;
  const double sq = std::sqrt(disc);
  keep((-b + sq) / (2.0 * a));
  keep((-b - sq) / (2.0 * a));
  return n;
}

Point eval_quad(Point p0, Point p1, Point p2, double t) {
  const double mt = 1.0 - t;
  return {mt * mt * p0.x + 2 * mt * t * p1.x + t * t * p2.x, mt * mt * p0.y + 2 * mt * t * p1.y + t * t * p2.y};
}

Point eval_cubic(Point p0, Point p1, Point p2, Point p3, double t) {
  const double mt = 1.0 - t;
  const double w0 = mt * mt * mt, w1 = 3 * mt * mt * t, w2 = 3 * mt * t * t, w3 = t * t * t;
  return {w0 * p0.x + w1 * p1.x + w2 * p2.x + w3 * p3.x, w0 * p0.y + w1 * p1.y + w2 * p2.y + w3 * p3.y};
}

// Segment count that keeps a uniform subdivision within `tolerance`: the chord
// error of a step h is at most max|B''|·h²/8.
std::size_t subdivisions(double second_derivative_bound, double tolerance) {
  // Solves bound·h²/8 <= tolerance for h = 1/n. A bound of 400 and a tolerance of 0.05 give
  // sqrt(1000) = 31.6, so 32 pieces.
  const double n = std::ceil(std::sqrt(second_derivative_bound / (8.0 * tolerance)));
  if (!(n >= 1.0)) return 1;  // NaN or 0
  // The cap is tested before the cast, because converting an infinite or huge double to an integer
  // is undefined. Beyond the cap the tolerance is no longer guaranteed.
  return n > 100000.0 ? 100000 : static_cast<std::size_t>(n);
}

}  // namespace

Rect BezPath::control_box() const {
  bool first = true;
  Rect box{};
  for (const PathEl& el : elements_) {
    for (int k = 0; k < point_count(el.verb); ++k) {
      const Point p = el.points[static_cast<std::size_t>(k)];
      // The first point replaces the initial box instead of joining it, so the origin does not
      // leak in. A path without points returns Rect{}.
      box = first ? Rect{p.x, p.y, p.x, p.y} : box.united(p);
      first = false;
    }
  }
  return box;
}

Rect BezPath::bounding_box() const {
  bool first = true;
  Rect box{};
  auto add = [&](Point p) {
    box = first ? Rect{p.x, p.y, p.x, p.y} : box.united(p);
    first = false;
  };
  Point current{};
  for (const PathEl& el : elements_) {
    switch (el.verb) {
      case PathVerb::MoveTo:
      case PathVerb::LineTo:
        add(el.points[0]);
        current = el.points[0];
        break;
      case PathVerb::QuadTo: {
        const auto& [p1, p2, unused] = el.points;
        add(current);
        add(p2);
        double ts[2];
        for (int axis = 0; axis < 2; ++axis) {
          const double a0 = axis ? current.y : current.x, a1 = axis ? p1.y : p1.x, a2 = axis ? p2.y : p2.x;
          // B'(t)/2 = (a1 - a0) + t·(a0 - 2a1 + a2)
          const int n = roots_in_unit(0.0, a0 - 2 * a1 + a2, a1 - a0, ts);
          for (int k = 0; k < n; ++k) add(eval_quad(current, p1, p2, ts[k]));
        }
        current = p2;
        break;
      }
      case PathVerb::CubicTo: {
        const auto& [p1, p2, p3] = el.points;
        add(current);
        add(p3);
        double ts[2];
        for (int axis = 0; axis < 2; ++axis) {
          const double a0 = axis ? current.y : current.x, a1 = axis ? p1.y : p1.x, a2 = axis ? p2.y : p2.x,
                       a3 = axis ? p3.y : p3.x;
          const double A = a1 - a0, B = a2 - a1, C = a3 - a2;
          // This is the derivative divided by 3. For heights 0, 100, 100, 0 the differences are
          // 100, 0, -100: the squared term vanishes, -200t + 100 = 0 gives t = 0.5, and the curve
          // is 75 high there.
          const int n = roots_in_unit(A - 2 * B + C, 2 * (B - A), A, ts);
          for (int k = 0; k < n; ++k) add(eval_cubic(current, p1, p2, p3, ts[k]));
        }
        current = p3;
        break;
      }
      case PathVerb::Close:
        break;
    }
  }
  return box;
}

// Signed area by Green's theorem: each piece adds half the integral of x dy - y dx in closed form,
// so curves need no flattening. Reversing a path flips the sign. The open path (0,0), (4,0), (4,3)
// adds 0 + 6, and its closing line adds 0.
double BezPath::area() const {
  double sum = 0.0;
  for_each_closed_segment(elements_, [&](Point p0, const PathEl& el) {
    switch (el.verb) {
      case PathVerb::LineTo: {
        const Point p1 = el.points[0];
        sum += (p0.x * p1.y - p1.x * p0.y) * 0.5;
        break;
      }
      case PathVerb::QuadTo: {
        const auto& [p1, p2, unused] = el.points;
        sum += (p0.x * (2.0 * p1.y + p2.y) + 2.0 * p1.x * (p2.y - p0.y) - p2.x * (p0.y + 2.0 * p1.y)) / 6.0;
        break;
      }
      case PathVerb::CubicTo: {
        const auto& [p1, p2, p3] = el.points;
        sum += (p0.x * (6.0 * p1.y + 3.0 * p2.y + p3.y) +
                3.0 * (p1.x * (-2.0 * p0.y + p2.y + p3.y) - p2.x * (p0.y + p1.y - 2.0 * p3.y)) -
                p3.x * (p0.y + 3.0 * p1.y + 6.0 * p2.y)) /
               20.0;
        break;
      }
      default:
        break;
    }
  });
  return sum;
}

int BezPath::winding(Point p) const {
  int w = 0;
  Point start{}, current{};
  auto edge = [&](Point a, Point b) {
    const double side = (b - a).cross(p - a);
    // The y range is half-open, so a vertex shared by two edges is not counted twice and
    // horizontal edges count for nothing. A rising edge adds 1 and a falling one takes 1 away, if
    // p lies on the side that side selects.
    if (a.y <= p.y && p.y < b.y && side > 0) ++w;
    if (b.y <= p.y && p.y < a.y && side < 0) --w;
  };
  flatten(1e-3, [&](const PathEl& el) {
    switch (el.verb) {
      case PathVerb::MoveTo:
        // Closes the subpath that ends here. Before the first move both points are equal, so the
        // edge adds nothing.
        edge(current, start);
        start = current = el.points[0];
        break;
      case PathVerb::LineTo:
        edge(current, el.points[0]);
        current = el.points[0];
        break;
      default:  // Close
        edge(current, start);
        current = start;
        break;
    }
  });
  edge(current, start);
  return w;
}

void BezPath::flatten(double tolerance, const std::function<void(const PathEl&)>& sink) const {
  // Written as a negation so that NaN takes the default too, along with zero and negative values.
  if (!(tolerance > 0.0)) tolerance = 0.25;
  Point current{};
  Point start{};
  for (const PathEl& el : elements_) {
    switch (el.verb) {
      case PathVerb::MoveTo:
        start = current = el.points[0];
        sink(el);
        break;
      case PathVerb::LineTo:
        current = el.points[0];
        sink(el);
        break;
      case PathVerb::Close:
        current = start;
        sink(el);
        break;
      case PathVerb::QuadTo: {
        const auto& [p1, p2, unused] = el.points;
        const Vec2 dd = (current - p1) + (p2 - p1);  // B'' = 2·dd
        const std::size_t n = subdivisions(2.0 * dd.length(), tolerance);
        for (std::size_t k = 1; k < n; ++k)
          sink({PathVerb::LineTo, {eval_quad(current, p1, p2, static_cast<double>(k) / static_cast<double>(n))}});
        sink({PathVerb::LineTo, {p2}});
        current = p2;
        break;
      }
      case PathVerb::CubicTo: {
        const auto& [p1, p2, p3] = el.points;
        // B'' is linear in t between 6·(p0 - 2p1 + p2) and 6·(p1 - 2p2 + p3).
        const double m = std::max(((current - p1) + (p2 - p1)).length(), ((p1 - p2) + (p3 - p2)).length());
        // The length of a linearly changing vector is largest at one of its ends, so m bounds it
        // over the whole curve.
        const std::size_t n = subdivisions(6.0 * m, tolerance);
        for (std::size_t k = 1; k < n; ++k)
          sink({PathVerb::LineTo,
                {eval_cubic(current, p1, p2, p3, static_cast<double>(k) / static_cast<double>(n))}});
        sink({PathVerb::LineTo, {p3}});
        current = p3;
        break;
      }
    }
  }
}

BezPath BezPath::flattened(double tolerance) const {
  BezPath out;
  flatten(tolerance, [&](const PathEl& el) { out.push(el); });
  return out;
}

std::string BezPath::to_svg() const {
  std::string out;
  auto number = [&](double v) {
    char buf[32];
    // Without a precision, to_chars writes the shortest text that reads back as the same double,
    // which lets parse_svg_path restore finite coordinates exactly.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, ec == std::errc{} ? end : buf);
  };
  for (const PathEl& el : elements_) {
    if (!out.empty()) out.push_back(' ');
    static constexpr char kLetters[] = {'?', 'M', 'L', 'Q', 'C', 'Z'};
    // Indexed by the numeric value of the verb, so the letters must keep the order of the enum.
    out.push_back(kLetters[static_cast<int>(el.verb)]);
    for (int k = 0; k < point_count(el.verb); ++k) {
      const Point p = el.points[static_cast<std::size_t>(k)];
      out.push_back(' ');
      number(p.x);
      out.push_back(',');
      number(p.y);
    }
  }
  return out;
}

}  // namespace plat::geom
