// Cairo's ARGB32 pixels (premultiplied, one native-endian word per pixel) to
// RGBA8 bytes, the layout a GPU upload of the frame expects.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat::raster::detail {

// Converts `count` pixels; `in` and `out` do not overlap.
void argb32_a_rgba8(const std::uint32_t* in, std::uint8_t* out, std::size_t count) noexcept;

}  // namespace plat::raster::detail
