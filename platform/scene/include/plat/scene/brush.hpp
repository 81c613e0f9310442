// Brushes: what fills a shape. A solid Color, a Gradient (linear, two-circle
// radial or sweep) or an ImageBrush over shared RGBA8 pixels.
//
// Gradient and image geometry lives in brush space; a fill's brush transform
// maps brush space to the shape's user space (absent = the same space).
#pragma once

#include <cstdint>
#include <expected>
#include <iosfwd>
#include <string>
#include <variant>
#include <vector>

#include "plat/geom/point.hpp"
#include "plat/scene/blob.hpp"
#include "plat/scene/color.hpp"

namespace plat::scene {

// What a gradient or image shows beyond its own extent.
enum class Extend : std::uint8_t {
  Pad = 0,      // the edge colour continues
  Repeat = 1,   // tiles
  Reflect = 2,  // tiles, every other one mirrored
};

struct ColorStop {
  float offset = 0.0f;  // 0..1 along the gradient
  Color color;
  ColorSpace space = ColorSpace::Srgb;

  friend constexpr bool operator==(const ColorStop&, const ColorStop&) = default;
};

// Colour runs from `start` (offset 0) to `end` (offset 1).
struct LinearGradient {
  geom::Point start;
  geom::Point end;

  friend constexpr bool operator==(const LinearGradient&, const LinearGradient&) = default;
};

// Two-point conical gradient: offset 0 is the circle (start_center,
// start_radius), offset 1 the circle (end_center, end_radius), as SVG and
// canvas define it.
struct RadialGradient {
  geom::Point start_center;
  float start_radius = 0.0f;
  geom::Point end_center;
  float end_radius = 0.0f;

  friend constexpr bool operator==(const RadialGradient&, const RadialGradient&) = default;
};

// Colour by angle around `center`: offset 0 at `start_angle`, offset 1 at
// `end_angle` (radians, +x towards +y, that is clockwise on a y-down screen).
struct SweepGradient {
  geom::Point center;
  float start_angle = 0.0f;
  float end_angle = 6.2831855f;

  friend constexpr bool operator==(const SweepGradient&, const SweepGradient&) = default;
};

using GradientKind = std::variant<LinearGradient, RadialGradient, SweepGradient>;

// Stops are expected in ascending offset order; an out-of-order stop takes the
// previous stop's offset. No stop paints nothing; one stop paints its colour.
struct Gradient {
  GradientKind kind;
  Extend extend = Extend::Pad;
  std::vector<ColorStop> stops;

  friend bool operator==(const Gradient&, const Gradient&) = default;
};

enum class ImageFormat : std::uint8_t {
  Rgba8 = 0,  // four bytes per pixel, red first, rows top to bottom, no padding
};

enum class ImageAlphaType : std::uint8_t {
  Alpha = 0,               // straight (colour not multiplied by alpha)
  AlphaPremultiplied = 1,  // colour already multiplied by alpha
};

enum class ImageQuality : std::uint8_t {
  Low = 0,     // nearest pixel
  Medium = 1,  // bilinear
  High = 2,    // the best filter the rasteriser has
};

enum class ImageError : std::uint8_t {
  DataTooShort = 0,  // fewer bytes than width × height × 4
  TooLarge = 1,      // a side above kMaxImageSide
};
[[nodiscard]] std::string to_string(ImageError error);
inline std::ostream& operator<<(std::ostream& out, ImageError error) { return out << to_string(error); }

inline constexpr std::uint32_t kMaxImageSide = 32767;

// Pixels shared by every brush that shows them. Built only through create(),
// which checks the size, so a replay never reads past the data. The identity
// of an image is the identity of its Blob.
class ImageData {
 public:
  ImageData() = default;  // 0 × 0

  [[nodiscard]] static std::expected<ImageData, ImageError> create(Blob pixels, ImageFormat format,
                                                                   ImageAlphaType alpha_type, std::uint32_t width,
                                                                   std::uint32_t height);

  [[nodiscard]] const Blob& pixels() const { return pixels_; }
  [[nodiscard]] std::uint64_t id() const { return pixels_.id(); }
  [[nodiscard]] ImageFormat format() const { return format_; }
  [[nodiscard]] ImageAlphaType alpha_type() const { return alpha_type_; }
  [[nodiscard]] std::uint32_t width() const { return width_; }
  [[nodiscard]] std::uint32_t height() const { return height_; }

  friend bool operator==(const ImageData&, const ImageData&) = default;

 private:
  Blob pixels_;
  ImageFormat format_ = ImageFormat::Rgba8;
  ImageAlphaType alpha_type_ = ImageAlphaType::Alpha;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
};

// An image used as paint: pixel (i, j) covers the brush-space square
// (i, j)..(i + 1, j + 1); beyond the image each axis follows its extend mode.
struct ImageBrush {
  ImageData image;
  Extend x_extend = Extend::Pad;
  Extend y_extend = Extend::Pad;
  ImageQuality quality = ImageQuality::Medium;
  float alpha = 1.0f;  // multiplies the image's own alpha

  friend bool operator==(const ImageBrush&, const ImageBrush&) = default;
};

using Brush = std::variant<Color, Gradient, ImageBrush>;

}  // namespace plat::scene
