// Text metrics of the text input and the multi-line area, in logical px.
#pragma once

#include <optional>
#include <string>

namespace nivora_widget_text_input {

struct Metricas {
  std::optional<std::string> family;  // none: the typesetter's default sans-serif face
  float size = 13.0F;
  float line_height = 19.0F;
  float pad_left = 8.0F;
  float pad_right = 6.0F;
  float pad_top = 5.0F;

  // Liberation Mono at `size`, line height 1.4 × size rounded half away from
  // zero (NaN gives 0).
  [[nodiscard]] static Metricas mono(float size);
  // Scaled by `zoom` clamped to 0.5..3 (a NaN zoom counts as 0.5); the line
  // height rounded like `mono`.
  [[nodiscard]] Metricas con_zoom(float zoom) const;

  // Equal when no field differs: floats by value (a NaN differs from
  // everything), families as strings.
  friend bool operator==(const Metricas&, const Metricas&) = default;
};

}  // namespace nivora_widget_text_input
