// Shared cells through which a scroll view publishes the size it was laid out
// at, for the code that computes offsets on the next update.
//
// A handle is cheap to copy; copies share one value. Stored values are never
// negative: a negative size is stored as 0, and so is NaN. The cells may be
// read and written from any thread.
#pragma once

#include <atomic>
#include <memory>
#include <utility>

namespace nivora_widget_scroll {

// One visible length in px, starting at 0.
class AltoVisible {
 public:
  AltoVisible() : cell_(std::make_shared<std::atomic<float>>(0.0f)) {}

  [[nodiscard]] float px() const noexcept { return cell_->load(std::memory_order_relaxed); }
  void escribir(float value) const noexcept;

 private:
  std::shared_ptr<std::atomic<float>> cell_;
};

// Visible width and height in px, both starting at 0.
class TamanoVisible {
 public:
  [[nodiscard]] std::pair<float, float> px() const noexcept { return {ancho_.px(), alto_.px()}; }
  void escribir(float width, float height) const noexcept {
    ancho_.escribir(width);
    alto_.escribir(height);
  }

 private:
  AltoVisible ancho_;
  AltoVisible alto_;
};

}  // namespace nivora_widget_scroll
