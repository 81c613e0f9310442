// The public rasteriser: target checks, the frame surface, and the final
// conversion of Cairo's pixels to RGBA8.
#include "plat/raster/rasterizer.hpp"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "argb.hpp"
#include "damage.hpp"
#include "internal.hpp"
#include "plat/base/numeric.hpp"
#include "plat/base/try.hpp"

namespace plat::raster {

using namespace detail;
using scene::Command;

// A changed area above this share of the frame is cheaper drawn whole.
constexpr double kMostOfTheFrame = 0.6;
// Antialiasing and image filtering reach this far past a command's box.
constexpr double kBleed = 2.0;

// render_changed's frame: its own surface (render() may draw other scenes at
// other sizes in between) and the stamps of the commands it holds.
struct KeptFrame {
  SurfaceRef surface;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  scene::Color base;
  std::vector<Stamp> stamps;
  bool valid = false;
  SurfaceRef scratch;  // where a changed box is drawn with its margin
};

struct Rasterizer::Impl {
  SurfaceRef surface;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  FrameCaches caches;
  KeptFrame kept;
  std::unordered_set<std::uint64_t> dirty_images;  // since the last render_changed
};

namespace {

std::optional<RasterError> check_target(const TargetView& target) {
  if (target.width > kMaxTargetSide || target.height > kMaxTargetSide)
    return RasterError{RasterErrorKind::TargetTooLarge, "raster: target side above 32767 pixels"};
  if (target.width == 0 || target.height == 0) return std::nullopt;
  const std::uint64_t row = std::uint64_t{target.width} * 4;
  if (target.stride < row || target.pixels.size() < std::uint64_t{target.stride} * (target.height - 1) + row)
    return RasterError{RasterErrorKind::InvalidTarget, "raster: target buffer smaller than its rows"};
  return std::nullopt;
}

std::expected<std::vector<Command>, RasterError> decode(const scene::Scene& scene) {
  std::vector<Command> commands;
  if (auto decoded = scene::replay(scene.encoding(), [&](const Command& c) { commands.push_back(c); }); !decoded)
    return std::unexpected(RasterError{RasterErrorKind::Encoding, "raster: " + decoded.error().what});
  return commands;
}

// An image surface of width × height, kept when it already has that size.
std::optional<RasterError> ensure_surface(SurfaceRef& surface, std::uint32_t& width, std::uint32_t& height,
                                          std::uint32_t want_width, std::uint32_t want_height) {
  if (surface && width == want_width && height == want_height) return std::nullopt;
  surface = SurfaceRef(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(want_width), static_cast<int>(want_height)));
  width = want_width;
  height = want_height;
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    const std::string why = cairo_status_to_string(cairo_surface_status(surface.get()));
    surface.reset();
    return RasterError{RasterErrorKind::Backend, "raster: cannot create the surface: " + why};
  }
  return std::nullopt;
}

// Fills `area` of `surface` with `base` and replays `commands` over it.
std::optional<RasterError> draw(cairo_surface_t* surface, FrameCaches& caches, const scene::Resources& resources,
                                const std::vector<Command>& commands, const scene::Color& base) {
  ++caches.frame;
  cairo_t* cr = cairo_create(surface);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  set_source_color(cr, base);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  replay_commands(cr, caches, resources, commands);
  const cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  caches.end_frame();
  if (status != CAIRO_STATUS_SUCCESS)
    return RasterError{RasterErrorKind::Backend, std::string("raster: ") + cairo_status_to_string(status)};
  return std::nullopt;
}

// A box is redrawn on a scratch surface holding whole rows of the frame
// (images and gradients are sampled by stepping along a row from the
// surface's left edge, so a row that starts elsewhere rounds differently)
// and a margin of rows above and below (pixels along a surface's edge come
// out a few levels off where a layer's clip crosses it); only the box is
// copied back.
constexpr std::uint32_t kEdgeMargin = 4;

// Redraws `box` of `kept`.
std::optional<RasterError> draw_box(cairo_surface_t* kept, SurfaceRef& scratch, FrameCaches& caches,
                                    const scene::Resources& resources, const std::vector<Command>& commands,
                                    const scene::Color& base, const PixelBox& box) {
  const auto width = static_cast<std::uint32_t>(cairo_image_surface_get_width(kept));
  const auto height = static_cast<std::uint32_t>(cairo_image_surface_get_height(kept));
  const std::uint32_t x0 = 0;
  const std::uint32_t y0 = box.y - std::min(box.y, kEdgeMargin);
  const std::uint32_t x1 = width;
  const std::uint32_t y1 = std::min(height, box.y + box.height + kEdgeMargin);
  if (!scratch || cairo_image_surface_get_width(scratch.get()) < static_cast<int>(x1 - x0) ||
      cairo_image_surface_get_height(scratch.get()) < static_cast<int>(y1 - y0))
    scratch = SurfaceRef(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height)));
  if (cairo_surface_status(scratch.get()) != CAIRO_STATUS_SUCCESS) {
    const std::string why = cairo_status_to_string(cairo_surface_status(scratch.get()));
    scratch.reset();
    return RasterError{RasterErrorKind::Backend, "raster: cannot create the surface: " + why};
  }
  // A view of the scratch's first (x1 − x0) × (y1 − y0) pixels, shifted so
  // that device pixel (x0, y0) lands on its first pixel.
  const int scratch_stride = cairo_image_surface_get_stride(scratch.get());
  SurfaceRef part(cairo_image_surface_create_for_data(cairo_image_surface_get_data(scratch.get()), CAIRO_FORMAT_ARGB32,
                                                      static_cast<int>(x1 - x0), static_cast<int>(y1 - y0),
                                                      scratch_stride));
  if (cairo_surface_status(part.get()) != CAIRO_STATUS_SUCCESS)
    return RasterError{RasterErrorKind::Backend,
                       std::string("raster: ") + cairo_status_to_string(cairo_surface_status(part.get()))};
  cairo_surface_set_device_offset(part.get(), -static_cast<double>(x0), -static_cast<double>(y0));
  if (auto bad = draw(part.get(), caches, resources, commands, base)) return bad;
  cairo_surface_flush(part.get());
  part.reset();

  cairo_surface_flush(kept);
  const int kept_stride = cairo_image_surface_get_stride(kept);
  const unsigned char* from = cairo_image_surface_get_data(scratch.get());
  unsigned char* to = cairo_image_surface_get_data(kept);
  for (std::uint32_t y = box.y; y < box.y + box.height; ++y)
    std::memcpy(to + static_cast<std::ptrdiff_t>(y) * kept_stride + std::ptrdiff_t{box.x} * 4,
                from + static_cast<std::ptrdiff_t>(y - y0) * scratch_stride + std::ptrdiff_t{box.x - x0} * 4,
                std::size_t{box.width} * 4);
  cairo_surface_mark_dirty_rectangle(kept, static_cast<int>(box.x), static_cast<int>(box.y),
                                     static_cast<int>(box.width), static_cast<int>(box.height));
  return std::nullopt;
}

// Cairo's pixels of `box` into the same box of `target`.
void convert(cairo_surface_t* surface, const TargetView& target, const PixelBox& box) {
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (std::uint32_t y = box.y; y < box.y + box.height; ++y)
    argb32_a_rgba8(reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride) + box.x,
                   target.pixels.data() + std::size_t{y} * target.stride + std::size_t{box.x} * 4, box.width);
}

}  // namespace

Rasterizer::Rasterizer() : impl_(std::make_unique<Impl>()) {}
Rasterizer::~Rasterizer() = default;
Rasterizer::Rasterizer(Rasterizer&&) noexcept = default;
Rasterizer& Rasterizer::operator=(Rasterizer&&) noexcept = default;

void Rasterizer::mark_image_dirty(std::uint64_t image_id) {
  impl_->caches.images.mark_dirty(image_id);
  impl_->dirty_images.insert(image_id);
}

std::expected<void, RasterError> Rasterizer::render(const scene::Scene& scene, TargetView target,
                                                    const scene::Color& base) {
  if (auto bad = check_target(target)) return std::unexpected(*bad);
  if (target.width == 0 || target.height == 0) return {};
  auto commands = decode(scene);
  if (!commands) return std::unexpected(commands.error());
  Impl& impl = *impl_;
  if (auto bad = ensure_surface(impl.surface, impl.width, impl.height, target.width, target.height))
    return std::unexpected(*bad);
  const PixelBox all{0, 0, target.width, target.height};
  if (auto bad = draw(impl.surface.get(), impl.caches, scene.encoding().resources, *commands, base))
    return std::unexpected(*bad);
  convert(impl.surface.get(), target, all);
  return {};
}

std::expected<PixelBox, RasterError> Rasterizer::render_changed(const scene::Scene& scene, TargetView target,
                                                                const scene::Color& base) {
  Impl& impl = *impl_;
  KeptFrame& kept = impl.kept;
  if (auto bad = check_target(target)) {
    kept.valid = false;
    return std::unexpected(*bad);
  }
  if (target.width == 0 || target.height == 0) return PixelBox{};
  auto commands = decode(scene);
  if (!commands) {
    kept.valid = false;
    return std::unexpected(commands.error());
  }
  std::vector<Stamp> stamps = stamp_commands(
      *commands, scene.encoding().resources,
      [](const void* dirty, std::uint64_t id) {
        return static_cast<const std::unordered_set<std::uint64_t>*>(dirty)->contains(id);
      },
      &impl.dirty_images);
  impl.dirty_images.clear();

  const PixelBox all{0, 0, target.width, target.height};
  PixelBox box = all;
  const bool comparable =
      kept.valid && kept.surface && kept.width == target.width && kept.height == target.height && kept.base == base;
  if (comparable) {
    const auto changed = changed_area(kept.stamps, stamps);
    const PixelArea area = changed ? round_out(*changed, kBleed, target.width, target.height) : PixelArea{};
    if (area.pixels() < kMostOfTheFrame * static_cast<double>(all.width) * all.height)
      box = {area.x0, area.y0, area.x1 - area.x0, area.y1 - area.y0};
    if (area.empty()) box = {};
  }
  kept.valid = false;
  kept.stamps = std::move(stamps);
  if (auto bad = ensure_surface(kept.surface, kept.width, kept.height, target.width, target.height))
    return std::unexpected(*bad);
  kept.base = base;
  if (!box.empty()) {
    const auto& resources = scene.encoding().resources;
    if (box == all) {
      if (auto bad = draw(kept.surface.get(), impl.caches, resources, *commands, base)) return std::unexpected(*bad);
    } else {
      // Commands are kept that reach the rows drawn.
      const PixelArea reach{0, box.y - std::min(box.y, kEdgeMargin), all.width, box.y + box.height + kEdgeMargin};
      const std::vector<Command> touching = commands_touching(*commands, kept.stamps, reach);
      if (auto bad = draw_box(kept.surface.get(), kept.scratch, impl.caches, resources, touching, base, box))
        return std::unexpected(*bad);
    }
    convert(kept.surface.get(), target, box);
  }
  kept.valid = true;
  return box;
}

void Rasterizer::forget_changes() { impl_->kept.valid = false; }

std::expected<RgbaImage, RasterError> Rasterizer::render_image(const scene::Scene& scene, std::uint32_t width,
                                                               std::uint32_t height, const scene::Color& base) {
  if (width > kMaxTargetSide || height > kMaxTargetSide)
    return std::unexpected(RasterError{RasterErrorKind::TargetTooLarge, "raster: target side above 32767 pixels"});
  RgbaImage image{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
  TRY_VOID(render(scene, image.view(), base));
  return image;
}

}  // namespace plat::raster
