// Scene: records drawing commands into an Encoding.
//
// Recording never touches pixels: a Scene is a list of commands that a
// rasteriser replays, and replaying never changes it. Each command takes its
// transform (user space to the scene's space) and, for gradients and images, an
// optional brush transform (brush space to user space). Values are stored as
// given, NaN and infinities included: the rasteriser skips a command whose
// geometry or transform cannot be drawn, and only that command.
//
// Layers nest: push_layer / push_luminance_mask_layer open one, pop_layer closes
// the innermost. A pop with no open layer is ignored; layers still open when the
// scene is replayed are closed at its end.
//
// A Scene is a value: copy it to keep a recording, reset() it to record the
// next frame in the same storage. Not thread-safe; images and fonts are shared
// with other threads through their Blobs.
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "plat/geom/affine.hpp"
#include "plat/geom/bez_path.hpp"
#include "plat/geom/rect.hpp"
#include "plat/scene/blend.hpp"
#include "plat/scene/brush.hpp"
#include "plat/scene/encoding.hpp"
#include "plat/scene/glyph.hpp"
#include "plat/scene/style.hpp"

namespace plat::scene {

class Scene;

// Collects the parameters of one glyph run; draw() records it. Obtained from
// Scene::draw_glyphs and used at once (it refers to the scene).
class [[nodiscard]] GlyphRunBuilder {
 public:
  // Pixels per em. Default 16.
  GlyphRunBuilder& font_size(float size);
  // Run space to the scene's space. Default identity.
  GlyphRunBuilder& transform(const geom::Affine& transform);
  // Applied to each glyph's outline before it is placed (synthetic slant).
  GlyphRunBuilder& glyph_transform(std::optional<geom::Affine> transform);
  // Normalised (F2DOT14) coordinates of a variable face, in axis order.
  GlyphRunBuilder& normalized_coords(std::span<const std::int16_t> coords);
  // Default: opaque black.
  GlyphRunBuilder& brush(Brush brush);
  // Grid-fit outlines (for small upright text). Default off.
  GlyphRunBuilder& hint(bool hint);
  // Records the run with these glyphs, filled or stroked.
  void draw(const PaintStyle& style, std::span<const Glyph> glyphs);

 private:
  friend class Scene;
  GlyphRunBuilder(Scene& scene, FontData font) : scene_(scene), font_(std::move(font)) {}

  Scene& scene_;
  FontData font_;
  float font_size_ = 16.0f;
  geom::Affine transform_;
  std::optional<geom::Affine> glyph_transform_;
  std::vector<std::int16_t> coords_;
  Brush brush_ = Color::kBlack;
  bool hint_ = false;
};

class Scene {
 public:
  Scene() = default;

  // Forgets every command, keeping the allocated storage for the next frame.
  void reset();

  [[nodiscard]] const Encoding& encoding() const { return encoding_; }
  [[nodiscard]] bool is_empty() const { return encoding_.is_empty(); }

  // Opens a layer: what is drawn until the matching pop_layer is clipped to
  // `clip` (under `transform`), then composited onto what lies beneath with
  // `blend` and `alpha` (0..1).
  template <geom::Shape S>
  void push_layer(BlendMode blend, float alpha, const geom::Affine& transform, const S& clip,
                  FillRule clip_rule = FillRule::NonZero) {
    with_path(clip, [&](std::span<const geom::PathEl> p) { begin_layer(LayerKind::Normal, blend, alpha, transform, p, clip_rule); });
  }
  // Opens a luminance mask layer: its content's luminance times its alpha, times
  // `alpha`, becomes the coverage that the parent layer keeps inside `clip`
  // (what lies beneath elsewhere in the clip is removed, outside the clip it
  // stays).
  template <geom::Shape S>
  void push_luminance_mask_layer(float alpha, const geom::Affine& transform, const S& clip) {
    with_path(clip, [&](std::span<const geom::PathEl> p) {
      begin_layer(LayerKind::LuminanceMask, BlendMode{}, alpha, transform, p, FillRule::NonZero);
    });
  }
  // Closes the innermost open layer.
  void pop_layer();

  // Fills `shape` with `brush`.
  template <geom::Shape S>
  void fill(FillRule rule, const geom::Affine& transform, const Brush& brush,
            const std::optional<geom::Affine>& brush_transform, const S& shape) {
    with_path(shape, [&](std::span<const geom::PathEl> p) { fill_path(rule, transform, brush, brush_transform, p); });
  }
  // Strokes the outline of `shape` with `brush`.
  template <geom::Shape S>
  void stroke(const Stroke& style, const geom::Affine& transform, const Brush& brush,
              const std::optional<geom::Affine>& brush_transform, const S& shape) {
    with_path(shape, [&](std::span<const geom::PathEl> p) { stroke_path(style, transform, brush, brush_transform, p); });
  }

  // Draws the whole image with its top-left corner at the origin of
  // `transform`, one unit per pixel.
  void draw_image(const ImageBrush& image, const geom::Affine& transform);

  // A rounded rectangle convolved with a Gaussian of standard deviation
  // `std_dev` (a soft shadow), drawn within `rect` grown by 3·std_dev.
  void draw_blurred_rounded_rect(const geom::Affine& transform, const geom::Rect& rect, const Color& color,
                                 double radius, double std_dev);

  // Starts a glyph run in `font`.
  [[nodiscard]] GlyphRunBuilder draw_glyphs(const FontData& font) { return GlyphRunBuilder(*this, font); }

  // Appends every command of `other`, under `transform` when given (applied
  // after the other scene's own transforms).
  void append(const Scene& other, const std::optional<geom::Affine>& transform = std::nullopt);

 private:
  friend class GlyphRunBuilder;

  template <geom::Shape S, typename F>
  static void with_path(const S& shape, F&& use) {
    if constexpr (std::same_as<S, geom::BezPath>) {
      use(shape.elements());
      return;
    } else if constexpr (std::same_as<S, geom::Rect> || std::same_as<S, geom::RoundedRect>) {
      // Boxes are most of what a frame fills: their elements go on the stack.
      std::array<geom::PathEl, 6> storage;
      if (const std::span<const geom::PathEl> square = geom::square_path(shape, storage); !square.empty()) {
        use(square);
        return;
      }
    }
    const geom::BezPath path = to_path(shape);
    use(path.elements());
  }

  void begin_layer(LayerKind kind, BlendMode blend, float alpha, const geom::Affine& transform,
                   std::span<const geom::PathEl> clip, FillRule rule);
  void fill_path(FillRule rule, const geom::Affine& transform, const Brush& brush,
                 const std::optional<geom::Affine>& brush_transform, std::span<const geom::PathEl> path);
  void stroke_path(const Stroke& style, const geom::Affine& transform, const Brush& brush,
                   const std::optional<geom::Affine>& brush_transform, std::span<const geom::PathEl> path);
  void record_glyph_run(const GlyphRunBuilder& run, const PaintStyle& style, std::span<const Glyph> glyphs);

  void encode_transform(const geom::Affine& transform);
  void encode_style(std::span<const StylePair> style);
  void encode_fill_style(FillRule rule);
  void encode_path(std::span<const geom::PathEl> path);
  void encode_brush(const Brush& brush);

  Encoding encoding_;
  // Last transform and style emitted, to skip repeating them.
  Transform last_transform_;
  std::vector<StylePair> last_style_;
  std::vector<StylePair> style_scratch_;
};

}  // namespace plat::scene
