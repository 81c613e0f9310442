// The effect passes that work on a frame's offscreen target: a separable
// Gaussian blur and a 4 × 5 colour matrix over a rectangle (in place, through
// a scratch target reused while the target size stays), and an overlay that
// draws one texture over the whole target or into a rectangle.
//
// Every pass records into the caller's encoder and submits nothing; uniform
// data goes through the queue at once, so it is in place before the encoder
// is submitted. Empty or NaN rectangles, zero-sized targets and a sigma that
// is not above zero record nothing. UI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "plat/gpu/gpu.hpp"

namespace nivora_hal {

// A rectangle in pixels: x, y, width, height.
struct PixelRect {
  float x = 0, y = 0, w = 0, h = 0;
};

// The scissor rectangle of `rect` on a W × H target, or nothing when it is
// empty (also when any coordinate is NaN).
struct Scissor {
  std::uint32_t x, y, width, height;
  friend bool operator==(const Scissor&, const Scissor&) = default;
};
[[nodiscard]] std::optional<Scissor> pixel_rect(PixelRect rect, std::uint32_t width, std::uint32_t height);

// min(ceil(3 sigma), 32) taps on each side.
[[nodiscard]] float blur_radius(float sigma);

struct BlurScratch {
  plat::gpu::Texture texture;
  plat::gpu::TextureView view;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

class BlurCompositor {
 public:
  explicit BlurCompositor(plat::gpu::Device& device);
  void blur(plat::gpu::Device& device, plat::gpu::Queue& queue, plat::gpu::CommandEncoder& encoder,
            const plat::gpu::TextureView& target, std::uint32_t width, std::uint32_t height, PixelRect rect,
            float sigma);
  [[nodiscard]] const std::optional<BlurScratch>& scratch() const { return scratch_; }

 private:
  plat::gpu::RenderPipeline pipeline_;
  plat::gpu::Sampler sampler_;
  plat::gpu::BindGroupLayout bind_group_layout_;
  std::optional<BlurScratch> scratch_;
};

class ColorFilterCompositor {
 public:
  explicit ColorFilterCompositor(plat::gpu::Device& device);
  // `matrix`: four rows of five (red, green, blue, alpha, constant), row-major.
  void apply(plat::gpu::Device& device, plat::gpu::Queue& queue, plat::gpu::CommandEncoder& encoder,
             const plat::gpu::TextureView& target, std::uint32_t width, std::uint32_t height, PixelRect rect,
             const std::array<float, 20>& matrix);
  [[nodiscard]] const std::optional<BlurScratch>& scratch() const { return scratch_; }

 private:
  plat::gpu::RenderPipeline pipeline_;
  plat::gpu::Sampler sampler_;
  plat::gpu::BindGroupLayout bind_group_layout_;
  std::optional<BlurScratch> scratch_;
};

// Corners in normalised device coordinates: (x0, y0) top left, (x1, y1)
// bottom right.
struct NdcCorners {
  float x0 = -1, y0 = 1, x1 = 1, y1 = -1;
  friend bool operator==(const NdcCorners&, const NdcCorners&) = default;
};
[[nodiscard]] NdcCorners ndc_de_rect(PixelRect rect, std::uint32_t width, std::uint32_t height);

class OverlayCompositor {
 public:
  // Reads NIVORA_OVERLAY_BLEND once: "straight" (any case, blanks around)
  // blends straight colours; anything else premultiplied ones.
  explicit OverlayCompositor(plat::gpu::Device& device);
  void composite_ndc(plat::gpu::Device& device, plat::gpu::Queue& queue, plat::gpu::CommandEncoder& encoder,
                     const plat::gpu::TextureView& target, const plat::gpu::TextureView& source, NdcCorners corners);
  void composite(plat::gpu::Device& device, plat::gpu::Queue& queue, plat::gpu::CommandEncoder& encoder,
                 const plat::gpu::TextureView& target, const plat::gpu::TextureView& source);
  void composite_rect(plat::gpu::Device& device, plat::gpu::Queue& queue, plat::gpu::CommandEncoder& encoder,
                      const plat::gpu::TextureView& target, const plat::gpu::TextureView& source, PixelRect rect,
                      std::uint32_t width, std::uint32_t height);
  [[nodiscard]] bool straight() const { return straight_; }

 private:
  plat::gpu::RenderPipeline pipeline_;
  plat::gpu::Sampler sampler_;
  plat::gpu::BindGroupLayout bind_group_layout_;
  bool straight_ = false;
};

}  // namespace nivora_hal
