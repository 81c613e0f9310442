// A single-channel (R8Unorm) square atlas texture with sub-rectangle upload,
// and the bind group (binding 0 its view, binding 1 the given sampler) of the
// pass that samples it.
#pragma once

#include <cstdint>
#include <span>

#include "plat/gpu/gpu.hpp"

namespace nivora_raster::gpu_atlas {

class AtlasTextura {
 public:
  // `size` texels per side (0 becomes 1).
  [[nodiscard]] static AtlasTextura create(plat::gpu::Device& device, const plat::gpu::BindGroupLayout& layout,
                                           const plat::gpu::Sampler& sampler, std::uint32_t size);

  // Uploads the rectangle (x, y, width, height) of `source`, an atlas-sized
  // image of `size` bytes per row. The part beyond the atlas's edge is
  // dropped; a rectangle that starts outside, or is empty, uploads nothing.
  // A source too short for the rows the rectangle touches is a programming
  // error and stops the program.
  void subir(plat::gpu::Queue& queue, std::span<const std::uint8_t> source, std::uint32_t x, std::uint32_t y,
             std::uint32_t width, std::uint32_t height) const;

  [[nodiscard]] const plat::gpu::BindGroup& bind_group() const { return bind_group_; }
  [[nodiscard]] const plat::gpu::Texture& texture() const { return texture_; }
  [[nodiscard]] const plat::gpu::TextureView& view() const { return view_; }
  [[nodiscard]] std::uint32_t size() const { return size_; }

 private:
  plat::gpu::BindGroup bind_group_;
  plat::gpu::Texture texture_;
  plat::gpu::TextureView view_;
  std::uint32_t size_ = 1;
};

}  // namespace nivora_raster::gpu_atlas
