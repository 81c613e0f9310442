#include "argb.hpp"

#include <bit>
#include <cstring>

namespace plat::raster::detail {
namespace {

void uno(std::uint32_t p, std::uint8_t* out) noexcept {
  out[0] = static_cast<std::uint8_t>(p >> 16);
  out[1] = static_cast<std::uint8_t>(p >> 8);
  out[2] = static_cast<std::uint8_t>(p);
  out[3] = static_cast<std::uint8_t>(p >> 24);
}

}  // namespace

void argb32_a_rgba8(const std::uint32_t* in, std::uint8_t* out, std::size_t count) noexcept {
  std::size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // Four pixels per step in one 128-bit vector (SSE2 or NEON): on a
    // little-endian word, RGBA8 bytes are ABGR, so red and blue swap places
    // and green and alpha stay.
    using Cuatro = std::uint32_t __attribute__((vector_size(16)));
    for (; i + 4 <= count; i += 4) {
      Cuatro p;
      std::memcpy(&p, in + i, sizeof p);
      const Cuatro q = (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
      std::memcpy(out + 4 * i, &q, sizeof q);
    }
  }
  for (; i < count; ++i) uno(in[i], out + 4 * i);
}

}  // namespace plat::raster::detail
