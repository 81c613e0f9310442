// Where a context menu's panels go: row heights, the main panel kept at least
// 4 px inside the window, and the submenu panel beside its parent row (to the
// right, or to the left when the right has no room).
//
// Every result is finite whatever the anchor and window size (NaN and
// infinities included): a coordinate the clamping rules cannot make finite
// falls back to 4, and a height is never negative.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "nivora_layout/computed_layout.hpp"
#include "nivora_widget_context_menu/item.hpp"

namespace nivora_widget_context_menu {

inline constexpr float kPanelWidth = 252;
inline constexpr float kRowHeight = 32;
inline constexpr float kSeparatorHeight = 11;
inline constexpr float kHeaderHeight = 26;
// 1 px of the outer box and 6 px of the body, top and bottom.
inline constexpr float kPanelChrome = 14;

// A panel's absolute rectangle in window pixels.
using PanelRect = nivora_layout::Rect;

struct MenuPlacement {
  float progress = 1;                 // clamped to 0..1; NaN counts as fully open
  PanelRect main;                     // slide offset included
  std::optional<PanelRect> submenu;   // when a submenu is shown
};

// 11 for a separator, else 32.
[[nodiscard]] float row_height(const ContextMenuItem& item) noexcept;
// Sum of the row heights plus the panel's 14 px, plus 26 with a header.
[[nodiscard]] float content_height(std::span<const ContextMenuItem> items, bool has_header) noexcept;

// `open_submenu` is the parent row of a submenu that is to be shown (the
// caller has checked that it is in range and has rows).
[[nodiscard]] MenuPlacement place_menu(std::span<const ContextMenuItem> items, bool has_header, float x, float y,
                                       float window_w, float window_h, float progress,
                                       std::optional<std::size_t> open_submenu);

}  // namespace nivora_widget_context_menu
