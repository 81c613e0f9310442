/*
 * Converts transforms between double and float form, and clears an encoding in place so that it
 * can be recorded into again.
 */
#include "plat/scene/encoding.hpp"

namespace plat::scene {

Transform to_transform(const geom::Affine& a) {
  return Transform{{static_cast<float>(a.a), static_cast<float>(a.b), static_cast<float>(a.c),
                    static_cast<float>(a.d), static_cast<float>(a.e), static_cast<float>(a.f)}};
}

geom::Affine to_affine(const Transform& t) { return {t.m[0], t.m[1], t.m[2], t.m[3], t.m[4], t.m[5]}; }

void Encoding::reset() {
  path_tags.clear();
  path_data.clear();
  draw_tags.clear();
  draw_data.clear();
  transforms.clear();
  styles.clear();
  resources.patches.clear();
  resources.color_stops.clear();
  resources.glyphs.clear();
  resources.glyph_runs.clear();
  resources.normalized_coords.clear();
  n_paths = 0;
  n_path_segments = 0;
  n_clips = 0;
  n_open_clips = 0;
  // Both flags make the next command state its transform and style, since the cleared streams no
  // longer hold the earlier ones.
  flags = EncodingFlags::kForceNextTransform | EncodingFlags::kForceNextStyle;
}

}  // namespace plat::scene
