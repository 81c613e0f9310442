// The toolkit's vector rasteriser: draws a frame's scene into a texture.
//
// The scene is replayed on the CPU (the platform rasteriser, premultiplied
// RGBA8, rows from the top) into a buffer kept between frames and uploaded
// into the target texture, which must be an 8-bit RGBA texture at least as
// large as the requested size. The renderer also tells the rasteriser when an
// image's pixels must be converted again: an image is marked dirty once per run
// of scenes that hold images, and a scene without patches starts a new run.
//
// UI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "nivora_hal/hal.hpp"
#include "nivora_hal/surface.hpp"
#include "plat/raster/rasterizer.hpp"
#include "plat/scene/recording.hpp"

namespace nivora_raster {

struct RasterError {
  enum class Kind : std::uint8_t { Init, Render };
  Kind kind = Kind::Render;
  std::string text;
  // "plat-raster init: …" or "plat-raster render: …"
  [[nodiscard]] std::string display() const;
  [[nodiscard]] std::string_view debug_name() const { return kind == Kind::Init ? "Init" : "Render"; }
};
[[nodiscard]] inline std::string to_string(const RasterError& error) { return error.display(); }
inline std::ostream& operator<<(std::ostream& out, const RasterError& error) { return out << to_string(error); }

// Red, green, blue, alpha (straight) filling the target before the scene.
using BaseColor = std::array<float, 4>;

class Renderer {
 public:
  [[nodiscard]] static std::expected<Renderer, RasterError> create(const nivora_hal::Hal& hal);

  [[nodiscard]] std::expected<void, RasterError> render_to_view(const nivora_hal::Hal& hal,
                                                                const plat::scene::Scene& scene,
                                                                const plat::gpu::TextureView& view,
                                                                std::uint32_t width, std::uint32_t height,
                                                                BaseColor base);
  // Into the frame's target, at the frame's size.
  [[nodiscard]] std::expected<void, RasterError> render(const nivora_hal::Hal& hal, const plat::scene::Scene& scene,
                                                        const nivora_hal::Frame& frame, BaseColor base);

  // Into the frame's target, redrawing on the CPU only what the scene
  // changed since the last frame drawn this way (the frame is kept here),
  // and uploading only that box when the caller knows the target still holds
  // that frame's pixels (`target_holds_last`: nothing else drew into it
  // since). A new target or size, or a failure, draws and uploads everything.
  [[nodiscard]] std::expected<void, RasterError> render_changed(const nivora_hal::Hal& hal,
                                                                const plat::scene::Scene& scene,
                                                                const nivora_hal::Frame& frame, BaseColor base,
                                                                bool target_holds_last);
  // Whether `view` is the very target the last `render_changed` drew into:
  // only then can it still hold that frame (a resize makes new targets, even
  // at the old size).
  [[nodiscard]] bool drew_into(const plat::gpu::TextureView& view) const {
    return view && !destino_anterior_.expired() && destino_anterior_.lock() == view.state();
  }
  // The rectangle the last `render_changed` uploaded (x, y, width, height).
  [[nodiscard]] std::array<std::uint32_t, 4> last_upload() const { return last_upload_; }
  // The next `render_changed` redraws the whole frame on the CPU.
  void olvidar_cambios();

  // Identities of the images marked dirty since the last scene without patches.
  [[nodiscard]] const std::vector<std::uint64_t>& imagenes_vistas() const { return imagenes_vistas_; }

 private:
  Renderer() = default;
  void anotar_imagenes(const plat::scene::Encoding& encoding);

  std::unique_ptr<plat::raster::Rasterizer> inner_;
  plat::raster::RgbaImage buffer_;
  std::vector<std::uint64_t> imagenes_vistas_;
  // render_changed: the last frame drawn, and the target that holds it.
  plat::raster::RgbaImage kept_;
  std::weak_ptr<plat::gpu::detail::TextureState> destino_anterior_;
  std::array<std::uint32_t, 4> last_upload_{};
};

}  // namespace nivora_raster
