/*
 * Turns SVG path text into a BezPath in one pass from left to right, or returns the kind and byte
 * offset of the first error. The run loop reads a command letter, command repeats segment for each
 * group of numbers behind it, and segment reads the numbers, extends the path and moves the
 * current point. The current point, the subpath start and the last control point carry over
 * between commands, because relative coordinates, Z and the smooth curves depend on them. Arcs go
 * through centre form and end up as cubics.
 */
#include "plat/geom/svg_path.hpp"

#include <charconv>
#include <cmath>
#include <numbers>
#include <optional>

#include "plat/base/try.hpp"

namespace plat::geom {

std::string SvgPathError::message() const {
  const char* what = "";
  switch (kind) {
    case SvgPathErrorKind::MissingMoveTo: what = "path data must begin with a move"; break;
    case SvgPathErrorKind::UnknownCommand: what = "unknown command"; break;
    case SvgPathErrorKind::ExpectedNumber: what = "expected a number"; break;
    case SvgPathErrorKind::InvalidNumber: what = "invalid number"; break;
    case SvgPathErrorKind::InvalidFlag: what = "arc flag must be 0 or 1"; break;
  }
  return std::string("svg path: ") + what + " at byte " + std::to_string(offset);
}

namespace {

constexpr bool is_space(char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f'; }
constexpr bool is_digit(char ch) { return ch >= '0' && ch <= '9'; }
constexpr bool starts_number(char ch) { return is_digit(ch) || ch == '-' || ch == '+' || ch == '.'; }

// Endpoint arc (SVG's A command) to centre form, then cubics.
void append_svg_arc(BezPath& path, Point from, Vec2 radii, double x_rotation_degrees, bool large_arc, bool sweep,
                    Point to) {
  if (from == to) return;  // an arc to the current point draws nothing
  double rx = std::abs(radii.x), ry = std::abs(radii.y);
  if (rx == 0.0 || ry == 0.0) {
    path.line_to(to);
    return;
  }
  const double phi = x_rotation_degrees * std::numbers::pi / 180.0;
  const double cp = std::cos(phi), sp = std::sin(phi);
  const double hx = (from.x - to.x) / 2, hy = (from.y - to.y) / 2;
  const double x1p = cp * hx + sp * hy, y1p = -sp * hx + cp * hy;
  // Radii too small to reach the end point grow just enough.
  const double lambda = (x1p * x1p) / (rx * rx) + (y1p * y1p) / (ry * ry);
  // For a chord of 10 and both radii 1, half the chord is 5, so lambda is 25 and the radii grow by
  // its root to 5. The centre then lies midway between the end points.
  if (lambda > 1.0) {
    const double s = std::sqrt(lambda);
    rx *= s, ry *= s;
  }
  const double num = rx * rx * ry * ry - rx * rx * y1p * y1p - ry * ry * x1p * x1p;
  const double den = rx * rx * y1p * y1p + ry * ry * x1p * x1p;
  // Once the radii have grown, num is zero in theory and rounding may leave it slightly negative.
  // The clamp keeps the root from giving NaN.
  double coef = den > 0 ? std::sqrt(std::max(0.0, num / den)) : 0.0;
  // Two ellipses of this size pass through both points, with centres on opposite sides of the
  // chord; the two flags together select one.
  if (large_arc == sweep) coef = -coef;
  const double cxp = coef * rx * y1p / ry, cyp = -coef * ry * x1p / rx;
  const Point center{cp * cxp - sp * cyp + (from.x + to.x) / 2, sp * cxp + cp * cyp + (from.y + to.y) / 2};
  auto angle = [](double ux, double uy, double vx, double vy) {
    return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
  };
  const double ux = (x1p - cxp) / rx, uy = (y1p - cyp) / ry, vx = (-x1p - cxp) / rx, vy = (-y1p - cyp) / ry;
  const double start = angle(1, 0, ux, uy);
  double delta = angle(ux, uy, vx, vy);
  // atan2 gives the short way round, between -pi and pi, but the sweep flag dictates the
  // direction. A delta of -90 degrees with sweep set becomes 270.
  if (!sweep && delta > 0) delta -= 2 * std::numbers::pi;
  if (sweep && delta < 0) delta += 2 * std::numbers::pi;
  BezPath arc;
  append_arc(arc, center, {rx, ry}, phi, start, delta);
  // append_arc emits nothing but cubics, which is why points[2] is the end point of the last
  // element.
  auto elements = arc.elements();
  for (std::size_t k = 0; k < elements.size(); ++k) {
    PathEl el = elements[k];
    // The last cubic ends on the computed arc; land exactly on the given point.
    if (k + 1 == elements.size()) el.points[2] = to;
    path.push(el);
  }
}

// Good for a single run, which moves path_ out. text_ only views the caller's characters, so they
// must stay alive until run returns.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  std::expected<BezPath, SvgPathError> run() {
    skip_space();
    // Blank text is a valid empty path, not a missing move.
    if (at_end()) return path_;
    if (peek() != 'M' && peek() != 'm') return fail(SvgPathErrorKind::MissingMoveTo);
    while (true) {
      skip_space();
      if (at_end()) return std::move(path_);
      const char letter = peek();
      if (!is_command(letter)) return fail(SvgPathErrorKind::UnknownCommand);
      ++pos_;
      if (auto err = command(letter)) return std::unexpected(*err);
    }
  }

 private:
  static bool is_command(char ch) {
    switch (ch) {
      case 'M': case 'm': case 'L': case 'l': case 'H': case 'h': case 'V': case 'v': case 'C': case 'c':
      case 'S': case 's': case 'Q': case 'q': case 'T': case 't': case 'A': case 'a': case 'Z': case 'z':
        return true;
      default:
        return false;
    }
  }

  [[nodiscard]] bool at_end() const { return pos_ >= text_.size(); }
  [[nodiscard]] char peek() const { return text_[pos_]; }
  void skip_space() {
    while (!at_end() && is_space(peek())) ++pos_;
  }
  // Takes one comma at most: in "1,,2" the second comma stays, and number reports it as
  // ExpectedNumber.
  void skip_separator() {
    skip_space();
    if (!at_end() && peek() == ',') {
      ++pos_;
      skip_space();
    }
  }
  std::unexpected<SvgPathError> fail(SvgPathErrorKind kind) const { return std::unexpected(SvgPathError{kind, pos_}); }
  SvgPathError error(SvgPathErrorKind kind) const { return SvgPathError{kind, pos_}; }

  // Whether another group of numbers follows (an implicit repeat).
  bool more_numbers() {
    skip_separator();
    return !at_end() && starts_number(peek());
  }

  // Finds where the number ends before converting it, so numbers may touch: "1.5.5-2" reads as
  // 1.5, .5 and -2. pos_ moves past the number only on success, and InvalidNumber carries the
  // offset where the number began.
  std::expected<double, SvgPathError> number() {
    skip_separator();
    const std::size_t begin = pos_;
    std::size_t i = pos_;
    if (i < text_.size() && (text_[i] == '+' || text_[i] == '-')) ++i;
    const std::size_t digits_begin = i;
    bool digits = false;
    while (i < text_.size() && is_digit(text_[i])) ++i, digits = true;
    if (i < text_.size() && text_[i] == '.') {
      ++i;
      while (i < text_.size() && is_digit(text_[i])) ++i, digits = true;
    }
    if (!digits) return std::unexpected(error(SvgPathErrorKind::ExpectedNumber));
    if (i < text_.size() && (text_[i] == 'e' || text_[i] == 'E')) {
      std::size_t j = i + 1;
      if (j < text_.size() && (text_[j] == '+' || text_[j] == '-')) ++j;
      if (j >= text_.size() || !is_digit(text_[j])) return std::unexpected(SvgPathError{SvgPathErrorKind::InvalidNumber, begin});
      while (j < text_.size() && is_digit(text_[j])) ++j;
      i = j;
    }
    // from_chars takes no leading '+'.
    const std::size_t parse_from = text_[begin] == '+' ? digits_begin : begin;
    double value = 0.0;
    const auto [end, ec] = std::from_chars(text_.data() + parse_from, text_.data() + i, value);
    // A value beyond the range of double, such as 1e999, fails here although its spelling is
    // valid.
    if (ec != std::errc{} || end != text_.data() + i || !std::isfinite(value))
      return std::unexpected(SvgPathError{SvgPathErrorKind::InvalidNumber, begin});
    pos_ = i;
    return value;
  }

  // A flag is exactly one character, so it may touch what follows: "0110" reads as the flags 0 and
  // 1 and then the number 10.
  std::expected<bool, SvgPathError> flag() {
    skip_separator();
    if (at_end()) return std::unexpected(error(SvgPathErrorKind::ExpectedNumber));
    const char ch = peek();
    if (ch != '0' && ch != '1') return std::unexpected(error(SvgPathErrorKind::InvalidFlag));
    ++pos_;
    return ch == '1';
  }

  std::expected<Point, SvgPathError> point(bool relative) {
    const double x = TRY(number());
    const double y = TRY(number());
    return relative ? Point{current_.x + x, current_.y + y} : Point{x, y};
  }

  std::optional<SvgPathError> command(char letter) {
    const bool relative = letter >= 'a' && letter <= 'z';
    const char upper = relative ? static_cast<char>(letter - 'a' + 'A') : letter;
    // Z takes no numbers, so it skips the loop below. Dropping the control point makes an S or T
    // that follows use the current point instead of a mirrored one.
    if (upper == 'Z') {
      path_.close_path();
      current_ = subpath_start_;
      previous_control_.reset();
      return std::nullopt;
    }
    bool first = true;
    // The body runs at least once, so a bare "L" fails with ExpectedNumber instead of drawing
    // nothing.
    do {
      auto step = segment(upper, relative, first);
      if (!step) return step.error();
      first = false;
    } while (more_numbers());
    return std::nullopt;
  }

  // Handles one group of numbers. For curves, current_ moves only after the whole group is read,
  // since each relative point counts from the same start: "c 1 1 2 2 3 0" from (10, 0) gives (11,
  // 1), (12, 2) and (13, 0).
  std::expected<void, SvgPathError> segment(char upper, bool relative, bool first) {
    std::optional<Point> next_control;
    char kind = previous_kind_;
    switch (upper) {
      case 'M': {
        const Point p = TRY(point(relative));
        if (first) {
          path_.move_to(p);
          subpath_start_ = p;
        } else {
          path_.line_to(p);  // numbers after a move are lines
        }
        current_ = p;
        kind = 'M';
        break;
      }
      case 'L': {
        const Point p = TRY(point(relative));
        path_.line_to(p);
        current_ = p;
        kind = 'L';
        break;
      }
      case 'H': {
        const double x = TRY(number());
        current_.x = relative ? current_.x + x : x;
        path_.line_to(current_);
        kind = 'L';
        break;
      }
      case 'V': {
        const double y = TRY(number());
        current_.y = relative ? current_.y + y : y;
        path_.line_to(current_);
        kind = 'L';
        break;
      }
      case 'C':
      case 'S': {
        Point c1;
        if (upper == 'C') {
          c1 = TRY(point(relative));
        } else {
          // Mirrors the last control point through the current point for a smooth join: control
          // (8, 4) and current point (10, 0) give (12, -4).
          c1 = (previous_kind_ == 'C' && previous_control_) ? current_ + (current_ - *previous_control_) : current_;
        }
        const Point c2 = TRY(point(relative));
        const Point end = TRY(point(relative));
        path_.cubic_to(c1, c2, end);
        next_control = c2;
        current_ = end;
        kind = 'C';
        break;
      }
      case 'Q':
      case 'T': {
        Point c;
        if (upper == 'Q') {
          c = TRY(point(relative));
        } else {
          c = (previous_kind_ == 'Q' && previous_control_) ? current_ + (current_ - *previous_control_) : current_;
        }
        const Point end = TRY(point(relative));
        path_.quad_to(c, end);
        // A T stores its implied control as well, so a chain of T commands keeps mirroring from
        // one to the next.
        next_control = c;
        current_ = end;
        kind = 'Q';
        break;
      }
      case 'A': {
        const double rx = TRY(number());
        const double ry = TRY(number());
        const double rotation = TRY(number());
        const bool large = TRY(flag());
        const bool sweep = TRY(flag());
        const Point end = TRY(point(relative));
        append_svg_arc(path_, current_, {rx, ry}, rotation, large, sweep, end);
        current_ = end;
        kind = 'A';
        break;
      }
      default:
        break;
    }
    // Updated only once the group has succeeded. Segments other than curves leave next_control
    // empty, so an S or T after them has nothing to mirror.
    previous_kind_ = kind;
    previous_control_ = next_control;
    return {};
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  BezPath path_;
  Point current_{};
  Point subpath_start_{};
  // Holds the family of the last segment, not its letter: S is kept as C, T as Q, and H and V as
  // L.
  char previous_kind_ = 0;
  std::optional<Point> previous_control_;
};

}  // namespace

std::expected<BezPath, SvgPathError> parse_svg_path(std::string_view data) { return Parser(data).run(); }

}  // namespace plat::geom
