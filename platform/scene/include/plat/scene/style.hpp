// How a shape is painted: filled with a fill rule, or stroked.
#pragma once

#include <cstdint>
#include <variant>
#include <vector>

namespace plat::scene {

enum class FillRule : std::uint8_t {
  NonZero = 0,
  EvenOdd = 1,
};

enum class Join : std::uint8_t {
  Bevel = 0,
  Miter = 1,
  Round = 2,
};

enum class Cap : std::uint8_t {
  Butt = 0,
  Square = 1,
  Round = 2,
};

// Stroke parameters, in the user space of the stroked shape (the transform
// scales the width too). Start and end caps may differ. `dash_pattern` holds
// alternating on and off lengths; an empty pattern draws a solid line, and a
// pattern whose lengths are all 0 or any of them negative or not finite is
// ignored (solid). `dash_offset` shifts the pattern's start along the path.
struct Stroke {
  double width = 1.0;
  Join join = Join::Round;
  double miter_limit = 4.0;
  Cap start_cap = Cap::Round;
  Cap end_cap = Cap::Round;
  std::vector<double> dash_pattern;
  double dash_offset = 0.0;

  friend bool operator==(const Stroke&, const Stroke&) = default;
};

// A fill (with its rule) or a stroke: how glyph outlines are painted.
using PaintStyle = std::variant<FillRule, Stroke>;

}  // namespace plat::scene
