// The public rasteriser: target checks, the frame surface, and the final
// conversion of Cairo's pixels to RGBA8.
#include "plat/raster/rasterizer.hpp"

#include <algorithm>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>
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

// A band of a whole frame drawn on a thread of its own, with caches of its
// own (a rasteriser's caches serve one thread) and its own scratch.
struct Band {
  FrameCaches caches;
  SurfaceRef scratch;
};

struct Rasterizer::Impl {
  SurfaceRef surface;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  FrameCaches caches;
  KeptFrame kept;
  std::unordered_set<std::uint64_t> dirty_images;  // since the last render_changed
  std::uint32_t max_bands = 1;
  // The bands after the first (which uses `caches` and `kept.scratch`).
  std::vector<std::unique_ptr<Band>> bands;

  // A whole frame of render_changed into `kept` and `target`, in `count`
  // bands of rows drawn at once.
  std::optional<RasterError> draw_in_bands(std::uint32_t count, const std::vector<Command>& commands,
                                           const scene::Resources& resources, const scene::Color& base,
                                           const TargetView& target);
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
// Frames at least this tall are drawn whole in bands on several threads,
// none of them shorter than kMinBandRows.
constexpr std::uint32_t kBandedFrom = 128;
constexpr std::uint32_t kMinBandRows = 32;
constexpr std::uint32_t kMostBands = 4;

// How many bands a whole frame `height` rows tall is drawn in.
std::uint32_t band_count(std::uint32_t max_bands, std::uint32_t height) {
  if (height < kBandedFrom) return 1;
  return std::clamp(std::min(max_bands, height / kMinBandRows), 1u, kMostBands);
}

// Draws rows [y0, y1) of a frame `width` pixels wide into the top of
// `scratch` (grown to width × `height` when too small).
std::optional<RasterError> draw_rows(SurfaceRef& scratch, std::uint32_t width, std::uint32_t height, FrameCaches& caches,
                                     const scene::Resources& resources, const std::vector<Command>& commands,
                                     const scene::Color& base, std::uint32_t y0, std::uint32_t y1) {
  if (!scratch || cairo_image_surface_get_width(scratch.get()) < static_cast<int>(width) ||
      cairo_image_surface_get_height(scratch.get()) < static_cast<int>(y1 - y0))
    scratch = SurfaceRef(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height)));
  if (cairo_surface_status(scratch.get()) != CAIRO_STATUS_SUCCESS) {
    const std::string why = cairo_status_to_string(cairo_surface_status(scratch.get()));
    scratch.reset();
    return RasterError{RasterErrorKind::Backend, "raster: cannot create the surface: " + why};
  }
  cairo_surface_flush(scratch.get());
  // A view of the scratch's first rows, shifted so that frame row y0 lands
  // on its first row.
  SurfaceRef part(cairo_image_surface_create_for_data(cairo_image_surface_get_data(scratch.get()), CAIRO_FORMAT_ARGB32,
                                                      static_cast<int>(width), static_cast<int>(y1 - y0),
                                                      cairo_image_surface_get_stride(scratch.get())));
  if (cairo_surface_status(part.get()) != CAIRO_STATUS_SUCCESS)
    return RasterError{RasterErrorKind::Backend,
                       std::string("raster: ") + cairo_status_to_string(cairo_surface_status(part.get()))};
  cairo_surface_set_device_offset(part.get(), 0, -static_cast<double>(y0));
  if (auto bad = draw(part.get(), caches, resources, commands, base)) return bad;
  cairo_surface_flush(part.get());
  return std::nullopt;
}

// Copies the pixels of `box` of the frame from a scratch whose first row is
// frame row y0 into `kept`, without telling Cairo (copies of disjoint boxes
// may run on several threads at once).
void copy_pixels(cairo_surface_t* scratch, std::uint32_t y0, cairo_surface_t* kept, const PixelBox& box) {
  const int kept_stride = cairo_image_surface_get_stride(kept);
  const int scratch_stride = cairo_image_surface_get_stride(scratch);
  const unsigned char* from = cairo_image_surface_get_data(scratch);
  unsigned char* to = cairo_image_surface_get_data(kept);
  for (std::uint32_t y = box.y; y < box.y + box.height; ++y)
    std::memcpy(to + static_cast<std::ptrdiff_t>(y) * kept_stride + std::ptrdiff_t{box.x} * 4,
                from + static_cast<std::ptrdiff_t>(y - y0) * scratch_stride + std::ptrdiff_t{box.x} * 4,
                std::size_t{box.width} * 4);
}

// copy_pixels, with Cairo told.
void copy_box(cairo_surface_t* scratch, std::uint32_t y0, cairo_surface_t* kept, const PixelBox& box) {
  cairo_surface_flush(kept);
  copy_pixels(scratch, y0, kept, box);
  cairo_surface_mark_dirty_rectangle(kept, static_cast<int>(box.x), static_cast<int>(box.y),
                                     static_cast<int>(box.width), static_cast<int>(box.height));
}

// The rows [y0, y1) grown by the margin, within the frame.
PixelArea rows_with_margin(std::uint32_t width, std::uint32_t height, std::uint32_t y0, std::uint32_t y1) {
  return {0, y0 - std::min(y0, kEdgeMargin), width, std::min(height, y1 + kEdgeMargin)};
}

// Cairo's pixels of `box` (from a surface whose first row is frame row y0)
// into the same box of `target`.
void convert(cairo_surface_t* surface, const TargetView& target, const PixelBox& box, std::uint32_t y0 = 0) {
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (std::uint32_t y = box.y; y < box.y + box.height; ++y)
    argb32_a_rgba8(reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y - y0) * stride) + box.x,
                   target.pixels.data() + std::size_t{y} * target.stride + std::size_t{box.x} * 4, box.width);
}

}  // namespace

std::optional<RasterError> Rasterizer::Impl::draw_in_bands(std::uint32_t count, const std::vector<Command>& commands,
                                                           const scene::Resources& resources, const scene::Color& base,
                                                           const TargetView& target) {
  const std::uint32_t width = target.width;
  const std::uint32_t height = target.height;
  while (bands.size() + 1 < count) bands.push_back(std::make_unique<Band>());
  cairo_surface_flush(kept.surface.get());
  std::vector<std::optional<RasterError>> bad(count);
  // Band i draws its rows (with the margin) on its scratch, then converts
  // them into `target` and copies them into the kept frame: rows no other
  // band writes.
  const auto draw_band = [&](std::uint32_t i) {
    const std::uint32_t y0 = height * i / count;
    const std::uint32_t y1 = height * (i + 1) / count;
    const PixelArea rows = rows_with_margin(width, height, y0, y1);
    const PixelBox box{0, y0, width, y1 - y0};
    SurfaceRef& scratch = i == 0 ? kept.scratch : bands[i - 1]->scratch;
    FrameCaches& band_caches = i == 0 ? caches : bands[i - 1]->caches;
    // The first band's scratch also serves changed boxes anywhere in the
    // frame; the others need only their rows.
    const std::uint32_t scratch_height = i == 0 ? height : rows.y1 - rows.y0;
    bad[i] = draw_rows(scratch, width, scratch_height, band_caches, resources,
                       commands_touching(commands, kept.stamps, rows), base, rows.y0, rows.y1);
    if (bad[i]) return;
    convert(scratch.get(), target, box, rows.y0);
    copy_pixels(scratch.get(), rows.y0, kept.surface.get(), box);
  };
  std::vector<std::thread> helpers;
  for (std::uint32_t i = 1; i < count; ++i) {
    try {
      helpers.emplace_back(draw_band, i);
    } catch (const std::system_error&) {
      draw_band(i);  // no thread to be had: drawn here, one after the other
    }
  }
  draw_band(0);
  for (std::thread& helper : helpers) helper.join();
  cairo_surface_mark_dirty(kept.surface.get());
  for (const auto& one : bad)
    if (one) return one;
  return std::nullopt;
}

Rasterizer::Rasterizer() : Rasterizer(std::clamp(std::thread::hardware_concurrency(), 2u, kMostBands)) {}

Rasterizer::Rasterizer(std::uint32_t max_bands) : impl_(std::make_unique<Impl>()) {
  impl_->max_bands = std::clamp(max_bands, 1u, kMostBands);
}
Rasterizer::~Rasterizer() = default;
Rasterizer::Rasterizer(Rasterizer&&) noexcept = default;
Rasterizer& Rasterizer::operator=(Rasterizer&&) noexcept = default;

void Rasterizer::mark_image_dirty(std::uint64_t image_id) {
  impl_->caches.images.mark_dirty(image_id);
  for (auto& band : impl_->bands) band->caches.images.mark_dirty(image_id);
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
    std::optional<RasterError> bad;
    const std::uint32_t bands = box == all ? band_count(impl.max_bands, all.height) : 1;
    if (bands > 1)
      bad = impl.draw_in_bands(bands, *commands, resources, base, target);
    else if (box == all)
      bad = draw(kept.surface.get(), impl.caches, resources, *commands, base);
    else {
      const PixelArea rows = rows_with_margin(all.width, all.height, box.y, box.y + box.height);
      bad = draw_rows(kept.scratch, all.width, all.height, impl.caches, resources,
                      commands_touching(*commands, kept.stamps, rows), base, rows.y0, rows.y1);
      if (!bad) copy_box(kept.scratch.get(), rows.y0, kept.surface.get(), box);
    }
    if (bad) return std::unexpected(*bad);
    if (bands == 1) convert(kept.surface.get(), target, box);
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
