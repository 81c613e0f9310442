// Font data and positioned glyphs of glyph runs.
#pragma once

#include <cstdint>

#include "plat/scene/blob.hpp"

namespace plat::scene {

// A font file held in memory (its identity is the Blob's) and the index of the
// face inside it (0 for a single-face file, the member of a collection). Make
// one Blob per font file and reuse it for every run: its identity keys the
// rasteriser's face cache, so a fresh Blob per run would load the face again.
struct FontData {
  Blob data;
  std::uint32_t index = 0;

  friend bool operator==(const FontData&, const FontData&) = default;
};

// One glyph of a run: its id in the face and the position of its origin on the
// baseline, in the run's coordinate space (pixels at the run's font size).
struct Glyph {
  std::uint32_t id = 0;
  float x = 0.0f;
  float y = 0.0f;

  friend constexpr bool operator==(const Glyph&, const Glyph&) = default;
};

}  // namespace plat::scene
