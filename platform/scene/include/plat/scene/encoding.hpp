// The scene encoding: the compact, replayable form a Scene records into.
//
// It is organised in streams, each a flat array, so that a fingerprint can read
// every stream linearly and a replay can walk them with one cursor each:
//
//   path_tags    bytes: segment tags (the numbers of geom::PathVerb) and
//                markers (PathTag). A path is its segments up to PathEnd.
//   path_data    32-bit words holding the f32 bits of the segment points
//                (x then y), two words per point.
//   draw_tags    one 32-bit DrawTag per draw object, in paint order.
//   draw_data    the draw objects' parameters (f32 bits or small integers),
//                kDrawDataWords[tag] words each, in the same order.
//   transforms   six f32 each (a, b, c, d, e, f): the 2 × 2 matrix and the
//                translation, in the order the Transform and BrushTransform
//                markers consume them.
//   styles       pairs of 32-bit words; one style record is one or more pairs
//                (see StyleWord), consumed by the Style marker.
//   resources    what the streams refer to: patches (gradient ramps, glyph
//                runs, images, one per draw object that needs one, in draw
//                order), colour stops, glyphs, glyph runs and normalised
//                variation coordinates.
//   counters     paths, path segments, clips, open clips and flags.
//
// Replay rule: every draw object except EndLayer has one geometry: the next
// path of the path stream (or, for a GlyphRun marker, the next glyph run of the
// resources). Markers met before that geometry update the current transform
// and style; a BrushTransform marker sets the brush transform of that draw
// object only. The current transform and style persist between draw objects.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "plat/geom/affine.hpp"
#include "plat/scene/brush.hpp"
#include "plat/scene/glyph.hpp"
#include "plat/scene/style.hpp"

namespace plat::scene {

// Markers of the path stream. Values 1..5 are the segment tags
// (geom::PathVerb: move, line, quad, cubic, close).
enum class PathTag : std::uint8_t {
  PathEnd = 6,         // ends the current path
  Transform = 7,       // the next transforms entry becomes the current transform
  Style = 8,           // the next style record becomes the current style
  BrushTransform = 9,  // the next transforms entry is the brush transform of the next draw object
  GlyphRun = 10,       // the next draw object's geometry is the next glyph run
};

// Kinds of draw object, with the words each puts in draw_data.
enum class DrawTag : std::uint32_t {
  Color = 1,               // r, g, b, a
  LinearGradient = 2,      // x0, y0, x1, y1                          (+ ramp patch)
  RadialGradient = 3,      // x0, y0, r0, x1, y1, r1                  (+ ramp patch)
  SweepGradient = 4,       // cx, cy, start angle, end angle          (+ ramp patch)
  Image = 5,               // alpha, x_extend | y_extend << 8 | quality << 16 (+ image patch)
  BeginLayer = 6,          // mix | compose << 8 | LayerKind << 16, alpha; geometry: the clip
  EndLayer = 7,            // nothing; no geometry
  BlurredRoundedRect = 8,  // r, g, b, a, x0, y0, x1, y1, radius, std_dev; geometry: the area drawn
};

inline constexpr std::uint32_t kDrawTagLimit = 9;
// Words of draw data per tag (index = tag value).
inline constexpr std::array<std::uint32_t, kDrawTagLimit> kDrawDataWords = {0, 4, 4, 6, 4, 2, 2, 0, 10};

enum class LayerKind : std::uint8_t {
  Normal = 0,         // composited with its blend mode and alpha
  LuminanceMask = 1,  // its content's luminance (times alpha) masks what lies beneath it in the parent layer
};

// First word of a style record.
namespace StyleWord {
inline constexpr std::uint32_t kStroke = 1u << 0;   // else a fill
inline constexpr std::uint32_t kEvenOdd = 1u << 1;  // fill rule of a fill
inline constexpr std::uint32_t kJoinShift = 2;      // Join, 2 bits
inline constexpr std::uint32_t kStartCapShift = 4;  // Cap, 2 bits
inline constexpr std::uint32_t kEndCapShift = 6;    // Cap, 2 bits
inline constexpr std::uint32_t kDashCountShift = 16;  // number of dash lengths, 16 bits
// A fill record is one pair (flags, 0). A stroke record is (flags, width),
// (miter limit, dash offset), then the dash lengths two per pair, the last pair
// padded with 0.
}  // namespace StyleWord

inline constexpr std::size_t kMaxDashes = 0xffff;

// One entry of the transform stream: (x, y) ↦ (m[0]·x + m[2]·y + m[4], m[1]·x + m[3]·y + m[5]).
struct Transform {
  std::array<float, 6> m{1, 0, 0, 1, 0, 0};

  friend constexpr bool operator==(const Transform&, const Transform&) = default;
};

// The six f32 of an affine transform, as the transform stream stores them, and
// back (widened).
[[nodiscard]] Transform to_transform(const geom::Affine& affine);
[[nodiscard]] geom::Affine to_affine(const Transform& transform);

struct StylePair {
  std::uint32_t first = 0;
  std::uint32_t second = 0;

  friend constexpr bool operator==(const StylePair&, const StylePair&) = default;
};

// Patches: the draw objects that need resources beyond their draw data, in
// draw order.
struct RampPatch {
  std::uint32_t draw_data_offset = 0;  // where the gradient's draw data starts
  std::uint32_t stops_begin = 0;       // range in Resources::color_stops
  std::uint32_t stops_end = 0;
  Extend extend = Extend::Pad;

  friend constexpr bool operator==(const RampPatch&, const RampPatch&) = default;
};

struct GlyphRunPatch {
  std::uint32_t index = 0;  // into Resources::glyph_runs

  friend constexpr bool operator==(const GlyphRunPatch&, const GlyphRunPatch&) = default;
};

struct ImagePatch {
  std::uint32_t draw_data_offset = 0;
  ImageData image;  // shared pixels; format, alpha type, size and identity

  friend bool operator==(const ImagePatch&, const ImagePatch&) = default;
};

using Patch = std::variant<RampPatch, GlyphRunPatch, ImagePatch>;

// Stream positions at which a glyph run's draw object begins.
struct StreamOffsets {
  std::uint32_t path_tags = 0;
  std::uint32_t path_data = 0;
  std::uint32_t draw_tags = 0;
  std::uint32_t draw_data = 0;
  std::uint32_t transforms = 0;
  std::uint32_t styles = 0;

  friend constexpr bool operator==(const StreamOffsets&, const StreamOffsets&) = default;
};

struct GlyphRunResource {
  FontData font;
  float font_size = 16.0f;
  Transform transform;                       // run space to the scene's space
  std::optional<Transform> glyph_transform;  // applied to each glyph outline (for example a slant)
  bool hint = false;
  PaintStyle style = FillRule::NonZero;
  std::uint32_t glyphs_begin = 0;  // range in Resources::glyphs
  std::uint32_t glyphs_end = 0;
  std::uint32_t coords_begin = 0;  // range in Resources::normalized_coords
  std::uint32_t coords_end = 0;
  StreamOffsets offsets;

  friend bool operator==(const GlyphRunResource&, const GlyphRunResource&) = default;
};

struct Resources {
  std::vector<Patch> patches;
  std::vector<ColorStop> color_stops;
  std::vector<Glyph> glyphs;
  std::vector<GlyphRunResource> glyph_runs;
  std::vector<std::int16_t> normalized_coords;  // F2DOT14 variation coordinates

  friend bool operator==(const Resources&, const Resources&) = default;
};

// Bits of Encoding::flags.
namespace EncodingFlags {
// The next draw object re-emits its transform (or style) even when it equals
// the last one recorded: set on a new or reset encoding and after an append,
// whose streams end with someone else's current state.
inline constexpr std::uint32_t kForceNextTransform = 1u << 0;
inline constexpr std::uint32_t kForceNextStyle = 1u << 1;
}  // namespace EncodingFlags

struct Encoding {
  std::vector<std::uint8_t> path_tags;
  std::vector<std::uint32_t> path_data;
  std::vector<std::uint32_t> draw_tags;
  std::vector<std::uint32_t> draw_data;
  std::vector<Transform> transforms;
  std::vector<StylePair> styles;
  Resources resources;
  std::uint32_t n_paths = 0;          // PathEnd markers
  std::uint32_t n_path_segments = 0;  // line, quad, cubic and close segments
  std::uint32_t n_clips = 0;          // BeginLayer and EndLayer draw objects
  std::uint32_t n_open_clips = 0;     // layers begun and not yet ended
  std::uint32_t flags = EncodingFlags::kForceNextTransform | EncodingFlags::kForceNextStyle;

  friend bool operator==(const Encoding&, const Encoding&) = default;

  [[nodiscard]] bool is_empty() const { return draw_tags.empty(); }
  // Empties every stream and counter, keeping the allocated storage.
  void reset();
};

}  // namespace plat::scene
