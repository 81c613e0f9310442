#include "nivora_raster/renderer.hpp"

#include <algorithm>
#include <cstring>
#include <span>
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

namespace {

// The smallest rectangle holding every pixel that differs between two
// images of one size; width 0 when none does.
std::array<std::uint32_t, 4> rectangulo_cambiado(const plat::raster::RgbaImage& a, const plat::raster::RgbaImage& b) {
  const std::size_t stride = std::size_t{a.width} * 4;
  std::uint32_t y0 = a.height, y1 = 0, x0 = a.width, x1 = 0;
  for (std::uint32_t y = 0; y < a.height; ++y) {
    const std::uint8_t* ra = a.pixels.data() + y * stride;
    const std::uint8_t* rb = b.pixels.data() + y * stride;
    if (std::memcmp(ra, rb, stride) == 0) continue;
    y0 = std::min(y0, y);
    y1 = y + 1;
    std::uint32_t left = 0;
    while (std::memcmp(ra + left * 4, rb + left * 4, 4) == 0) ++left;
    std::uint32_t right = a.width;
    while (std::memcmp(ra + (right - 1) * 4, rb + (right - 1) * 4, 4) == 0) --right;
    x0 = std::min(x0, left);
    x1 = std::max(x1, right);
  }
  if (y1 == 0) return {0, 0, 0, 0};
  return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

std::expected<void, RasterError> Renderer::render_changed(const nivora_hal::Hal& hal, const plat::scene::Scene& scene,
                                                          const nivora_hal::Frame& frame, BaseColor base,
                                                          bool target_holds_last) {
  anotar_imagenes(scene.encoding());
  const auto& view = frame.target;
  const std::uint32_t width = frame.width;
  const std::uint32_t height = frame.height;
  if (!view || view.texture().format() != plat::gpu::TextureFormat::Rgba8Unorm || width > view.width() ||
      height > view.height() || width == 0 || height == 0) {
    destino_anterior_.reset();
    return render_to_view(hal, scene, view, width, height, base);
  }
  actual_.width = width;
  actual_.height = height;
  actual_.pixels.resize(std::size_t{width} * height * 4);
  const plat::scene::Color colour{base[0], base[1], base[2], base[3]};
  if (auto drawn = inner_->render(scene, actual_.view(), colour); !drawn) {
    destino_anterior_.reset();
    return std::unexpected(RasterError{RasterError::Kind::Render, drawn.error().message()});
  }
  const bool parcial = target_holds_last && destino_anterior_.lock() == view.state() && anterior_.width == width &&
                       anterior_.height == height;
  last_upload_ = parcial ? rectangulo_cambiado(actual_, anterior_) : std::array<std::uint32_t, 4>{0, 0, width, height};
  const auto [x, y, w, h] = last_upload_;
  if (w > 0 && h > 0) {
    auto queue = hal.queue;
    const std::size_t offset = (std::size_t{y} * width + x) * 4;
    queue.write_texture({view.texture(), 0, x, y}, std::span<const std::uint8_t>(actual_.pixels).subspan(offset),
                        {0, width * 4, h}, w, h);
  }
  std::swap(actual_, anterior_);
  destino_anterior_ = view.state();
  return {};
}

}  // namespace nivora_raster
