// What every pop-up panel of the widget set shares: a panel edge is kept at
// least 4 px inside the window, and while opening the panels sit up to 8 px
// lower and the pop-up is drawn with the opening progress as its opacity.
#pragma once

namespace nivora_widget_panel {

inline constexpr float kPopupMargin = 4;

// max(min(wished, limit), 4), where `limit` is the largest coordinate that
// keeps the panel 4 px inside the window (a limit below 4 counts as 4). NaN
// operands yield the other one, and a result that is still not finite (an
// infinite window and anchor) is 4, so the panel always gets a finite place.
[[nodiscard]] float keep_inside_window(float wished, float limit) noexcept;

// The opening progress clamped to 0..1; NaN counts as fully open, so a broken
// animation never hides a pop-up.
[[nodiscard]] float clamp_progress(float progress) noexcept;

// How much lower the panels sit at clamped progress p: (1 − p) × 8.
[[nodiscard]] inline float slide_offset(float p) noexcept { return (1 - p) * 8; }

}  // namespace nivora_widget_panel
