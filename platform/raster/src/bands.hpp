// Drawing some rows of a frame: a band of a whole frame, or the rows redrawn
// around a changed box.
//
// Most drawing comes out the same whatever edge of the rows drawn cuts it. A
// command that Cairo draws otherwise when such an edge cuts it
// (changed_by_cuts) is drawn whole when the rows cut it, and only the rows
// are kept; inside a layer drawn on a surface of its own, the whole layer is.
#pragma once

#include <cstdint>
#include <vector>

#include "plat/scene/replay.hpp"

namespace plat::raster::detail {

// Frame rows [top, bottom).
struct RowSpan {
  std::uint32_t top = 0;
  std::uint32_t bottom = 0;
};

// For each command that begins what must be drawn whole when the rows drawn
// cut it, the index past its end; 0 for every other command. Such a thing is
// a command changed by cuts, or any drawing clipped by a layer whose clip is
// more than a box (Cairo intersects the drawing with a clip path otherwise
// when the rows cut both), that no layer with a surface of its own holds; or
// the outermost such layer that holds one or is itself clipped so (its box
// is its clip's). `flat` is flat_layers(commands).
[[nodiscard]] std::vector<std::uint32_t> whole_units(const std::vector<scene::Command>& commands,
                                                     const std::vector<bool>& flat);

// The edges of `count` bands of a frame `height` rows tall: 0, the rows where
// bands meet (near equal shares), then height.
[[nodiscard]] std::vector<std::uint32_t> band_edges(std::uint32_t height, std::uint32_t count);

}  // namespace plat::raster::detail
