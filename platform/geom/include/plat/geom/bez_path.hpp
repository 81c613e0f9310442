// Bézier paths: sequences of move, line, quadratic, cubic and close elements.
//
// A BezPath owns its elements. Subpaths begin with a move; a drawing element
// with no move before it starts from (0, 0), as SVG and the renderer read it.
// The measuring functions (bounding_box, area, winding) treat every subpath as
// closed, because that is how fills see it.
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "plat/geom/affine.hpp"
#include "plat/geom/point.hpp"
#include "plat/geom/rect.hpp"
#include "plat/geom/shapes.hpp"

namespace plat::geom {

// Element kinds. The numbers are the scene encoding's segment tags too, so they
// are fixed.
enum class PathVerb : std::uint8_t {
  MoveTo = 1,   // 1 point
  LineTo = 2,   // 1 point
  QuadTo = 3,   // 2 points: control, end
  CubicTo = 4,  // 3 points: control 1, control 2, end
  Close = 5,    // no point: a line back to the subpath's start
};

// Number of points an element of `verb` carries.
[[nodiscard]] constexpr int point_count(PathVerb verb) {
  switch (verb) {
    case PathVerb::MoveTo:
    case PathVerb::LineTo:
      return 1;
    case PathVerb::QuadTo:
      return 2;
    case PathVerb::CubicTo:
      return 3;
    case PathVerb::Close:
      return 0;
  }
  return 0;
}

struct PathEl {
  PathVerb verb = PathVerb::MoveTo;
  std::array<Point, 3> points{};  // the first point_count(verb) are used

  friend constexpr bool operator==(const PathEl&, const PathEl&) = default;
  // The element's final point (meaningless for Close).
  [[nodiscard]] Point end() const { return points[static_cast<std::size_t>(point_count(verb) - 1)]; }
};

class BezPath {
 public:
  BezPath() = default;
  explicit BezPath(std::vector<PathEl> elements) : elements_(std::move(elements)) {}

  friend bool operator==(const BezPath&, const BezPath&) = default;

  BezPath& move_to(Point p);
  BezPath& line_to(Point p);
  BezPath& quad_to(Point control, Point end);
  BezPath& cubic_to(Point control1, Point control2, Point end);
  BezPath& close_path();
  void push(const PathEl& element) { elements_.push_back(element); }
  void clear() { elements_.clear(); }
  void reserve(std::size_t n) { elements_.reserve(n); }

  [[nodiscard]] std::span<const PathEl> elements() const& { return elements_; }
  // A view into a temporary would dangle (as in a range-for over to_path(...)).
  std::span<const PathEl> elements() const&& = delete;
  [[nodiscard]] bool is_empty() const { return elements_.empty(); }
  [[nodiscard]] std::size_t size() const { return elements_.size(); }

  // Every point of the path finite.
  [[nodiscard]] bool is_finite() const;

  // The path with `transform` applied to every point.
  [[nodiscard]] BezPath transformed(const Affine& transform) const;
  void apply_affine(const Affine& transform);

  // Tight bounding box of the curves (curve extrema, not control points). An
  // empty path gives the zero rectangle at the origin.
  [[nodiscard]] Rect bounding_box() const;
  // Bounding box of every point, control points included: cheaper, never
  // smaller than bounding_box().
  [[nodiscard]] Rect control_box() const;

  // Signed area enclosed, every subpath closed. Positive for a path that runs
  // (0,0) → (1,0) → (1,1) → (0,1), i.e. clockwise on a y-down screen.
  [[nodiscard]] double area() const;
  // Winding number of the path around `p` (curves flattened to within 1e-3 of
  // their true position, which decides only for points that close to the edge).
  [[nodiscard]] int winding(Point p) const;

  // Approximates the path by lines whose distance from the true curves is at
  // most `tolerance` (> 0). Emits only MoveTo, LineTo and Close elements.
  void flatten(double tolerance, const std::function<void(const PathEl&)>& sink) const;
  [[nodiscard]] BezPath flattened(double tolerance) const;

  // SVG path data with absolute commands (M, L, Q, C, Z), numbers in their
  // shortest round-trip form.
  [[nodiscard]] std::string to_svg() const;

 private:
  std::vector<PathEl> elements_;
};

// Conversions of the other shapes. Curved shapes use one cubic per quarter
// turn, within 3e-4 of the radius of the true arc.
[[nodiscard]] BezPath to_path(const BezPath& path);
[[nodiscard]] BezPath to_path(const Rect& rect);
[[nodiscard]] BezPath to_path(const RoundedRect& rect);
[[nodiscard]] BezPath to_path(const Circle& circle);
[[nodiscard]] BezPath to_path(const Ellipse& ellipse);
[[nodiscard]] BezPath to_path(const Line& line);

// The path of a rectangle, or of a rounded rectangle whose corners all draw
// square, written into `storage` instead of a heap path: the elements to_path
// gives. Empty for a rounded rectangle with a rounded corner.
[[nodiscard]] std::span<const PathEl> square_path(const Rect& rect, std::array<PathEl, 6>& storage);
[[nodiscard]] std::span<const PathEl> square_path(const RoundedRect& rect, std::array<PathEl, 6>& storage);

// Anything that converts to a path.
template <typename T>
concept Shape = requires(const T& shape) {
  { to_path(shape) } -> std::same_as<BezPath>;
};

// Appends to `path` the cubics of an elliptical arc centred at `center` with
// `radii`, x axis turned by `x_rotation`, from angle `start` sweeping `sweep`
// radians (in the ellipse's own frame). The path must already be at the arc's
// start point. At most 1024 cubics are appended, whatever the sweep.
void append_arc(BezPath& path, Point center, Vec2 radii, double x_rotation, double start, double sweep);

}  // namespace plat::geom
