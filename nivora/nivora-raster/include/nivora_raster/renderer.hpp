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

  // Identities of the images marked dirty since the last scene without patches.
  [[nodiscard]] const std::vector<std::uint64_t>& imagenes_vistas() const { return imagenes_vistas_; }

 private:
  Renderer() = default;
  void anotar_imagenes(const plat::scene::Encoding& encoding);

  std::unique_ptr<plat::raster::Rasterizer> inner_;
  plat::raster::RgbaImage buffer_;
  std::vector<std::uint64_t> imagenes_vistas_;
};

}  // namespace nivora_raster
