/*
 * Adds up row heights to get a panel's height, caps it to the window, then clamps the wished
 * corner so the panel fits. The submenu is placed from the main panel's clamped corner, not from
 * the raw anchor, so the two stay attached. The opening slide is added last, after clamping, and
 * shifts both panels equally.
 */
#include "nivora_widget_context_menu/placement.hpp"

#include <cmath>

#include "nivora_widget_panel/popup.hpp"

namespace nivora_widget_context_menu {

namespace {

// min(content, window − 8), NaN yielding the content, never negative.
float capped(float content, float window_h) noexcept {
  // A 132 px content in a 100 px window gives 92; in a 0 px window the −8 is raised to 0.
  const float h = std::fmax(std::fmin(content, window_h - 8), 0.0f);
  return std::isfinite(h) ? h : content;
}

float sum_heights(std::span<const ContextMenuItem> items) noexcept {
  float sum = 0;
  for (const ContextMenuItem& item : items) sum += row_height(item);
  return sum;
}

}  // namespace

float row_height(const ContextMenuItem& item) noexcept { return item.separator ? kSeparatorHeight : kRowHeight; }

float content_height(std::span<const ContextMenuItem> items, bool has_header) noexcept {
  return sum_heights(items) + kPanelChrome + (has_header ? kHeaderHeight : 0);
}

MenuPlacement place_menu(std::span<const ContextMenuItem> items, bool has_header, float x, float y, float window_w,
                         float window_h, float progress, std::optional<std::size_t> open_submenu) {
  MenuPlacement out;
  out.progress = nivora_widget_panel::clamp_progress(progress);
  const float slide = nivora_widget_panel::slide_offset(out.progress);

  const float height = capped(content_height(items, has_header), window_h);
  const float px = nivora_widget_panel::keep_inside_window(x, window_w - kPanelWidth - 4);
  const float py = nivora_widget_panel::keep_inside_window(y, window_h - height - 4);
  out.main = {px, py + slide, kPanelWidth, height};

  if (open_submenu && *open_submenu < items.size()) {
    const std::vector<ContextMenuItem>& sub = items[*open_submenu].submenu;
    // 7 is the box's 1 px plus the body's 6 px; 33 adds the 26 px header.
    float top = py + (has_header ? 33.0f : 7.0f) + sum_heights(items.first(*open_submenu));
    float left = px + kPanelWidth - 6;
    // With px 500 in an 800 px window, 746 + 252 + 4 exceeds 800, so left becomes 254.
    if (window_w < left + kPanelWidth + 4) left = px - kPanelWidth + 6;
    left = nivora_widget_panel::keep_inside_window(left, window_w - kPanelWidth - 4);
    const float sub_height = capped(sum_heights(sub) + 2 + 12, window_h);
    top = nivora_widget_panel::keep_inside_window(top, window_h - sub_height - 4);
    out.submenu = PanelRect{left, top + slide, kPanelWidth, sub_height};
  }
  return out;
}

}  // namespace nivora_widget_context_menu
