#include "bands.hpp"

#include <algorithm>

#include "internal.hpp"

namespace plat::raster::detail {

namespace {

// Whether a cut between rows y - 1 and y crosses a span.
bool crosses(std::span<const RowSpan> spans, std::uint32_t y) {
  return std::ranges::any_of(spans, [&](const RowSpan& s) { return s.top < y && y < s.bottom; });
}

}  // namespace

std::vector<RowSpan> uncut_spans(const std::vector<scene::Command>& commands, std::span<const Stamp> stamps,
                                 double bleed, std::uint32_t width, std::uint32_t height) {
  std::vector<RowSpan> spans;
  const std::vector<bool> flat = flat_layers(commands);
  std::vector<std::size_t> open;  // the layers begun and not ended
  std::size_t isolated = 0;       // how many of `open` draw on their own surface
  for (std::size_t i = 0; i < commands.size(); ++i) {
    if (std::holds_alternative<scene::BeginLayerCommand>(commands[i])) {
      open.push_back(i);
      isolated += flat[i] ? 0 : 1;
      continue;
    }
    if (std::holds_alternative<scene::EndLayerCommand>(commands[i])) {
      if (!open.empty()) {
        isolated -= flat[open.back()] ? 0 : 1;
        open.pop_back();
      }
      continue;
    }
    if (!changed_by_cuts(commands[i])) continue;
    geom::Rect box = stamps[i].bounds;
    if (isolated > 0) {
      // The outermost layer with a surface of its own: cutting its clip moves
      // that surface's origin, and the command's transform with it.
      const auto outer = std::ranges::find_if(open, [&](std::size_t k) { return !flat[k]; });
      const geom::Rect& clip = stamps[*outer].bounds;
      box = {std::min(box.x0, clip.x0), std::min(box.y0, clip.y0), std::max(box.x1, clip.x1),
             std::max(box.y1, clip.y1)};
    }
    const PixelArea area = round_out(box, bleed, width, height);
    if (!area.empty()) spans.push_back({area.y0, area.y1});
  }
  std::ranges::sort(spans, {}, &RowSpan::top);
  return spans;
}

RowSpan rows_without_cuts(RowSpan rows, std::span<const RowSpan> spans) {
  // Spans are sorted by top: one pass reaches down, and a span that grows
  // the rows upwards can only meet spans already passed, so repeat until
  // nothing moves.
  for (bool grown = true; grown;) {
    grown = false;
    for (const RowSpan& s : spans) {
      if (s.top >= rows.bottom || s.bottom <= rows.top) continue;
      if (s.top < rows.top || s.bottom > rows.bottom) {
        rows = {std::min(rows.top, s.top), std::max(rows.bottom, s.bottom)};
        grown = true;
      }
    }
  }
  return rows;
}

std::vector<std::uint32_t> band_edges(std::uint32_t height, std::uint32_t count, std::span<const RowSpan> spans) {
  std::vector<std::uint32_t> edges{0};
  for (std::uint32_t k = 1; k < count; ++k) {
    // The free row nearest the even share, looking no further than half a
    // band either way, and past the last edge.
    const std::uint32_t want = static_cast<std::uint32_t>(std::uint64_t{height} * k / count);
    const std::uint32_t reach = height / count / 2;
    for (std::uint32_t d = 0; d <= reach; ++d) {
      if (want > d && want - d > edges.back() && !crosses(spans, want - d)) {
        edges.push_back(want - d);
        break;
      }
      if (want + d < height && !crosses(spans, want + d)) {
        edges.push_back(want + d);
        break;
      }
    }
  }
  edges.push_back(height);
  return edges;
}

}  // namespace plat::raster::detail
