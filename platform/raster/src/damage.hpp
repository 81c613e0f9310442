// Damage between two frames: which device pixels can differ when a scene
// is drawn over the pixels of the scene before it.
//
// Each command gets a stamp: a hash of everything it draws with, its layer
// ancestry included (a command moved into another layer is a different
// command), and the device box of the pixels it may touch. Two command lists
// are aligned by their common start and end; in the part between, equal
// lengths compare position by position, otherwise every command there counts
// as changed. A pixel outside the boxes of the changed commands meets the same
// commands in both frames, so it comes out the same.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "plat/geom/rect.hpp"
#include "plat/scene/replay.hpp"

namespace plat::raster::detail {

struct Stamp {
  std::uint64_t hash = 0;
  geom::Rect bounds;  // device pixels the command may touch (not rounded)
  std::uint32_t end = 0;  // a layer's begin: the index past its end (others: own index + 1)
};

// Antialiasing and image filtering reach this far past a command's box.
inline constexpr double kBleed = 2.0;

// The device pixels a command may touch (not rounded): a draw's path or glyph
// run grown by its stroke, a layer's clip, the pixels of a shadow's mask.
[[nodiscard]] geom::Rect command_box(const scene::Command& command, const scene::Resources& resources);

// Whether a command paints with an image whose pixels were rewritten since
// the last frame (such a command counts as changed).
using DirtyImage = bool (*)(const void* context, std::uint64_t image_id);

[[nodiscard]] std::vector<Stamp> stamp_commands(const std::vector<scene::Command>& commands,
                                                const scene::Resources& resources, DirtyImage dirty,
                                                const void* context);

// The union of the boxes of the commands that differ between two frames;
// nothing when none does.
[[nodiscard]] std::optional<geom::Rect> changed_area(std::span<const Stamp> before, std::span<const Stamp> after);

// Integer pixel box [x0, x1) × [y0, y1).
struct PixelArea {
  std::uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  [[nodiscard]] bool empty() const { return x1 <= x0 || y1 <= y0; }
  [[nodiscard]] std::uint64_t pixels() const { return empty() ? 0 : std::uint64_t{x1 - x0} * (y1 - y0); }
};

// `area` rounded outward, grown by `margin` pixels (antialiasing and image
// filtering reach past a shape's exact edge) and cut to width × height.
[[nodiscard]] PixelArea round_out(const geom::Rect& area, double margin, std::uint32_t width, std::uint32_t height);

// The indices, in order, of the commands that can touch `area`: draws whose
// box misses it and whole layers whose clip misses it are left out.
[[nodiscard]] std::vector<std::uint32_t> commands_touching(const std::vector<scene::Command>& commands,
                                                           std::span<const Stamp> stamps, const PixelArea& area);

}  // namespace plat::raster::detail
