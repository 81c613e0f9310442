// The public rasteriser: target checks, the frame surface, and the final
// conversion of Cairo's pixels to RGBA8.
#include "plat/raster/rasterizer.hpp"

#include "argb.hpp"
#include "internal.hpp"
#include "plat/base/numeric.hpp"
#include "plat/base/try.hpp"

namespace plat::raster {

using namespace detail;
using scene::Command;

struct Rasterizer::Impl {
  SurfaceRef surface;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  FrameCaches caches;
  // The decoded commands of the frame being drawn; kept for its storage only.
  std::vector<Command> commands;
};

Rasterizer::Rasterizer() : impl_(std::make_unique<Impl>()) {}
Rasterizer::~Rasterizer() = default;
Rasterizer::Rasterizer(Rasterizer&&) noexcept = default;
Rasterizer& Rasterizer::operator=(Rasterizer&&) noexcept = default;

void Rasterizer::mark_image_dirty(std::uint64_t image_id) { impl_->caches.images.mark_dirty(image_id); }

std::expected<void, RasterError> Rasterizer::render(const scene::Scene& scene, TargetView target,
                                                    const scene::Color& base) {
  if (target.width > kMaxTargetSide || target.height > kMaxTargetSide)
    return std::unexpected(RasterError{RasterErrorKind::TargetTooLarge, "raster: target side above 32767 pixels"});
  if (target.width == 0 || target.height == 0) return {};
  const std::uint64_t row = std::uint64_t{target.width} * 4;
  if (target.stride < row ||
      target.pixels.size() < std::uint64_t{target.stride} * (target.height - 1) + row)
    return std::unexpected(RasterError{RasterErrorKind::InvalidTarget, "raster: target buffer smaller than its rows"});

  Impl& impl = *impl_;
  std::vector<Command>& commands = impl.commands;
  commands.clear();
  if (auto decoded = scene::replay(scene.encoding(), [&](const Command& c) { commands.push_back(c); }); !decoded)
    return std::unexpected(RasterError{RasterErrorKind::Encoding, "raster: " + decoded.error().what});

  if (!impl.surface || impl.width != target.width || impl.height != target.height) {
    impl.surface = SurfaceRef(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(target.width),
                                                         static_cast<int>(target.height)));
    impl.width = target.width;
    impl.height = target.height;
    if (cairo_surface_status(impl.surface.get()) != CAIRO_STATUS_SUCCESS) {
      const std::string why = cairo_status_to_string(cairo_surface_status(impl.surface.get()));
      impl.surface.reset();
      return std::unexpected(RasterError{RasterErrorKind::Backend, "raster: cannot create the surface: " + why});
    }
  }
  FrameCaches& caches = impl.caches;
  ++caches.frame;

  cairo_t* cr = cairo_create(impl.surface.get());
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  set_source_color(cr, base);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  replay_commands(cr, caches, scene.encoding().resources, commands);
  commands.clear();  // they point into the scene
  const cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  caches.end_frame();
  if (status != CAIRO_STATUS_SUCCESS)
    return std::unexpected(RasterError{RasterErrorKind::Backend, std::string("raster: ") + cairo_status_to_string(status)});

  cairo_surface_flush(impl.surface.get());
  const unsigned char* data = cairo_image_surface_get_data(impl.surface.get());
  const int stride = cairo_image_surface_get_stride(impl.surface.get());
  for (std::uint32_t y = 0; y < target.height; ++y)
    argb32_a_rgba8(reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride),
                   target.pixels.data() + std::size_t{y} * target.stride, target.width);
  return {};
}

std::expected<RgbaImage, RasterError> Rasterizer::render_image(const scene::Scene& scene, std::uint32_t width,
                                                               std::uint32_t height, const scene::Color& base) {
  if (width > kMaxTargetSide || height > kMaxTargetSide)
    return std::unexpected(RasterError{RasterErrorKind::TargetTooLarge, "raster: target side above 32767 pixels"});
  RgbaImage image{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
  TRY_VOID(render(scene, image.view(), base));
  return image;
}

}  // namespace plat::raster
