#include "nivora_widget_select/placement.hpp"

#include <cmath>

#include "nivora_widget_panel/popup.hpp"

namespace nivora_widget_select {

float list_content_height(const SelectStatus& status, std::span<const std::size_t> order, bool searchable) noexcept {
  float m = searchable ? kSearchHeight + 4 : 0;
  const auto* ready = std::get_if<SelectStatus::Ready>(&status.value);
  if (!ready || order.empty()) return m + kStatusHeight;
  for (std::size_t index : order)
    if (index < ready->items.size())
      m += ready->items[index].secondary ? kOptionHeightTwoLines : kOptionHeight;
  return m;
}

ListPlacement place_list(float content_height, float x, float y, float width, float window_w, float window_h,
                         float progress) noexcept {
  ListPlacement out;
  out.progress = nivora_widget_panel::clamp_progress(progress);
  nivora_layout::Rect& panel = out.panel;
  panel.w = std::isfinite(width) && width > 0 ? width : 0.0f;
  panel.h = content_height + 14;
  panel.x = nivora_widget_panel::keep_inside_window(x, window_w - panel.w - 4);
  panel.y = nivora_widget_panel::keep_inside_window(y, window_h - panel.h - 4) +
            nivora_widget_panel::slide_offset(out.progress);
  return out;
}

}  // namespace nivora_widget_select
