#include "nivora_widget_text_input/metricas.hpp"

#include <cmath>
#include <cstdint>

#include "plat/base/numeric.hpp"

namespace nivora_widget_text_input {
namespace {

// Half away from zero; saturating, NaN giving 0.
float rounded(float value) {
  return static_cast<float>(plat::base::saturate_cast<std::int64_t>(std::round(value)));
}

}  // namespace

Metricas Metricas::mono(float size) {
  Metricas m;
  m.family = "Liberation Mono";
  m.size = size;
  m.line_height = rounded(1.4F * size);
  return m;
}

Metricas Metricas::con_zoom(float zoom) const {
  // fmax first: a NaN zoom takes the lower bound.
  const float z = std::fmin(std::fmax(zoom, 0.5F), 3.0F);
  Metricas m = *this;
  m.size = size * z;
  m.line_height = rounded(line_height * z);
  return m;
}

}  // namespace nivora_widget_text_input
