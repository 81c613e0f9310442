// Drawing some rows of a frame: a band of a whole frame, or the rows redrawn
// around a changed box.
//
// Most drawing comes out the same whatever edge of the rows drawn cuts it.
// What Cairo draws otherwise when such an edge cuts it (changed_by_cuts, and
// drawing clipped by more than a box of whole pixels) is drawn whole when the rows cut it,
// and only the rows are kept; inside a layer drawn on a surface of its own,
// the whole layer is. Bands meet where that and their shares cost least.
#pragma once

#include <cstdint>
#include <span>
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
// more than a box of whole pixels (Cairo intersects the drawing with a clip
// path, or a box that cuts pixels, otherwise when the rows cut both), that no layer with a surface of its own holds; or
// the outermost such layer that holds one or is itself clipped so (its box
// is its clip's). `flat` is flat_layers(commands).
[[nodiscard]] std::vector<std::uint32_t> whole_units(const std::vector<scene::Command>& commands,
                                                     const std::vector<bool>& flat);

// What every drawing of a frame's commands decides over all of them, so that
// leaving out the commands that miss some rows changes neither.
struct Plan {
  std::vector<bool> flat;           // flat_layers
  std::vector<std::uint32_t> ends;  // whole_units
};
[[nodiscard]] Plan plan_frame(const std::vector<scene::Command>& commands);

// The rows of something drawn whole when they are cut, and what drawing it
// whole costs, in pixels of the frame drawn.
struct Whole {
  std::uint32_t top = 0;
  std::uint32_t bottom = 0;
  double cost = 0.0;
};

// The edges of `count` bands of a frame: 0, the rows where bands meet, then
// the frame's height. `drawn[r]` is what drawing rows 0 to r - 1 costs (one
// more entry than the frame has rows, rising), in pixels drawn. Each edge is
// the row, near where the cost reaches its even share, that costs least:
// what it cuts and so must be drawn whole by the bands on both sides, plus
// how far the share it leaves the band before it is from the even one. Bands
// left no row to meet at merge.
[[nodiscard]] std::vector<std::uint32_t> band_edges(std::span<const double> drawn, std::uint32_t count,
                                                    std::span<const Whole> wholes);

}  // namespace plat::raster::detail
