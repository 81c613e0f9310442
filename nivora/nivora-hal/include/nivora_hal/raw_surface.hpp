// A swapchain made from raw platform handles (a layer surface without a
// window object). It draws and presents as a window surface does; having no
// window, it takes its size from the caller, keeps the handles to make its
// platform surface again, and has no device-lost state of its own (the next
// acquisition reports the loss through the platform surface instead).
//
// UI thread only.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

#include "nivora_hal/surface.hpp"

namespace nivora_hal {

class RawSurface : public SurfaceBase {
 public:
  [[nodiscard]] static std::expected<RawSurface, HalError> from_surface(const Hal& hal, plat::gpu::Surface surface,
                                                                        plat::gpu::RawSurfaceHandles handles,
                                                                        std::uint32_t width, std::uint32_t height);

  // Makes a new platform surface from the stored handles and configures it;
  // only a configured one replaces the old, which otherwise stays. The
  // failure's text.
  [[nodiscard]] std::optional<std::string> recreate();
  void resize(std::uint32_t width, std::uint32_t height);
  [[nodiscard]] std::expected<Frame, SurfaceError> acquire();
  void present(Frame frame, const Hal& hal);

  [[nodiscard]] const plat::gpu::RawSurfaceHandles& handles() const { return handles_; }

 private:
  explicit RawSurface(SurfaceBase base) : SurfaceBase(std::move(base)) {}

  plat::gpu::RawSurfaceHandles handles_;
};

// Premultiplied, then postmultiplied, inherit, automatic, else the first
// listed mode; automatic when none is listed.
[[nodiscard]] plat::gpu::CompositeAlphaMode alpha_de_layer(std::span<const plat::gpu::CompositeAlphaMode> modes);

}  // namespace nivora_hal
