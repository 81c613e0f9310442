#include "bands.hpp"

#include "internal.hpp"

namespace plat::raster::detail {

namespace {

// Whether a layer clips to a box with sides along the frame's axes (which
// Cairo keeps as boxes): a rectangle's four sides under a transform that
// turns by none or a quarter turn.
bool clips_to_a_box(const scene::BeginLayerCommand& layer) {
  const geom::Affine& m = layer.transform;
  if (!((m.b == 0 && m.c == 0) || (m.a == 0 && m.d == 0))) return false;
  std::size_t lines = 0;
  bool moved = false, closed = false, square = true;
  geom::Point at{};
  layer.clip.for_each([&](const geom::PathEl& el) {
    if (el.verb == geom::PathVerb::MoveTo && !moved) {
      moved = true;
      at = el.points[0];
    } else if (el.verb == geom::PathVerb::LineTo && moved && !closed) {
      const geom::Point to = el.points[0];
      square = square && (to.x == at.x || to.y == at.y);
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
  std::vector<std::uint32_t> open;  // the layers begun and not ended
  std::uint32_t clipped = 0;        // how many of them clip to more than a box
  std::uint32_t outer = count;      // the outermost open layer with a surface of its own
  bool holds = false;               // whether it holds what must be drawn whole
  for (std::uint32_t i = 0; i < count; ++i) {
    if (const auto* layer = std::get_if<scene::BeginLayerCommand>(&commands[i])) {
      const bool path = !clips_to_a_box(*layer);
      if (outer == count && !flat[i]) outer = i, holds = false;
      // A surface of its own, drawn through a clip path.
      holds = holds || (path && !flat[i]);
      clipped += path ? 1 : 0;
      open.push_back(i);
      continue;
    }
    if (std::holds_alternative<scene::EndLayerCommand>(commands[i])) {
      if (open.empty()) continue;
      if (open.back() == outer) {
        if (holds) ends[outer] = i + 1;
        outer = count;
      }
      clipped -= clips_to_a_box(std::get<scene::BeginLayerCommand>(commands[open.back()])) ? 0 : 1;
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

std::vector<std::uint32_t> band_edges(std::uint32_t height, std::uint32_t count) {
  std::vector<std::uint32_t> edges;
  for (std::uint32_t k = 0; k < count; ++k) edges.push_back(static_cast<std::uint32_t>(std::uint64_t{height} * k / count));
  edges.push_back(height);
  return edges;
}

}  // namespace plat::raster::detail
