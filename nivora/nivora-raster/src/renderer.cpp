#include "nivora_raster/renderer.hpp"

#include <algorithm>
#include <variant>

namespace nivora_raster {

std::string RasterError::display() const {
  return std::string("plat-raster ") + (kind == Kind::Init ? "init: " : "render: ") + text;
}

std::expected<Renderer, RasterError> Renderer::create(const nivora_hal::Hal& hal) {
  if (!hal.device) return std::unexpected(RasterError{RasterError::Kind::Init, "no device"});
  Renderer renderer;
  renderer.inner_ = std::make_unique<plat::raster::Rasterizer>();
  return renderer;
}

void Renderer::anotar_imagenes(const plat::scene::Encoding& encoding) {
  const auto& patches = encoding.resources.patches;
  if (patches.empty()) {
    imagenes_vistas_.clear();
    return;
  }
  for (const auto& patch : patches) {
    const auto* image = std::get_if<plat::scene::ImagePatch>(&patch);
    if (image == nullptr) continue;
    const std::uint64_t id = image->image.id();
    if (std::find(imagenes_vistas_.begin(), imagenes_vistas_.end(), id) != imagenes_vistas_.end()) continue;
    imagenes_vistas_.push_back(id);
    inner_->mark_image_dirty(id);
  }
}

std::expected<void, RasterError> Renderer::render_to_view(const nivora_hal::Hal& hal, const plat::scene::Scene& scene,
                                                          const plat::gpu::TextureView& view, std::uint32_t width,
                                                          std::uint32_t height, BaseColor base) {
  anotar_imagenes(scene.encoding());
  if (!view) return std::unexpected(RasterError{RasterError::Kind::Render, "no target view"});
  const auto format = view.texture().format();
  if (format != plat::gpu::TextureFormat::Rgba8Unorm)
    return std::unexpected(RasterError{RasterError::Kind::Render,
                                       std::string("the target is ") + std::string(plat::gpu::name(format)) +
                                           ", not Rgba8Unorm"});
  if (width > view.width() || height > view.height())
    return std::unexpected(RasterError{RasterError::Kind::Render,
                                       "a " + std::to_string(width) + "x" + std::to_string(height) +
                                           " frame does not fit the " + std::to_string(view.width()) + "x" +
                                           std::to_string(view.height()) + " target"});
  if (width == 0 || height == 0) return {};
  buffer_.width = width;
  buffer_.height = height;
  buffer_.pixels.resize(std::size_t{width} * height * 4);
  const plat::scene::Color colour{base[0], base[1], base[2], base[3]};
  if (auto drawn = inner_->render(scene, buffer_.view(), colour); !drawn)
    return std::unexpected(RasterError{RasterError::Kind::Render, drawn.error().message()});
  auto queue = hal.queue;
  queue.write_texture({view.texture()}, buffer_.pixels, {0, width * 4, height}, width, height);
  return {};
}

std::expected<void, RasterError> Renderer::render(const nivora_hal::Hal& hal, const plat::scene::Scene& scene,
                                                  const nivora_hal::Frame& frame, BaseColor base) {
  return render_to_view(hal, scene, frame.target, frame.width, frame.height, base);
}

}  // namespace nivora_raster
