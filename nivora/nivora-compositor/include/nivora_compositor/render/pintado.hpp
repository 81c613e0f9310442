// Node transforms and masks: what a node does to itself and its subtree
// beyond its own drawing.
//
// resolve_node_transform turns a node's transform attributes into the affine
// applied about the node's pivot. paint_mask_close applies a node's mask
// images to the subtree already drawn into the node's content layer and
// closes the mask layer (the caller closes the content layer right after).
//
// Bad numbers never reach the scene: mask tiles whose size or position is
// not finite are not drawn (the mask then covers nothing there), and at most
// 4,096 tile positions per axis are produced whatever the sizes.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "nivora_compositor/view/types.hpp"
#include "nivora_layout/computed_layout.hpp"
#include "plat/geom/affine.hpp"
#include "plat/geom/rect.hpp"
#include "plat/scene/recording.hpp"

namespace nivora_compositor::render::pintado {

// The transform a node applies to itself and its subtree: `transform` (or
// identity) with the fractional translation (w·fx, h·fy) added to its
// translation, applied about the pivot (x, y) + offset + (w, h) ⊙ fraction
// (the centre when `origin` is absent). Absent when the node has neither a
// transform nor a fractional translation; an origin alone moves nothing.
[[nodiscard]] std::optional<plat::geom::Affine> resolve_node_transform(
    const std::optional<plat::geom::Affine>& transform, const std::optional<std::pair<double, double>>& fraction,
    const std::optional<view::TransformOrigin>& origin, const nivora_layout::Rect& rect);

// Most tile positions drawn along one axis.
inline constexpr std::size_t kMaxTilesPerAxis = 4096;

// Tile size (width, height) of a mask image of iw × ih pixels (each at least
// 1) in a positioning box of bw × bh.
[[nodiscard]] std::pair<double, double> mask_tile_size(const view::MaskSize& size, double iw, double ih, double bw,
                                                       double bh);

// Offset of the first tile along one axis: 0, pixels, or a percentage of
// (box − tile).
[[nodiscard]] double mask_offset(const view::MaskLength& length, double box, double tile);

// Tile positions along one axis, relative to the box start. Without repeat,
// the single position `start`. With repeat, the tiling is moved by whole
// tiles to its last position at or before 0, then positions follow one tile
// apart while below `extent`, at most kMaxTilesPerAxis. Empty when a value is
// not finite.
[[nodiscard]] std::vector<double> tile_positions(double start, double tile, double extent, bool repeat);

// Draws one mask image as tiles into the open mask layer: stretched over
// `box` without placement, else sized, positioned and repeated by it.
void draw_mask_layer(plat::scene::Scene& scene, const view::ImageBrush& brush, const plat::geom::Rect& box,
                     const plat::geom::Affine& transform, const std::optional<view::MaskPlacement>& placement);

// Opens the mask layer over `rect` (alpha mode: destination-in; luminance
// mode: the renderer's luminance mask), draws the mask and the extra masks
// with their compose operators, and closes the mask layer.
void paint_mask_close(plat::scene::Scene& scene, const view::ImageBrush& mask, std::span<const view::ExtraMask> extras,
                      const plat::geom::Rect& rect, const plat::geom::Affine& transform,
                      const std::optional<view::MaskPlacement>& placement);

}  // namespace nivora_compositor::render::pintado
