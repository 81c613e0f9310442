// CPU rasteriser: replays a plat::scene::Scene into an RGBA8 pixel buffer.
//
// The target is filled with the base colour, then every command of the scene is
// drawn in order. Pixels are written as RGBA8 with premultiplied alpha (colour
// bytes never exceed the alpha byte), rows top to bottom, which is what a GPU
// upload of the frame expects.
//
// A command that cannot be drawn (a non-finite or non-invertible transform,
// NaN or infinite geometry, a gradient without stops, a negative radius) draws
// nothing and leaves the rest of the scene intact; a layer that cannot be drawn
// hides its content. Replaying never changes the scene.
//
// A Rasterizer keeps caches between frames: converted images by their identity
// (tell it with mark_image_dirty when an image's pixels are rewritten under the
// same identity), dropped when a frame does not use them; blurred-rectangle
// masks by size, radius and blur, and font faces by font identity, face index
// and variation coordinates, whose unused entries are dropped once the cache
// grows past a small bound; and, once some rows drawn apart have cut what
// must be drawn whole, a surface of the frame's size for each thread that
// draws rows.
// One Rasterizer per thread; the scene's images and fonts may be shared.
#pragma once

#include <cstdint>
#include <expected>
#include <iosfwd>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "plat/scene/recording.hpp"

namespace plat::raster {

// A caller's RGBA8 buffer: `height` rows of `width` pixels, `stride` bytes
// apart (at least width × 4).
struct TargetView {
  std::span<std::uint8_t> pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t stride = 0;
};

// An owned, tightly packed RGBA8 image (premultiplied alpha).
struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;  // width × height × 4

  [[nodiscard]] TargetView view() { return {pixels, width, height, width * 4}; }
};

enum class RasterErrorKind : std::uint8_t {
  InvalidTarget = 0,   // buffer shorter than its rows, or stride below width × 4
  TargetTooLarge = 1,  // a side above kMaxTargetSide
  Encoding = 2,        // the scene's encoding could not be read (assembled by hand)
  Backend = 3,         // Cairo reported an error (out of memory)
};

struct RasterError {
  RasterErrorKind kind = RasterErrorKind::Backend;
  std::string text;  // what failed, in English

  [[nodiscard]] const std::string& message() const { return text; }
};
[[nodiscard]] inline std::string to_string(const RasterError& error) { return error.text; }
inline std::ostream& operator<<(std::ostream& out, const RasterError& error) { return out << to_string(error); }

inline constexpr std::uint32_t kMaxTargetSide = 32767;

// A box of target pixels: x, y, width, height.
struct PixelBox {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  [[nodiscard]] bool empty() const { return width == 0 || height == 0; }
  friend constexpr bool operator==(const PixelBox&, const PixelBox&) = default;
};

class Rasterizer {
 public:
  // A tall whole frame of render_changed may be drawn in bands of rows on
  // as many threads at once, one for each core the process may run on (up
  // to 4), by helpers started once and parked between frames; bands are used
  // while they pay: once a whole frame on one thread took long enough, and
  // until a banded one takes as long.
  Rasterizer();
  // Every tall whole frame in `bands` bands, paying or not (1 to 4; 1 draws
  // on the calling thread), for tests and measurements.
  explicit Rasterizer(std::uint32_t bands);
  ~Rasterizer();
  Rasterizer(const Rasterizer&) = delete;
  Rasterizer& operator=(const Rasterizer&) = delete;
  Rasterizer(Rasterizer&&) noexcept;
  Rasterizer& operator=(Rasterizer&&) noexcept;

  // Fills `target` with `base` (a straight colour) and draws `scene` over it.
  // A 0 × 0 target draws nothing and succeeds.
  [[nodiscard]] std::expected<void, RasterError> render(const scene::Scene& scene, TargetView target,
                                                        const scene::Color& base);
  // The same into a new image of `width` × `height`.
  [[nodiscard]] std::expected<RgbaImage, RasterError> render_image(const scene::Scene& scene, std::uint32_t width,
                                                                   std::uint32_t height, const scene::Color& base);

  // Draws `scene` as render() would, into a `target` that holds what the
  // last render_changed left in it, redrawing and converting only the pixels
  // the scene changed since that call: commands whose hash or position
  // differ from the last frame's give the box to redraw (grown by two pixels
  // for antialiasing and filtering); the rows of that box are redrawn in
  // place from `base` with only the commands that reach them, and the box is
  // converted into `target`. The first call, a new size or base colour, a
  // failed call, forget_changes() or a change over most of the frame redraw
  // everything (a tall frame perhaps in bands of rows on several threads).
  // Answers the box redrawn (empty when nothing changed).
  //
  // The result is byte for byte that of render(), whatever the scene. Cairo
  // draws a few things otherwise when the edge of the rows drawn cuts them:
  // strokes, images and gradients sampled through a transform, shadows drawn
  // through a scaled mask, anything clipped by a clip that is more than a box
  // of whole pixels, and layers with a surface of their own that hold any of
  // these. A band, or redrawn rows, that such a thing crosses draws it whole,
  // as the whole frame does, on a surface of its own over its rows' pixels,
  // and keeps its rows.
  [[nodiscard]] std::expected<PixelBox, RasterError> render_changed(const scene::Scene& scene, TargetView target,
                                                                    const scene::Color& base);
  // The next render_changed redraws everything (its target was written by
  // someone else).
  void forget_changes();

  // The pixels of the image with this identity changed: convert them again at
  // the next use.
  void mark_image_dirty(std::uint64_t image_id);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace plat::raster
