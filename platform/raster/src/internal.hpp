// Pieces of the Cairo replay shared between the rasteriser's source files.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

#include "bands.hpp"
#include "plat/geom/affine.hpp"
#include "plat/geom/rect.hpp"
#include "plat/scene/replay.hpp"

namespace plat::raster::detail {

// Owns one reference to a Cairo surface.
class SurfaceRef {
 public:
  SurfaceRef() = default;
  explicit SurfaceRef(cairo_surface_t* s) : s_(s) {}
  SurfaceRef(const SurfaceRef&) = delete;
  SurfaceRef& operator=(const SurfaceRef&) = delete;
  SurfaceRef(SurfaceRef&& o) noexcept : s_(std::exchange(o.s_, nullptr)) {}
  SurfaceRef& operator=(SurfaceRef&& o) noexcept {
    if (this != &o) {
      reset();
      s_ = std::exchange(o.s_, nullptr);
    }
    return *this;
  }
  ~SurfaceRef() { reset(); }
  void reset() {
    if (s_) cairo_surface_destroy(s_);
    s_ = nullptr;
  }
  [[nodiscard]] cairo_surface_t* get() const { return s_; }
  explicit operator bool() const { return s_ != nullptr; }

 private:
  cairo_surface_t* s_ = nullptr;
};

// Cairo draws over a surface it knows to be clear (nothing drawn on it since
// it was made or cleared whole) as a copy, which rounds a level apart from
// drawing over it. Whether a layer's surface, or the frame's, is still clear
// when a command comes depends on whether what came before drew anything
// there, which a band that leaves out what misses its rows, or a clip of
// some rows, changes: surfaces are never taken as clear.
inline void never_clear(cairo_surface_t* surface) { cairo_surface_mark_dirty_rectangle(surface, 0, 0, 0, 0); }

// Whether Cairo can take this transform: finite, with a finite inverse.
[[nodiscard]] bool drawable(const geom::Affine& m);
[[nodiscard]] cairo_matrix_t to_cairo(const geom::Affine& m);

// Appends the path to Cairo's current path under the current matrix. False (and
// nothing appended) when a point is not finite.
bool append_path(cairo_t* cr, const scene::PathRef& path);

// Straight colour, clamped to 0..1 (NaN as 0).
void set_source_color(cairo_t* cr, const scene::Color& c, float alpha_factor = 1.0f);
[[nodiscard]] double clamp_unit(double v);

// Converted images, by identity.
class ImageCache {
 public:
  // An ARGB32 surface of the image, converted at first use in a frame.
  cairo_surface_t* surface(const scene::ImageData& image, std::uint64_t frame);
  void mark_dirty(std::uint64_t id) { entries_.erase(id); }
  void end_frame(std::uint64_t frame);

 private:
  struct Entry {
    SurfaceRef surface;
    std::uint64_t last_used = 0;
  };
  std::map<std::uint64_t, Entry> entries_;
};

// A8 masks of blurred rounded rectangles, by size, radius and blur.
class ShadowCache {
 public:
  struct Mask {
    cairo_surface_t* surface = nullptr;  // covers the rectangle grown by `reach` on every side
    double reach = 0.0;
    double scale = 1.0;  // mask pixels per unit
  };
  Mask mask(double width, double height, double radius, double std_dev, std::uint64_t frame);
  void end_frame(std::uint64_t frame);
  [[nodiscard]] std::size_t size() const { return entries_.size(); }

 private:
  using Key = std::tuple<std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t>;
  struct Entry {
    SurfaceRef surface;
    double reach = 0.0;
    double scale = 1.0;
    std::uint64_t last_used = 0;
  };
  std::map<Key, Entry> entries_;
};

// Mask pixels per unit of the cached mask of a blurred rounded rectangle:
// below 1 for rectangles whose mask would be too large at full resolution.
[[nodiscard]] double shadow_mask_scale(double width, double height, double std_dev);

// FreeType faces behind Cairo font faces, by font identity, face index and
// variation coordinates, each with the scaled fonts Cairo drew with from it.
class FontCache {
 public:
  struct Entry;
  FontCache();
  ~FontCache();
  FontCache(const FontCache&) = delete;
  FontCache& operator=(const FontCache&) = delete;
  // Null when FreeType cannot read the font.
  Entry* face(const scene::FontData& font, std::span<const std::int16_t> coords, std::uint64_t frame);
  [[nodiscard]] static cairo_font_face_t* cairo_face(const Entry& entry);
  // Held around Cairo's glyph drawing, hold_scaled_font included: no scaled
  // font is finalised meanwhile, and no other thread draws glyphs.
  [[nodiscard]] static std::unique_lock<std::mutex> drawing_glyphs();
  // Keeps a reference to the scaled font `cr` draws glyphs with (made from
  // `entry`'s face) for as long as the face stays cached.
  static void hold_scaled_font(Entry& entry, cairo_t* cr);
  void end_frame(std::uint64_t frame);

 private:
  using Key = std::tuple<std::uint64_t, std::uint32_t, std::vector<std::int16_t>>;
  std::map<Key, Entry*> entries_;
};

// A surface of device pixels painted by a per-pixel function of the brush
// position: sweep gradients, and images whose two axes extend differently.
// `area` is in device pixels; the surface carries its device offset.
SurfaceRef sweep_surface(const scene::GradientRef& gradient, const scene::SweepGradient& sweep,
                         const geom::Affine& brush_to_device, const geom::Rect& area);
SurfaceRef image_shader_surface(cairo_surface_t* image, const scene::ImageRef& ref,
                                const geom::Affine& brush_to_device, const geom::Rect& area);

// A linear or radial gradient placed in device pixels, for a pattern without
// a transform. Cairo hands a pattern's transform to pixman in fixed point,
// corrected around the centre of each drawing's clipped extents: through a
// transform, the same gradient comes out a level apart in some pixels
// depending on the area drawn (a band of rows or the whole frame). In device
// space the pattern's matrix is at most an integer translation, sampled alike
// whatever the area.
struct DeviceGradient {
  bool radial = false;
  geom::Point start, end;
  double start_radius = 0.0, end_radius = 0.0;
};
// Absent when the gradient has no such form: a radial gradient under a
// transform that is not a similarity (it becomes elliptical), a linear one
// whose ends coincide, or points beyond the range pixman takes unscaled.
[[nodiscard]] std::optional<DeviceGradient> device_gradient(const scene::GradientKind& kind,
                                                            const geom::Affine& brush_to_device);

// Adds to the current path the start and end caps of every open subpath of
// `path` (round: a disc, square: a half square beyond the end).
void add_caps(cairo_t* cr, const scene::PathRef& path, scene::Cap start, scene::Cap end, double half_width);

// Colour of a gradient's ramp at t (extend already applied), premultiplied.
struct Premul {
  double r, g, b, a;
};
[[nodiscard]] Premul ramp_color(std::span<const scene::ColorStop> stops, double t);
[[nodiscard]] double apply_extend(scene::Extend extend, double t);

// What the replay keeps between frames.
struct FrameCaches {
  FrameCaches();
  ~FrameCaches();
  FrameCaches(const FrameCaches&) = delete;
  FrameCaches& operator=(const FrameCaches&) = delete;
  // Drops what this frame did not use, where a cache has grown past its bound.
  void end_frame();

  ImageCache images;
  ShadowCache shadows;
  FontCache fonts;
  cairo_font_options_t* hinted = nullptr;
  cairo_font_options_t* unhinted = nullptr;
  std::uint64_t frame = 0;
  // A surface of the frame's size, on which what the rows drawn cut is drawn
  // whole (its pixels are left over from anything).
  SurfaceRef whole;
};

// Draws the commands at `order` (indices into a frame's `commands`, in
// order, as commands_touching leaves them) on `cr`, a fresh context on the
// frame surface clipped to `rows` of it, as `plan` (the frame's) says. What
// the rows cut and must be drawn whole is drawn on `caches.whole` over the
// rows' pixels, and the rows copied back. Layers still open at the end are
// closed. Answers the first error of the drawing done off `cr`.
[[nodiscard]] cairo_status_t replay_commands(cairo_t* cr, FrameCaches& caches, const scene::Resources& resources,
                                             const std::vector<scene::Command>& commands, const Plan& plan,
                                             std::span<const std::uint32_t> order, RowSpan rows);

// For each command, whether it begins a layer that is drawn as a clip alone
// (a plain layer with no isolating layer inside it): the same pixels without
// an intermediate surface.
[[nodiscard]] std::vector<bool> flat_layers(const std::vector<scene::Command>& commands);

// Whether the command comes out pixel for pixel alike only when no edge of
// the area drawn cuts it: Cairo samples its paint or mask through a transform
// that it rounds around the centre of the area being drawn (see
// DeviceGradient), or it is a stroke, which Cairo strokes a little
// differently (a join or a curve a pixel's level or more apart) when the
// area drawn cuts it.
[[nodiscard]] bool changed_by_cuts(const scene::Command& command);

}  // namespace plat::raster::detail
