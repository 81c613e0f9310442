/*
 * Creates the square texture with its view and bind group, then copies clipped rectangles of a
 * CPU-side image into it. The CPU image has the atlas's own dimensions, so one pair of coordinates
 * addresses both source and destination. The object keeps no copy of the pixels, and each upload
 * reads them afresh from the caller.
 */
#include "nivora_raster/gpu_atlas.hpp"

#include <algorithm>
#include <vector>

#include "plat/base/invariant.hpp"

namespace nivora_raster::gpu_atlas {

AtlasTextura AtlasTextura::create(plat::gpu::Device& device, const plat::gpu::BindGroupLayout& layout,
                                  const plat::gpu::Sampler& sampler, std::uint32_t size) {
  AtlasTextura atlas;
  atlas.size_ = std::max(size, 1u);
  plat::gpu::TextureDescriptor descriptor;
  descriptor.label = "nivora-raster-gpu-atlas";
  descriptor.width = atlas.size_;
  descriptor.height = atlas.size_;
  descriptor.format = plat::gpu::TextureFormat::R8Unorm;
  descriptor.usage = plat::gpu::usage::COPY_DST | plat::gpu::usage::TEXTURE_BINDING;
  atlas.texture_ = device.create_texture(descriptor);
  atlas.view_ = atlas.texture_.create_view();
  atlas.bind_group_ = device.create_bind_group({"nivora-raster-gpu-atlas-bg", layout, {{0, atlas.view_}, {1, sampler}}});
  return atlas;
}

void AtlasTextura::subir(plat::gpu::Queue& queue, std::span<const std::uint8_t> source, std::uint32_t x,
                         std::uint32_t y, std::uint32_t width, std::uint32_t height) const {
  const std::uint32_t s = size_;
  // Testing x and y first keeps the subtractions s - x and s - y below from wrapping around.
  if (width == 0 || height == 0 || x >= s || y >= s) return;
  const std::uint32_t w = std::min(width, s - x);
  const std::uint32_t h = std::min(height, s - y);
  // The last byte read is at (y + h - 1) × s + x + w - 1.
  std::size_t last_row = 0;
  // One past the last byte read. With s = 8, x = 6, y = 5, w = 2 and h = 3, last_row is 7 × 8 = 56
  // and needed is 56 + 8 = 64.
  std::size_t needed = 0;
  const bool overflow = __builtin_mul_overflow(std::size_t{y} + h - 1, std::size_t{s}, &last_row) ||
                        __builtin_add_overflow(last_row, std::size_t{x} + w, &needed);
  INVARIANT(!overflow && source.size() >= needed,
            "AtlasTextura::subir: the source holds fewer bytes than the rows the rectangle touches");
  // Source rows lie s bytes apart, while the upload below declares w bytes per row, so the
  // rectangle is first packed without gaps.
  std::vector<std::uint8_t> packed(std::size_t{w} * h);
  for (std::uint32_t r = 0; r < h; ++r) {
    const auto row = source.subspan((std::size_t{y} + r) * s + x, w);
    std::copy(row.begin(), row.end(), packed.begin() + std::ptrdiff_t(std::size_t{r} * w));
  }
  queue.write_texture({texture_, 0, x, y}, packed, {0, w, h}, w, h);
}

}  // namespace nivora_raster::gpu_atlas
