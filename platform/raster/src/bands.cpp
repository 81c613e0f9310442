#include "bands.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "internal.hpp"

namespace plat::raster::detail {

namespace {

// Whether a layer clips to a box of whole pixels (which Cairo keeps as a
// region of pixels): a rectangle's four sides under a transform that turns
// by none or a quarter turn, its corners on whole pixels. Cairo composites
// a drawing otherwise through a box that cuts pixels than without it, and
// drops a clip that holds what is drawn: rows drawn apart that cut such a
// box decided that otherwise than the whole frame (a rectangle's edge row
// 3 levels apart).
bool clips_to_a_box(const scene::BeginLayerCommand& layer) {
  const geom::Affine& m = layer.transform;
  if (!((m.b == 0 && m.c == 0) || (m.a == 0 && m.d == 0))) return false;
  std::size_t lines = 0;
  bool moved = false, closed = false, square = true;
  geom::Point at{};
  const auto whole_pixel = [&](geom::Point p) {
    const geom::Point device = m * p;
    return device.x == std::floor(device.x) && device.y == std::floor(device.y);
  };
  layer.clip.for_each([&](const geom::PathEl& el) {
    if (el.verb == geom::PathVerb::MoveTo && !moved) {
      moved = true;
      at = el.points[0];
      square = square && whole_pixel(at);
    } else if (el.verb == geom::PathVerb::LineTo && moved && !closed) {
      const geom::Point to = el.points[0];
      square = square && (to.x == at.x || to.y == at.y) && whole_pixel(to);
      at = to;
      ++lines;
    } else if (el.verb == geom::PathVerb::Close && moved && !closed) {
      closed = true;
    } else {
      square = false;
    }
  });
  return square && (lines == 3 || lines == 4);
}

}  // namespace

std::vector<std::uint32_t> whole_units(const std::vector<scene::Command>& commands, const std::vector<bool>& flat) {
  const auto count = static_cast<std::uint32_t>(commands.size());
  std::vector<std::uint32_t> ends(count, 0);
  struct Open {
    std::uint32_t begin;  // the index of its command
    bool path;            // whether it clips to more than a box of whole pixels
  };
  std::vector<Open> open;       // the layers begun and not ended
  std::uint32_t clipped = 0;    // how many of them clip to more than a box of whole pixels
  std::uint32_t outer = count;  // the outermost open layer with a surface of its own
  bool holds = false;           // whether it holds what must be drawn whole
  for (std::uint32_t i = 0; i < count; ++i) {
    if (const auto* layer = std::get_if<scene::BeginLayerCommand>(&commands[i])) {
      const bool path = !clips_to_a_box(*layer);
      if (outer == count && !flat[i]) outer = i, holds = false;
      // A surface of its own, drawn through a clip path.
      holds = holds || (path && !flat[i]);
      clipped += path ? 1 : 0;
      open.push_back({i, path});
      continue;
    }
    if (std::holds_alternative<scene::EndLayerCommand>(commands[i])) {
      if (open.empty()) continue;
      if (open.back().begin == outer) {
        if (holds) ends[outer] = i + 1;
        outer = count;
      }
      clipped -= open.back().path ? 1 : 0;
      open.pop_back();
      continue;
    }
    if (!changed_by_cuts(commands[i]) && clipped == 0) continue;
    if (outer == count)
      ends[i] = i + 1;
    else
      holds = true;
  }
  if (outer != count && holds) ends[outer] = count;  // a layer left open ends with the frame
  return ends;
}

Plan plan_frame(const std::vector<scene::Command>& commands) {
  Plan plan{flat_layers(commands), {}};
  plan.ends = whole_units(commands, plan.flat);
  return plan;
}

std::vector<std::uint32_t> band_edges(std::span<const double> drawn, std::uint32_t count,
                                      std::span<const Whole> wholes) {
  const auto height = static_cast<std::uint32_t>(drawn.size() - 1);
  std::vector<std::uint32_t> edges{0};
  for (std::uint32_t k = 1; k < count; ++k) {
    const double share = drawn.back() * k / count;
    const auto even = static_cast<std::uint32_t>(std::lower_bound(drawn.begin(), drawn.end(), share) - drawn.begin());
    const std::uint32_t reach = height / count / 4;
    const std::uint32_t want = std::max(std::min(even, height - 1), edges.back() + 1);
    std::uint32_t best = want;
    double least = std::numeric_limits<double>::infinity();
    // Nearest where the share is even first, so that equal costs keep it there.
    for (std::uint32_t d = 0; d <= reach; ++d) {
      for (const std::uint32_t row : {want - std::min(d, want), want + d}) {
        if (row <= edges.back() || row >= height) continue;
        double cost = std::abs(drawn[row] - share);
        for (const Whole& w : wholes) cost += w.top < row && row < w.bottom ? w.cost : 0.0;
        if (cost < least) least = cost, best = row;
      }
    }
    if (least < std::numeric_limits<double>::infinity()) edges.push_back(best);  // else the bands merge
  }
  edges.push_back(height);
  return edges;
}

}  // namespace plat::raster::detail
