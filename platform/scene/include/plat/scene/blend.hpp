// Blend modes of layers: a mix (how colours combine, the separable and
// non-separable blend modes) and a compose (the Porter-Duff operator that says
// which parts of source and backdrop remain). Each is one byte in the encoding;
// the numbers are fixed.
#pragma once

#include <cstdint>

namespace plat::scene {

enum class Mix : std::uint8_t {
  Normal = 0,
  Multiply = 1,
  Screen = 2,
  Overlay = 3,
  Darken = 4,
  Lighten = 5,
  ColorDodge = 6,
  ColorBurn = 7,
  HardLight = 8,
  SoftLight = 9,
  Difference = 10,
  Exclusion = 11,
  Hue = 12,
  Saturation = 13,
  Color = 14,
  Luminosity = 15,
};

enum class Compose : std::uint8_t {
  Clear = 0,
  Copy = 1,        // source only
  Dest = 2,        // backdrop only
  SrcOver = 3,     // the default
  DestOver = 4,
  SrcIn = 5,
  DestIn = 6,      // the backdrop where the source covers: alpha masks
  SrcOut = 7,
  DestOut = 8,
  SrcAtop = 9,
  DestAtop = 10,
  Xor = 11,
  Plus = 12,
  PlusLighter = 13,
};

struct BlendMode {
  Mix mix = Mix::Normal;
  Compose compose = Compose::SrcOver;

  friend constexpr bool operator==(const BlendMode&, const BlendMode&) = default;
};

inline constexpr std::uint32_t kMixCount = 16;
inline constexpr std::uint32_t kComposeCount = 14;

}  // namespace plat::scene
