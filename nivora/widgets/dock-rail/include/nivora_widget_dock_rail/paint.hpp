// The dock rail's painters and its reordering rule.
//
// Painters draw nothing for an empty or non-finite rectangle; the glint draws
// nothing for a time that is not finite and the level bar clamps its level to
// 0..1 (NaN counts as 0), so no bad number reaches the scene.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "plat/scene/color.hpp"

namespace plat::scene {
class Scene;
}

namespace nivora_widget_dock_rail {

// Corner radii top-left, top-right, bottom-right, bottom-left.
using Radii = std::array<double, 4>;

// The glint sweep of the active tile: a white band crossing the tile
// diagonally in 0.9 s every 6 s (phase = (t mod 6) / 0.9), peaking at alpha
// 70/255 halfway, clipped to the tile's rounded rectangle.
void paint_brillo(plat::scene::Scene& scene, float x, float y, float w, float h, double time, const Radii& radii);

// A small filled triangle centred in the rectangle, pointing down or right.
void paint_chevron(plat::scene::Scene& scene, float x, float y, float w, float h, bool down, plat::scene::Color colour);

// The level bar of an edge bar: the whole rectangle as a pill at alpha × 0.16
// of `colour`, and its bottom part of height min(h, max(level × h, 2)) in
// `colour`.
void paint_level(plat::scene::Scene& scene, float x, float y, float w, float h, float level, plat::scene::Color colour);

// The order after dropping `moved` on `target`: the first `moved` is taken out
// and put at the first position of `target` in the order before the removal.
// Unchanged when they are equal or either is missing.
[[nodiscard]] std::vector<std::uint64_t> mover_grupo(std::span<const std::uint64_t> order, std::uint64_t moved,
                                                     std::uint64_t target);

}  // namespace nivora_widget_dock_rail
