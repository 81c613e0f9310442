// Reading an Encoding back as commands, for rasterisers and tests.
//
// replay() walks the streams in paint order and hands each draw object to the
// visitor as a Command whose spans point into the encoding (valid during the
// call only). An encoding that a Scene recorded always decodes; one assembled
// by hand may not, and decoding then stops with an error at the first fault,
// after the commands before it were visited.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "plat/geom/affine.hpp"
#include "plat/geom/bez_path.hpp"
#include "plat/geom/rect.hpp"
#include "plat/scene/blend.hpp"
#include "plat/scene/brush.hpp"
#include "plat/scene/encoding.hpp"
#include "plat/scene/style.hpp"

namespace plat::scene {

// A path of the path stream: segment tags and their points.
struct PathRef {
  std::span<const std::uint8_t> tags;    // geom::PathVerb values
  std::span<const std::uint32_t> words;  // f32 bits, x then y per point

  // The path as a BezPath (f32 values widened).
  [[nodiscard]] geom::BezPath to_bez_path() const;
  // Calls sink for each element, without allocating. A template, so that the
  // rasteriser's per-element calls inline.
  template <class Sink>
  void for_each(Sink&& sink) const {
    std::size_t w = 0;
    for (const std::uint8_t tag : tags) {
      geom::PathEl el{static_cast<geom::PathVerb>(tag), {}};
      for (int k = 0; k < geom::point_count(el.verb); ++k, w += 2)
        el.points[static_cast<std::size_t>(k)] = {std::bit_cast<float>(words[w]), std::bit_cast<float>(words[w + 1])};
      sink(el);
    }
  }
};

// The geometry of a draw object: a path, or a glyph run.
using GeometryRef = std::variant<PathRef, const GlyphRunResource*>;

// Gradient paint: geometry in brush space, with its stops.
struct GradientRef {
  GradientKind kind;
  Extend extend = Extend::Pad;
  std::span<const ColorStop> stops;
};

struct ImageRef {
  const ImageData* image = nullptr;
  Extend x_extend = Extend::Pad;
  Extend y_extend = Extend::Pad;
  ImageQuality quality = ImageQuality::Medium;
  float alpha = 1.0f;
};

using PaintRef = std::variant<Color, GradientRef, ImageRef>;

// Fill or stroke of a geometry. For a glyph run, `transform` and `style` are
// the run's own and its brush lives in run space (`brush_transform` is the
// run's transform).
struct DrawCommand {
  GeometryRef geometry;
  geom::Affine transform;        // user space to the scene's space
  PaintStyle style;              // fill rule or stroke
  PaintRef paint;
  geom::Affine brush_transform;  // brush space to the scene's space
};

struct BeginLayerCommand {
  LayerKind kind = LayerKind::Normal;
  BlendMode blend;
  float alpha = 1.0f;
  PathRef clip;
  geom::Affine transform;
  FillRule clip_rule = FillRule::NonZero;
};

struct EndLayerCommand {};

struct BlurredRoundedRectCommand {
  geom::Affine transform;
  geom::Rect rect;
  Color color;
  float radius = 0.0f;
  float std_dev = 0.0f;
  PathRef area;  // rect grown by 3·std_dev: nothing is drawn outside it
};

using Command = std::variant<DrawCommand, BeginLayerCommand, EndLayerCommand, BlurredRoundedRectCommand>;

struct DecodeError {
  std::string what;  // "scene encoding: ..."
};
[[nodiscard]] inline std::string to_string(const DecodeError& error) { return error.what; }
inline std::ostream& operator<<(std::ostream& out, const DecodeError& error) { return out << to_string(error); }

[[nodiscard]] std::expected<void, DecodeError> replay(const Encoding& encoding,
                                                      const std::function<void(const Command&)>& visit);

// Bounds, in the scene's space, of the pixels a command may touch (before any
// clip): the transformed control box of its geometry, grown for strokes by
// stroke_reach. Layers report their clip; EndLayer and glyph runs (whose
// outlines live in the font) report nothing.
[[nodiscard]] std::optional<geom::Rect> command_bounds(const Command& command);

// How far past its path's transformed control box a stroke drawn through
// `transform` may reach, along x and along y of the scene's space: the width
// times the widest join or cap (half for round ones, √½ for square caps, √2 ×
// the miter limit for miters, whose limit is checked on the transformed
// path), stretched as the transform stretches each axis. A fill reaches
// nothing.
[[nodiscard]] geom::Vec2 stroke_reach(const PaintStyle& style, const geom::Affine& transform);

}  // namespace plat::scene
