/*
 * Draws a scene on the CPU and writes the pixels to a texture, either whole or only where they
 * changed. The whole-frame path uses a scratch buffer, while the incremental path keeps its own
 * image, whose pixels must stay in step with what the rasteriser remembers of the last scene. Both
 * paths report images to the rasteriser before drawing, so that it converts their pixels in time.
 * A partial upload further depends on the target being the one written last, which is tracked
 * through a weak reference.
 */
#include "nivora_raster/renderer.hpp"

#include <algorithm>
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
  // Ramps and glyph runs are patches too, so a scene with a gradient but no image leaves the list
  // as it is.
  if (patches.empty()) {
    imagenes_vistas_.clear();
    return;
  }
  for (const auto& patch : patches) {
    const auto* image = std::get_if<plat::scene::ImagePatch>(&patch);
    if (image == nullptr) continue;
    const std::uint64_t id = image->image.id();
    // The list spans scenes as well as patches, so an image drawn twice in one scene, or again in
    // the next, is marked once.
    if (std::find(imagenes_vistas_.begin(), imagenes_vistas_.end(), id) != imagenes_vistas_.end()) continue;
    imagenes_vistas_.push_back(id);
    inner_->mark_image_dirty(id);
  }
}

std::expected<void, RasterError> Renderer::render_to_view(const nivora_hal::Hal& hal, const plat::scene::Scene& scene,
                                                          const plat::gpu::TextureView& view, std::uint32_t width,
                                                          std::uint32_t height, BaseColor base) {
  // Runs ahead of the checks, so even a call that then fails updates the list and marks new
  // images.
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
  // An empty frame counts as success and leaves the target as it was, but only after the view and
  // its format have been accepted.
  if (width == 0 || height == 0) return {};
  buffer_.width = width;
  buffer_.height = height;
  // Resizing does not clear pixels left by an earlier frame; the base colour handed to the
  // rasteriser is what covers them.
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

std::expected<void, RasterError> Renderer::render_changed(const nivora_hal::Hal& hal, const plat::scene::Scene& scene,
                                                          const nivora_hal::Frame& frame, BaseColor base,
                                                          bool target_holds_last) {
  const auto& view = frame.target;
  const std::uint32_t width = frame.width;
  const std::uint32_t height = frame.height;
  // Targets that cannot be drawn incrementally go to render_to_view, which yields the matching
  // error, or success for an empty frame. The history is dropped first, so the next usable frame
  // is drawn and uploaded whole.
  if (!view || view.texture().format() != plat::gpu::TextureFormat::Rgba8Unorm || width > view.width() ||
      height > view.height() || width == 0 || height == 0) {
    destino_anterior_.reset();
    inner_->forget_changes();
    return render_to_view(hal, scene, view, width, height, base);
  }
  anotar_imagenes(scene.encoding());
  // The rasteriser's memory describes kept_ at its old size. Reallocating the pixels without
  // forgetting it would leave areas it considers unchanged blank.
  if (kept_.width != width || kept_.height != height) {
    kept_.width = width;
    kept_.height = height;
    kept_.pixels.assign(std::size_t{width} * height * 4, 0);
    inner_->forget_changes();
  }
  const plat::scene::Color colour{base[0], base[1], base[2], base[3]};
  // On success the result is the box of kept_ that was redrawn; pixels outside it are still those
  // of the previous frame.
  auto drawn = inner_->render_changed(scene, kept_.view(), colour);
  if (!drawn) {
    // kept_ may now differ from the texture, so the next successful call must upload all of it.
    destino_anterior_.reset();
    return std::unexpected(RasterError{RasterError::Kind::Render, drawn.error().message()});
  }
  // The texture holds the last frame: only the redrawn box goes up.
  // Otherwise (a new target, or GPU passes drew over it) all of it does.
  const bool parcial = target_holds_last && drew_into(view);
  const plat::raster::PixelBox box = parcial ? *drawn : plat::raster::PixelBox{0, 0, width, height};
  last_upload_ = {box.x, box.y, box.width, box.height};
  if (!box.empty()) {
    auto queue = hal.queue;
    // The span starts at the box's first pixel, but rows still step by the full width. For a box
    // at (0, 2) in a frame 48 wide, the offset is 2 × 48 × 4 = 384 bytes and the step is 192.
    const std::size_t offset = (std::size_t{box.y} * width + box.x) * 4;
    queue.write_texture({view.texture(), 0, box.x, box.y}, std::span<const std::uint8_t>(kept_.pixels).subspan(offset),
                        {0, width * 4, box.height}, box.width, box.height);
  }
  // Recorded even when the box was empty, since the texture then already shows this frame. The
  // weak reference does not keep a discarded target alive.
  destino_anterior_ = view.state();
  return {};
}

void Renderer::olvidar_cambios() { inner_->forget_changes(); }

}  // namespace nivora_raster
