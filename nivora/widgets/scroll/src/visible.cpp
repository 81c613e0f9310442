#include "nivora_widget_scroll/visible.hpp"

#include <cmath>

namespace nivora_widget_scroll {

void AltoVisible::escribir(float value) const noexcept {
  // fmax: a NaN is stored as 0.
  cell_->store(std::fmax(value, 0.0f), std::memory_order_relaxed);
}

}  // namespace nivora_widget_scroll
