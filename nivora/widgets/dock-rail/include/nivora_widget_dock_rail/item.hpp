// One tile of a dock rail, and the rail's colours and effects.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "plat/scene/color.hpp"

namespace nivora_widget_dock_rail {

using Color = plat::scene::Color;

// `indicator` value that shows a level bar in the edge bar.
inline constexpr std::uint32_t kIndicatorLevel = 1;

struct DockRailItem {
  std::optional<std::uint64_t> group;  // drag payload when present (tiles of a group move together)
  std::optional<std::string> label;    // accessible label
  std::uint32_t indicator = 0;         // 1: a level bar in the edge bar; anything else: none
  float level = 0;                     // of the bar, 0..1
  Color indicator_color{};             // of the bar
  std::uint64_t id = 0;                // the caller's key, passed to every callback; payload without a group
  bool active = false;                 // the current tile
  bool attention = false;              // the edge bar shows dimmed
};

struct DockRailPalette {
  bool glint = false;                  // sweep a glint over the active tile
  double time = 0;                     // seconds, the glint's clock
  Color rail_bg{};                     // the rail (transparent in glass mode)
  Color active_bg{};                   // the active tile
  Color hover{};                       // tiles under the pointer; drop-hover fill
  Color edge{};                        // edge bar of the active tile (attention: alpha × 0.42)
  std::optional<Color> inactive_bg;    // inactive tiles
  float blur = 0;                      // above 0: glass mode, blurring what lies behind the active tile
};

enum class DockRailSide : std::uint8_t {
  Left = 0,   // edge bar on the left
  Right = 1,  // edge bar on the right
};

}  // namespace nivora_widget_dock_rail
