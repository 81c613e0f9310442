// Where a frame may be cut into separately drawn rows: a band of a whole
// frame, or the rows redrawn around a changed box.
//
// Most drawing comes out the same whatever surface edge cuts it, beyond a few
// rows of margin. A command that Cairo samples through a rounded transform, or
// a stroked glyph run (changed_by_cuts), does not: it must lie wholly inside
// the surface it is drawn on, so no cut may cross it. Inside a layer drawn on
// a surface of its own, the layer's clip is what must not be cut.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "damage.hpp"

namespace plat::raster::detail {

// Frame rows [top, bottom) that no cut may cross.
struct RowSpan {
  std::uint32_t top = 0;
  std::uint32_t bottom = 0;
};

// The rows of the commands that must not be cut, grown by `bleed` pixels,
// sorted by top.
[[nodiscard]] std::vector<RowSpan> uncut_spans(const std::vector<scene::Command>& commands,
                                               std::span<const Stamp> stamps, double bleed, std::uint32_t width,
                                               std::uint32_t height);

// Rows [y0, y1) grown until no span crosses their edges.
[[nodiscard]] RowSpan rows_without_cuts(RowSpan rows, std::span<const RowSpan> spans);

// The edges of at most `count` bands of a frame `height` rows tall: 0, the
// rows where bands meet (near equal shares, none inside a span), then height.
// Bands that find no free row to meet at are merged; two edges mean one band.
[[nodiscard]] std::vector<std::uint32_t> band_edges(std::uint32_t height, std::uint32_t count,
                                                    std::span<const RowSpan> spans);

}  // namespace plat::raster::detail
