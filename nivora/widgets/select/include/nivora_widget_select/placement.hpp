// Where the open list of a select field goes: its height from the rows it
// shows, and its corner kept at least 4 px inside the window (the height is
// not capped by the window).
//
// Every result is finite whatever the anchor, window size and width (NaN and
// infinities included): a coordinate the clamping cannot make finite is 4, a
// width that is not a finite non-negative number is 0.
#pragma once

#include <cstddef>
#include <span>

#include "nivora_layout/computed_layout.hpp"
#include "nivora_widget_select/item.hpp"

namespace nivora_widget_select {

inline constexpr float kOptionHeight = 34;
inline constexpr float kOptionHeightTwoLines = 46;
inline constexpr float kStatusHeight = 40;
inline constexpr float kSearchHeight = 34;
inline constexpr float kTriggerHeight = 33;

struct ListPlacement {
  float progress = 1;       // clamped to 0..1; NaN counts as fully open
  nivora_layout::Rect panel;  // the panel box, slide offset included
};

// 38 for the search line when searchable, plus 34 or 46 per listed option
// (entries of `order` out of range list nothing), or 40 for the single
// loading, error or empty row.
[[nodiscard]] float list_content_height(const SelectStatus& status, std::span<const std::size_t> order,
                                        bool searchable) noexcept;

[[nodiscard]] ListPlacement place_list(float content_height, float x, float y, float width, float window_w,
                                       float window_h, float progress) noexcept;

}  // namespace nivora_widget_select
