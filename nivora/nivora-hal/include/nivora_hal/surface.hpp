// A window's swapchain and its two offscreen targets.
//
// All drawing happens in the offscreen targets ("nivora-intermediate",
// Rgba8Unorm): the rasteriser draws the scene into `target`, the effect passes
// work on it, the overlay layer goes into `overlay`, and `present` blits
// `target` onto the swapchain texture. `acquire` repairs outdated or lost
// swapchains (reconfigure, else recreate) and turns what it cannot repair, and
// any device loss, into `SurfaceError::DeviceLost`, which tells the runtime to
// rebuild the whole GPU stack.
//
// `RawSurface` (raw_surface.hpp) builds on the same `SurfaceBase`.
//
// UI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "nivora_hal/hal.hpp"
#include "plat/gpu/gpu.hpp"

namespace nivora_hal {

struct SurfaceError {
  enum class Kind : std::uint8_t { Lost, Outdated, OutOfMemory, Timeout, Occluded, DeviceLost, Other };
  Kind kind = Kind::Other;
  std::string text;  // for Other
  [[nodiscard]] std::string display() const;
  [[nodiscard]] std::string_view debug_name() const;
  friend bool operator==(const SurfaceError&, const SurfaceError&) = default;
};
[[nodiscard]] inline std::string to_string(const SurfaceError& error) { return error.display(); }
inline std::ostream& operator<<(std::ostream& out, const SurfaceError& error) { return out << to_string(error); }

// One acquired frame; consumed by `present`.
struct Frame {
  plat::gpu::SurfaceTexture surface_texture;
  plat::gpu::TextureView view;
  plat::gpu::TextureView target;
  plat::gpu::TextureView overlay;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // The rectangle of `target` (x, y, width, height) outside which it holds
  // exactly what the last presented frame's target held; absent when that
  // is not known. The window present then copies and shows only it.
  std::optional<std::array<std::uint32_t, 4>> changed;
};

struct Intermediate {
  plat::gpu::Texture texture;
  plat::gpu::TextureView view;
};

// What both surface kinds share: the platform surface and its configuration,
// the two offscreen targets, the blitter, and the device and instance taken
// from the Hal that made them. `WindowSurface` and `RawSurface` build on it and
// differ only where their window (or the lack of one) matters.
class SurfaceBase {
 public:
  [[nodiscard]] const plat::gpu::SurfaceConfiguration& config() const { return config_; }
  [[nodiscard]] const plat::gpu::Texture& target_texture() const { return target_texture_; }
  [[nodiscard]] const plat::gpu::TextureView& target_view() const { return target_view_; }
  [[nodiscard]] const plat::gpu::Texture& overlay_texture() const { return overlay_texture_; }
  [[nodiscard]] const plat::gpu::TextureView& overlay_view() const { return overlay_view_; }
  [[nodiscard]] bool has_platform_surface() const { return surface_.has_value(); }

 protected:
  using AlphaChoice = plat::gpu::CompositeAlphaMode (*)(std::span<const plat::gpu::CompositeAlphaMode>);
  SurfaceBase() = default;

  // Everything after the size is known: format (reported under `label`),
  // present mode, alpha mode, configuration, targets and blitter.
  [[nodiscard]] static std::expected<SurfaceBase, HalError> build(const Hal& hal, plat::gpu::Surface surface,
                                                                  std::uint32_t width, std::uint32_t height,
                                                                  std::string_view label, AlphaChoice alpha);
  // The frame for a Success or Suboptimal answer.
  [[nodiscard]] Frame frame_from(plat::gpu::CurrentSurfaceTexture current) const;
  // A final answer to a frame request: the frame, or the error to report;
  // nothing when the swapchain is outdated or lost and must be repaired.
  [[nodiscard]] std::optional<std::expected<Frame, SurfaceError>> answer(
      plat::gpu::CurrentSurfaceTexture current) const;
  // Repairs the swapchain after an outdated or lost `estado`: configures it
  // again, else asks `recreate` for a configured replacement (its failure
  // text, or nothing once it stored the new surface). Writes the notices,
  // naming the surface `tipo`; false when both failed.
  [[nodiscard]] bool recover(std::string_view estado, std::string_view tipo,
                             const std::function<std::optional<std::string>(const std::string& e1)>& recreate);
  // Records the blit of the frame's target (or of `rect` of it) onto its
  // swapchain view and submits it.
  void blit(const Frame& frame, const Hal& hal, const char* encoder_label,
            std::optional<std::array<std::uint32_t, 4>> rect = std::nullopt);
  void replace_targets(Intermediate target, Intermediate overlay);

  std::optional<plat::gpu::Surface> surface_;
  plat::gpu::SurfaceConfiguration config_;
  plat::gpu::Texture target_texture_;
  plat::gpu::TextureView target_view_;
  plat::gpu::Texture overlay_texture_;
  plat::gpu::TextureView overlay_view_;
  plat::gpu::TextureBlitter blitter_;
  plat::gpu::Device device_;
  plat::gpu::Instance instance_;
};

// The swapchain of a window of the program.
class WindowSurface : public SurfaceBase {
 public:
  [[nodiscard]] static std::expected<WindowSurface, HalError> create(const Hal& hal,
                                                                      std::shared_ptr<plat::window::Window> window);
  [[nodiscard]] static std::expected<WindowSurface, HalError> from_surface(
      const Hal& hal, std::shared_ptr<plat::window::Window> window, plat::gpu::Surface surface);

  // Drops the platform surface now (before a new one is made for the window).
  void soltar_vk_surface() { surface_.reset(); }
  void resize(std::uint32_t width, std::uint32_t height);
  [[nodiscard]] std::expected<Frame, SurfaceError> acquire();
  void present(Frame frame, const Hal& hal);

  [[nodiscard]] bool lost() const { return lost_; }
  // Set by the runtime when a rebuild failed after the platform surface was
  // released.
  void set_lost() { lost_ = true; }

 private:
  explicit WindowSurface(SurfaceBase base) : SurfaceBase(std::move(base)) {}

  std::shared_ptr<plat::window::Window> window_;
  bool lost_ = false;
};

// Configures inside a validation error scope; the captured error's text.
[[nodiscard]] std::optional<std::string> configure_checked(plat::gpu::Device& device, plat::gpu::Surface& surface,
                                                           const plat::gpu::SurfaceConfiguration& config);

[[nodiscard]] Intermediate create_intermediate(plat::gpu::Device& device, std::uint32_t width, std::uint32_t height);
[[nodiscard]] std::expected<Intermediate, std::string> create_intermediate_checked(plat::gpu::Device& device,
                                                                                   std::uint32_t width,
                                                                                   std::uint32_t height);

// The format ladder: the objective's rungs in order, else the first listed
// format; writes the "nivora-hal[label]: …" report when an objective is set.
[[nodiscard]] std::optional<plat::gpu::TextureFormat> formato_de_swapchain(
    std::span<const plat::gpu::TextureFormat> formats, std::string_view label);
// The ladder alone, without fallback or report.
[[nodiscard]] std::optional<plat::gpu::TextureFormat> elegir_formato(std::span<const plat::gpu::TextureFormat> formats,
                                                                     std::optional<ObjetivoColor> objetivo);
[[nodiscard]] std::string informe_formato(ObjetivoColor objetivo, std::optional<plat::gpu::TextureFormat> elegido,
                                          std::span<const plat::gpu::TextureFormat> formats);

}  // namespace nivora_hal
