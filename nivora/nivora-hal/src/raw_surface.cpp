// Layer surfaces: a window surface's frames without a window behind them.
#include "nivora_hal/raw_surface.hpp"

#include <algorithm>
#include <array>

#include "nivora_hal/aviso.hpp"

namespace nivora_hal {

using plat::gpu::CompositeAlphaMode;

// Runs the frame cycle of a surface made from raw handles: acquire hands out a frame, and present
// blits its target to the swapchain and shows it. from_surface comes first, as it configures the
// surface and stores the handles that recreate needs. When a reconfigure fails, acquire and resize
// both build a new surface from those handles; acquire answers DeviceLost if that fails as well.
// The alpha mode goes by a fixed preference, and falls back to the surface's first one.
CompositeAlphaMode alpha_de_layer(std::span<const CompositeAlphaMode> modes) {
  constexpr std::array PREFERIDOS = {CompositeAlphaMode::PreMultiplied, CompositeAlphaMode::PostMultiplied,
                                     CompositeAlphaMode::Inherit, CompositeAlphaMode::Auto};
  for (auto modo : PREFERIDOS)
    if (std::ranges::find(modes, modo) != modes.end()) return modo;
  return modes.empty() ? CompositeAlphaMode::Auto : modes.front();
}

// The handles are kept for later use by recreate, so what they refer to must outlive this surface.
// Sizes are raised to 1 because a zero-sized surface cannot be configured.
std::expected<RawSurface, HalError> RawSurface::from_surface(const Hal& hal, plat::gpu::Surface surface,
                                                             plat::gpu::RawSurfaceHandles handles, std::uint32_t width,
                                                             std::uint32_t height) {
  auto base =
      build(hal, std::move(surface), std::max(width, 1u), std::max(height, 1u), "layer", &alpha_de_layer);
  if (!base) return std::unexpected(base.error());
  RawSurface result(*std::move(base));
  result.handles_ = handles;
  return result;
}

std::optional<std::string> RawSurface::recreate() {
  auto nueva = instance_.create_surface_unsafe(handles_);
  if (!nueva) return "create_surface_unsafe: " + to_string(nueva.error());
  if (auto error = configure_checked(device_, *nueva, config_)) return error;
  // Replaced only once the new surface is configured; on either failure above the old one stays in
  // place.
  surface_ = *std::move(nueva);
  return std::nullopt;
}

std::expected<Frame, SurfaceError> RawSurface::acquire() {
  const SurfaceError device_lost{SurfaceError::Kind::DeviceLost, {}};
  if (simulate_device_loss_trip()) return std::unexpected(device_lost);

  auto current = surface_->get_current_texture();
  // Read before `current` is moved into answer, because recover needs it for its log line.
  const auto estado = plat::gpu::name(current.status);
  if (auto respuesta = answer(std::move(current))) return *std::move(respuesta);

  if (!recover(estado, "surface", [this](const std::string&) { return recreate(); }))
    return std::unexpected(device_lost);

  // A swapchain that fails again right after its repair is beyond saving.
  auto segundo = surface_->get_current_texture();
  // Stricter than the first try: here even a Timeout counts as DeviceLost.
  if (segundo.status != plat::gpu::SurfaceStatus::Success && segundo.status != plat::gpu::SurfaceStatus::Suboptimal)
    return std::unexpected(device_lost);
  return frame_from(std::move(segundo));
}

void RawSurface::present(Frame frame, const Hal& hal) {
  blit(frame, hal, "nivora-blit-raw");
  frame.surface_texture.present();
}

void RawSurface::resize(std::uint32_t width, std::uint32_t height) {
  width = std::max(width, 1u);
  height = std::max(height, 1u);
  if (width == config_.width && height == config_.height) return;
  // Recorded before configuring, since both configure_checked and recreate work from config_.
  config_.width = width;
  config_.height = height;
  if (auto e1 = configure_checked(device_, *surface_, config_)) {
    if (auto e2 = recreate())
      aviso::escribir("nivora-hal: configure en resize falló ({}); recrear también falló ({})", *e1, *e2);
    else
      aviso::escribir("nivora-hal: surface RECREADA en resize (reconfigure falló: {})", *e1);
  }
  // Done even if both attempts failed, so the size and the targets that frame_from hands out still
  // agree.
  replace_targets(create_intermediate(device_, width, height), create_intermediate(device_, width, height));
}

}  // namespace nivora_hal
