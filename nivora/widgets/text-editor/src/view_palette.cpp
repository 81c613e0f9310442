/*
 * Scales a colour's opacity, passing the four components through 8 bits so the result holds
 * multiples of 1/255.
 */
#include <cmath>
#include <cstdint>

#include "nivora_widget_text_editor/view/palette.hpp"
#include "plat/base/numeric.hpp"

namespace nivora_widget_text_editor::view {
namespace {

// Rounded to 8 bits; a NaN component counts as 0.
std::uint8_t ocho_bits(float component) {
  return plat::base::saturate_cast<std::uint8_t>(std::fmin(std::fmax(component * 255.0F + 0.5F, 0.0F), 255.0F));
}

float de_ocho_bits(std::uint8_t value) { return static_cast<float>(value) / 255.0F; }

}  // namespace

Color with_alpha(Color colour, float factor) {
  // A NaN factor becomes 0, because fmax returns its other argument.
  const float k = std::fmin(std::fmax(factor, 0.0F), 1.0F);
  // No half is added here, unlike in ocho_bits: opaque alpha at factor 0.5 gives 127.5 and ends as
  // 127.
  const std::uint8_t alpha = plat::base::saturate_cast<std::uint8_t>(k * static_cast<float>(ocho_bits(colour.a)));
  return Color{de_ocho_bits(ocho_bits(colour.r)), de_ocho_bits(ocho_bits(colour.g)), de_ocho_bits(ocho_bits(colour.b)),
               de_ocho_bits(alpha)};
}

}  // namespace nivora_widget_text_editor::view
