// The public rasteriser: target checks, the frame surface, and the final
// conversion of Cairo's pixels to RGBA8.
#include "plat/raster/rasterizer.hpp"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <numeric>
#include <unordered_set>

#include "argb.hpp"
#include "band_choice.hpp"
#include "bands.hpp"
#include "damage.hpp"
#include "internal.hpp"
#include "plat/base/crew.hpp"
#include "plat/base/numeric.hpp"
#include "plat/base/try.hpp"

namespace plat::raster {

using namespace detail;
using scene::Command;

// A changed area above this share of the frame is cheaper drawn whole.
constexpr double kMostOfTheFrame = 0.6;

// render_changed's frame: its own surface (render() may draw other scenes at
// other sizes in between) and the stamps of the commands it holds.
struct KeptFrame {
  SurfaceRef surface;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  scene::Color base;
  std::vector<Stamp> stamps;
  bool valid = false;
};

struct Rasterizer::Impl {
  SurfaceRef surface;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  FrameCaches caches;
  KeptFrame kept;
  std::unordered_set<std::uint64_t> dirty_images;  // since the last render_changed
  std::uint32_t max_bands = 1;
  bool bands_fixed = false;  // every tall whole frame in max_bands bands, paying or not
  BandChoice choice{1};
  // The caches of the bands after the first (a rasteriser's caches serve one
  // thread; the first band uses `caches`).
  std::vector<std::unique_ptr<FrameCaches>> band_caches;
  // Last, so that its helpers stop before the caches they draw with go.
  plat::base::Crew crew;

  // A whole frame of render_changed into `kept` and `target`, in the bands
  // of rows between `edges`, drawn at once.
  std::optional<RasterError> draw_in_bands(std::span<const std::uint32_t> edges, const std::vector<Command>& commands,
                                           const Plan& plan,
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

// Rows [top, bottom) of a frame: a surface of the whole frame is drawn only
// there, through a clip, so that every pixel keeps the position it has in a
// whole frame (a surface cut at other rows, or a box cut in a row, would
// sample images and gradients from another origin and round differently).
// Fills them with `base` and replays `commands` over them.
std::optional<RasterError> draw(cairo_surface_t* surface, FrameCaches& caches, const scene::Resources& resources,
                                const std::vector<Command>& commands, const Plan& plan,
                                std::span<const std::uint32_t> order, const scene::Color& base, RowSpan rows) {
  ++caches.frame;
  cairo_t* cr = cairo_create(surface);
  if (rows.top > 0 || rows.bottom < static_cast<std::uint32_t>(cairo_image_surface_get_height(surface))) {
    cairo_rectangle(cr, 0, rows.top, cairo_image_surface_get_width(surface), rows.bottom - rows.top);
    cairo_clip(cr);
  }
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  set_source_color(cr, base);
  cairo_paint(cr);
  never_clear(surface);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  const cairo_status_t whole = replay_commands(cr, caches, resources, commands, plan, order, rows);
  const cairo_status_t status = whole != CAIRO_STATUS_SUCCESS ? whole : cairo_status(cr);
  cairo_destroy(cr);
  caches.end_frame();
  if (status != CAIRO_STATUS_SUCCESS)
    return RasterError{RasterErrorKind::Backend, std::string("raster: ") + cairo_status_to_string(status)};
  return std::nullopt;
}

// The indices of all of a frame's `count` commands.
std::vector<std::uint32_t> every(std::size_t count) {
  std::vector<std::uint32_t> all(count);
  std::iota(all.begin(), all.end(), 0u);
  return all;
}

// What drawing something whole costs beyond its pixels (a surface to draw
// it on, its rows copied there and back), in pixels.
constexpr double kWholeCost = 64.0 * 64.0;

// The rows and costs of what the plan draws whole when it is cut.
std::vector<Whole> wholes_of(const Plan& plan, std::span<const Stamp> stamps, std::uint32_t width,
                             std::uint32_t height) {
  std::vector<Whole> wholes;
  for (std::size_t i = 0; i < plan.ends.size(); ++i) {
    if (plan.ends[i] == 0) continue;
    const PixelArea area = round_out(stamps[i].bounds, kBleed, width, height);
    if (!area.empty()) wholes.push_back({area.y0, area.y1, static_cast<double>(area.pixels()) + kWholeCost});
  }
  return wholes;
}

// What drawing rows 0 to r - 1 of a frame costs, for each r: the pixels of
// the commands' boxes in those rows.
std::vector<double> drawn_by_row(std::span<const Stamp> stamps, std::uint32_t width, std::uint32_t height) {
  std::vector<double> drawn(std::size_t{height} + 1, 0.0);
  std::vector<double> per_row(std::size_t{height} + 1, 0.0);  // changes of the cost of one row
  for (const Stamp& stamp : stamps) {
    const PixelArea area = round_out(stamp.bounds, 0.0, width, height);
    if (area.empty()) continue;
    per_row[area.y0] += area.x1 - area.x0;
    per_row[area.y1] -= area.x1 - area.x0;
  }
  double row = 0.0;
  for (std::uint32_t y = 0; y < height; ++y) {
    row += per_row[y];
    drawn[y + 1] = drawn[y] + row;
  }
  return drawn;
}

// Frames at least this tall are drawn whole in bands on several threads,
// none of them shorter than kMinBandRows.
constexpr std::uint32_t kBandedFrom = 128;
constexpr std::uint32_t kMinBandRows = 32;
constexpr std::uint32_t kMostBands = 4;

// How many bands a whole frame `height` rows tall can be drawn in.
std::uint32_t band_count(std::uint32_t max_bands, std::uint32_t height) {
  if (height < kBandedFrom) return 1;
  return std::clamp(std::min(max_bands, height / kMinBandRows), 1u, kMostBands);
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

std::optional<RasterError> Rasterizer::Impl::draw_in_bands(std::span<const std::uint32_t> edges,
                                                           const std::vector<Command>& commands, const Plan& plan,
                                                           const scene::Resources& resources, const scene::Color& base,
                                                           const TargetView& target) {
  const std::uint32_t width = target.width;
  const std::uint32_t height = target.height;
  const auto count = static_cast<std::uint32_t>(edges.size() - 1);
  while (band_caches.size() + 1 < count) band_caches.push_back(std::make_unique<FrameCaches>());
  cairo_surface_t* frame = kept.surface.get();
  cairo_surface_flush(frame);
  std::vector<std::optional<RasterError>> bad(count);
  // Each band draws its rows of the kept frame through a surface of its own
  // over the same pixels (Cairo's surfaces serve one thread), then converts
  // them into `target`: rows no other band touches.
  crew.run(count, [&](std::uint32_t i) {
    const RowSpan rows{edges[i], edges[i + 1]};
    SurfaceRef view(cairo_image_surface_create_for_data(cairo_image_surface_get_data(frame), CAIRO_FORMAT_ARGB32,
                                                        static_cast<int>(width), static_cast<int>(height),
                                                        cairo_image_surface_get_stride(frame)));
    if (cairo_surface_status(view.get()) != CAIRO_STATUS_SUCCESS) {
      bad[i] = RasterError{RasterErrorKind::Backend,
                           std::string("raster: ") + cairo_status_to_string(cairo_surface_status(view.get()))};
      return;
    }
    bad[i] = draw(view.get(), i == 0 ? caches : *band_caches[i - 1], resources, commands, plan,
                  commands_touching(commands, kept.stamps, PixelArea{0, rows.top, width, rows.bottom}), base, rows);
    if (bad[i]) return;
    convert(view.get(), target, PixelBox{0, rows.top, width, rows.bottom - rows.top});
  });
  cairo_surface_mark_dirty(frame);
  for (const auto& one : bad)
    if (one) return one;
  return std::nullopt;
}

Rasterizer::Rasterizer() : impl_(std::make_unique<Impl>()) {
  impl_->max_bands = std::clamp(plat::base::usable_cores(), 1u, kMostBands);
  impl_->choice = BandChoice(impl_->max_bands);
}

Rasterizer::Rasterizer(std::uint32_t bands) : impl_(std::make_unique<Impl>()) {
  impl_->max_bands = std::clamp(bands, 1u, kMostBands);
  impl_->bands_fixed = true;
}
Rasterizer::~Rasterizer() = default;
Rasterizer::Rasterizer(Rasterizer&&) noexcept = default;
Rasterizer& Rasterizer::operator=(Rasterizer&&) noexcept = default;

void Rasterizer::mark_image_dirty(std::uint64_t image_id) {
  impl_->caches.images.mark_dirty(image_id);
  for (auto& band : impl_->band_caches) band->images.mark_dirty(image_id);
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
  if (auto bad = draw(impl.surface.get(), impl.caches, scene.encoding().resources, *commands, plan_frame(*commands),
                      every(commands->size()), base, {0, all.height}))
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
    const Plan plan = plan_frame(*commands);
    const std::uint32_t wanted = impl.bands_fixed ? impl.max_bands : impl.choice.next();
    const std::uint32_t count = box == all ? band_count(wanted, all.height) : 1;
    const std::vector<std::uint32_t> edges =
        count > 1 ? band_edges(drawn_by_row(kept.stamps, all.width, all.height), count,
                               wholes_of(plan, kept.stamps, all.width, all.height))
                  : std::vector<std::uint32_t>{0, all.height};
    const bool banded = edges.size() > 2;
    const auto start = std::chrono::steady_clock::now();
    if (banded) {
      bad = impl.draw_in_bands(edges, *commands, plan, resources, base, target);
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      if (!bad) impl.choice.drew_banded(ms);
    } else {
      // A changed box is redrawn in whole rows, with only the commands that
      // reach them.
      const RowSpan rows{box.y, box.y + box.height};
      bad = draw(kept.surface.get(), impl.caches, resources, *commands, plan,
                 box == all ? every(commands->size())
                            : commands_touching(*commands, kept.stamps, PixelArea{0, rows.top, all.width, rows.bottom}),
                 base, rows);
    }
    if (bad) return std::unexpected(*bad);
    if (!banded) convert(kept.surface.get(), target, box);
    if (!banded && box == all)
      impl.choice.drew_single(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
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
