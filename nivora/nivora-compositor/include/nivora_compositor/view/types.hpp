// Value types carried by views and mounted nodes: colours and transforms,
// shadows and effects, clip shapes, mask placement, sticky offsets and the
// animation, hero and ripple settings. Plain data, copied freely; what
// each value does at paint, hit-test or animation time belongs to the module
// that reads it (render::pintado, render::hit, anim, hero, ripple).
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "plat/geom/affine.hpp"
#include "plat/geom/rect.hpp"
#include "plat/scene/blend.hpp"
#include "plat/scene/brush.hpp"
#include "plat/scene/color.hpp"

namespace nivora_compositor::view {

// Four f32 components red, green, blue, alpha in 0..1.
using Color = plat::scene::Color;
// (a, b, c, d, e, f) mapping (x, y) to (a·x + c·y + e, b·x + d·y + f).
using Affine = plat::geom::Affine;
using ImageBrush = plat::scene::ImageBrush;
using Gradient = plat::scene::Gradient;
using BlendMode = plat::scene::BlendMode;
// top, right, bottom, left in pixels.
using Insets = plat::geom::Insets;

// Spans of the monotonic clock.
using Duration = std::chrono::nanoseconds;
// A plain easing curve from progress (0..1) to eased progress.
using Easing = float (*)(float);

struct BoxShadow {
  Color colour{};
  double blur = 0;  // standard deviation
  double dx = 0;
  double dy = 0;
  double spread = 0;
  friend bool operator==(const BoxShadow&, const BoxShadow&) = default;
};

struct Border {
  Color colour{};
  double width = 0;
  friend bool operator==(const Border&, const Border&) = default;
};

// One entry of a node's effect list: shadows are drawn by the painter, blur
// and colour-matrix entries by the frame's effect passes.
struct BlurEffect {
  float radius = 0;
  friend bool operator==(const BlurEffect&, const BlurEffect&) = default;
};
struct ColorMatrixEffect {
  std::array<float, 20> matrix{};  // 4 × 5, row-major
  friend bool operator==(const ColorMatrixEffect&, const ColorMatrixEffect&) = default;
};
using NodeEffect = std::variant<BlurEffect, ColorMatrixEffect, BoxShadow>;

enum class ImageFit : std::uint8_t {
  Contain = 0,  // also what an absent fit means
  Cover = 1,
  Fill = 2,
  None = 3,
};

// How an extra mask combines with the mask built so far.
enum class MaskCompose : std::uint8_t { Add = 0, Subtract = 1, Intersect = 2, Exclude = 3 };

struct MaskLength {
  std::uint8_t kind = 0;  // 0 zero, 1 pixels, 2 percent of (box size − tile size)
  float value = 0;
  friend bool operator==(const MaskLength&, const MaskLength&) = default;
};

// Kinds 0, 1, 2: explicit size whose width is auto (0), pixels (1) or percent
// of the box width (2), with its height kind (0 auto, 1 pixels, 2 percent of
// the box height); 3 natural size, 4 cover, 5 contain.
struct MaskSize {
  std::uint8_t kind = 3;
  float width = 0;
  std::uint8_t height_kind = 0;
  float height = 0;
  friend bool operator==(const MaskSize&, const MaskSize&) = default;
};

struct MaskPlacement {
  std::optional<Insets> clip_insets;
  std::optional<Insets> origin_insets;
  MaskLength position_x;
  MaskLength position_y;
  MaskSize size;
  bool repeat_x = false;
  bool repeat_y = false;
  bool alpha_mode = false;  // true: alpha is coverage; false: luminance is
  friend bool operator==(const MaskPlacement&, const MaskPlacement&) = default;
};

struct ExtraMask {
  ImageBrush image;
  MaskCompose compose = MaskCompose::Add;
  friend bool operator==(const ExtraMask&, const ExtraMask&) = default;
};

// One polygon vertex: x in pixels plus percent of the width, y likewise.
struct PolygonPoint {
  float x_px = 0;
  float x_percent = 0;
  float y_px = 0;
  float y_percent = 0;
  friend bool operator==(const PolygonPoint&, const PolygonPoint&) = default;
};

// Fill rule byte: 0 non-zero, 1 even-odd.
struct ClipPolygon {
  std::uint8_t fill_rule = 0;
  std::vector<PolygonPoint> points;
  friend bool operator==(const ClipPolygon&, const ClipPolygon&) = default;
};

struct ClipSvgPath {
  std::uint8_t fill_rule = 0;
  std::string path;  // SVG path data
  friend bool operator==(const ClipSvgPath&, const ClipSvgPath&) = default;
};

// One ellipse radius: pixels, percent of the width, of the height, of the
// diagonal / √2, and a keyword code kept as an f32 (0 explicit, 1 closest
// side, 2 farthest side, 3 closest side on its own axis, else farthest side on
// its own axis).
struct EllipseRadius {
  float px = 0;
  float percent_w = 0;
  float percent_h = 0;
  float percent_diagonal = 0;
  float keyword = 0;
  friend bool operator==(const EllipseRadius&, const EllipseRadius&) = default;
};

struct ClipEllipse {
  PolygonPoint centre;
  EllipseRadius rx;
  EllipseRadius ry;
  friend bool operator==(const ClipEllipse&, const ClipEllipse&) = default;
};

// Offsets against the nearest clip, each optional.
struct Sticky {
  std::optional<float> top;
  std::optional<float> right;
  std::optional<float> bottom;
  std::optional<float> left;
  friend bool operator==(const Sticky&, const Sticky&) = default;
};

struct TransformOrigin {
  std::pair<double, double> offset{0, 0};       // pixels
  std::pair<double, double> fraction{0.5, 0.5};  // of the node's size
  friend bool operator==(const TransformOrigin&, const TransformOrigin&) = default;
};

// Implicit animation and exit transition of a node, keyed across frames.
struct AnimSpec {
  std::optional<Affine> enter;
  std::optional<std::uint64_t> exit_token;
  std::optional<Affine> exit;
  Duration duration{};
  Easing easing = nullptr;
  std::uint64_t key = 0;
  bool appear = false;
  bool exit_on_removal = false;
  bool fade_on_switch = false;
  bool ghost_under = false;
  bool ghost_hold = false;
  friend bool operator==(const AnimSpec&, const AnimSpec&) = default;
};

struct SizeAnimSpec {
  std::uint64_t key = 0;
  Easing easing = nullptr;
  Duration duration{};
  friend bool operator==(const SizeAnimSpec&, const SizeAnimSpec&) = default;
};

struct HeroSpec {
  std::uint64_t tag = 0;
  Easing easing = nullptr;
  Duration duration{};
  friend bool operator==(const HeroSpec&, const HeroSpec&) = default;
};

struct RippleSpec {
  Color colour{};
  std::uint64_t key = 0;
  Duration duration{};
  friend bool operator==(const RippleSpec&, const RippleSpec&) = default;
};

}  // namespace nivora_compositor::view
