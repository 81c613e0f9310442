// Over layers: content that sits above everything else in a window. Subtrees
// whose root has `over_layer` set are left out of the main scene by the range
// painter; this module paints them into a separate scene, gives the region
// they occupy, and holds the loops over the nodes' over painters and direct
// GPU painters.
//
// Rectangles are the layout's absolute window pixels. Nodes without a layout
// rectangle are ignored everywhere. An over-layer root nested inside another
// over-layer subtree widens the bounds but is painted by no call (the walk
// resumes after the outer subtree). Everything runs on the UI thread; the
// debug switch is read once per process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "nivora_compositor/render/montaje.hpp"
#include "nivora_layout/computed_layout.hpp"
#include "nivora_text/typesetter.hpp"
#include "plat/scene/recording.hpp"
#include "nivora_compositor/view/handlers.hpp"

namespace nivora_compositor::render::capas {

// A region (x0, y0, x1, y1).
struct Bounds {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  friend bool operator==(const Bounds&, const Bounds&) = default;
};

// Room left around over-layer content, in pixels on every side.
inline constexpr float kOverMargin = 8.0f;

// Bounds of all over-layer content (every node of every over-layer subtree,
// and every node with an over painter), shadows included (3 · blur + spread
// around the offset box), grown by kOverMargin. Absent when there is none.
[[nodiscard]] std::optional<Bounds> over_bbox(const montaje::Mounted& mounted, const nivora_layout::ComputedLayout& layout);

// Paints every outermost over-layer subtree into `scene`, translated by
// (−ox, −oy) so that the region's origin lands at (0, 0). True when at least
// one was painted. With NIVORA_DEBUG_OVER on, writes "[over] " lines to
// standard error.
bool paint_over_layers_at(plat::scene::Scene& scene, const montaje::Mounted& mounted,
                          const nivora_layout::ComputedLayout& layout, nivora_text::Typesetter& typesetter,
                          std::optional<std::size_t> hover, std::optional<std::size_t> drop_hover, float ox, float oy);

// Calls every over painter, in tree order, with its rectangle moved by
// (−ox, −oy). True when one was called.
bool paint_over_at(plat::scene::Scene& scene, const montaje::Mounted& mounted, const nivora_layout::ComputedLayout& layout,
                   nivora_text::Typesetter& typesetter, float ox, float oy);

// Calls every direct GPU painter, in tree order, with its rectangle and the
// target size. True when one was called.
bool paint_gpu(const montaje::Mounted& mounted, const nivora_layout::ComputedLayout& layout, plat::gpu::Device& device,
               plat::gpu::Queue& queue, plat::gpu::CommandEncoder& encoder, const plat::gpu::TextureView& target,
               std::uint32_t width, std::uint32_t height);

[[nodiscard]] bool has_gpu_painter(const montaje::Mounted& mounted) noexcept;
// Some node has an over painter or is an over-layer root.
[[nodiscard]] bool has_over_painter(const montaje::Mounted& mounted) noexcept;

// NIVORA_DEBUG_OVER: on when set to any valid UTF-8 value ("" and "0"
// included), off when unset or not valid UTF-8. Read once.
[[nodiscard]] bool debug_over_enabled();
// The rule behind debug_over_enabled, for a given value of the variable.
[[nodiscard]] bool debug_over_value(const char* value) noexcept;

// The debug form of an optional rectangle:
// "Some(Rect { x: 1.5, y: 0.0, w: 2.0, h: 3.0 })" or "None".
[[nodiscard]] std::string debug_rect(const std::optional<nivora_layout::Rect>& rect);

}  // namespace nivora_compositor::render::capas
