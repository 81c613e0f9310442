// Colours of the vector scene: four f32 components red, green, blue, alpha in
// 0..1, sRGB, not premultiplied. Values outside 0..1 are kept as given; the
// rasteriser clamps them.
#pragma once

#include <cstdint>

namespace plat::scene {

struct Color {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 1.0f;

  friend constexpr bool operator==(const Color&, const Color&) = default;

  [[nodiscard]] static constexpr Color from_rgba8(std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                                  std::uint8_t a = 255) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
  }
  [[nodiscard]] constexpr Color with_alpha(float alpha) const { return {r, g, b, alpha}; }
  [[nodiscard]] constexpr Color multiply_alpha(float factor) const { return {r, g, b, a * factor}; }

  static const Color kTransparent;
  static const Color kBlack;
  static const Color kWhite;
};

inline constexpr Color Color::kTransparent{0, 0, 0, 0};
inline constexpr Color Color::kBlack{0, 0, 0, 1};
inline constexpr Color Color::kWhite{1, 1, 1, 1};

// The space a colour's components are given in. Only sRGB exists; colour stops
// carry it so that the encoding says what it holds.
enum class ColorSpace : std::uint8_t {
  Srgb = 0,
};

}  // namespace plat::scene
