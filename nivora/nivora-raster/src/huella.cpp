/*
 * Feeds an encoding's streams, value by value in a fixed order, into 64-bit hashers. One function
 * folds everything into a single value to detect a change, and another gives each of several
 * streams its own hasher to show where the change lies. Both share the same helpers for transforms
 * and resources. Variable-length lists that share a hasher are preceded by their length, so
 * elements cannot slide from one list into the next unnoticed.
 */
#include "nivora_raster/huella.hpp"

#include <bit>
#include <cstring>
#include <variant>

namespace nivora_raster::huella {
namespace {

// Writes no length itself. A caller that puts several lists into one hasher must write each size
// first.
template <typename T>
void write_all(Hasher& hasher, const std::vector<T>& values) noexcept {
  for (const auto value : values) hasher.u64(value);
}

void write_offsets(Hasher& h, const plat::scene::StreamOffsets& o) noexcept {
  h.u64(o.path_tags);
  h.u64(o.path_data);
  h.u64(o.draw_tags);
  h.u64(o.draw_data);
  h.u64(o.transforms);
  h.u64(o.styles);
}

// The leading 0 or 1 tells a fill from a stroke, so a fill rule's number is never read as the
// start of a stroke.
void write_style(Hasher& h, const plat::scene::PaintStyle& style) noexcept {
  if (const auto* rule = std::get_if<plat::scene::FillRule>(&style)) {
    h.u64(0);
    h.u64(static_cast<std::uint64_t>(*rule));
    return;
  }
  const auto& stroke = std::get<plat::scene::Stroke>(style);
  h.u64(1);
  h.f64(stroke.width);
  h.u64(static_cast<std::uint64_t>(stroke.join));
  h.u64(static_cast<std::uint64_t>(stroke.start_cap));
  h.u64(static_cast<std::uint64_t>(stroke.end_cap));
  h.f64(stroke.miter_limit);
  // The count separates the dashes from the dash offset that follows, which is written as the same
  // kind of value.
  h.u64(stroke.dash_pattern.size());
  for (double dash : stroke.dash_pattern) h.f64(dash);
  h.f64(stroke.dash_offset);
}

}  // namespace


void hash_transform(const plat::scene::Transform& transform, Hasher& hasher) noexcept {
  for (float value : transform.m) hasher.f32(value);
}

void hash_resources(const plat::scene::Resources& resources, Hasher& h) noexcept {
  h.u64(resources.patches.size());
  for (const auto& patch : resources.patches) {
    // The variant's index goes first because the alternatives write different numbers of fields.
    h.u64(patch.index());
    if (const auto* ramp = std::get_if<plat::scene::RampPatch>(&patch)) {
      h.u64(ramp->draw_data_offset);
      h.u64(ramp->stops_begin);
      h.u64(ramp->stops_end);
      h.u64(static_cast<std::uint64_t>(ramp->extend));
    } else if (const auto* run = std::get_if<plat::scene::GlyphRunPatch>(&patch)) {
      // Only the position of the run is written here. Its font, glyph ranges and style are hashed
      // with the glyph_runs list below.
      h.u64(run->index);
    } else {
      const auto& image = std::get<plat::scene::ImagePatch>(patch);
      h.u64(image.draw_data_offset);
      // The id stands for the pixels, so this costs the same for an image of any size.
      h.u64(image.image.id());
      h.u64(static_cast<std::uint64_t>(image.image.format()));
      h.u64(static_cast<std::uint64_t>(image.image.alpha_type()));
      h.u64(image.image.width());
      h.u64(image.image.height());
    }
  }
  h.u64(resources.color_stops.size());
  for (const auto& stop : resources.color_stops) {
    h.f32(stop.offset);
    h.f32(stop.color.r);
    h.f32(stop.color.g);
    h.f32(stop.color.b);
    h.f32(stop.color.a);
    h.u64(static_cast<std::uint64_t>(stop.space));
  }
  h.u64(resources.glyphs.size());
  for (const auto& glyph : resources.glyphs) {
    h.u64(glyph.id);
    h.f32(glyph.x);
    h.f32(glyph.y);
  }
  h.u64(resources.glyph_runs.size());
  for (const auto& run : resources.glyph_runs) {
    h.u64(run.font.data.id());
    h.u64(run.font.index);
    h.u64(run.glyphs_begin);
    h.u64(run.glyphs_end);
    h.u64(run.coords_begin);
    h.u64(run.coords_end);
    write_offsets(h, run.offsets);
    hash_transform(run.transform, h);
    // The presence flag keeps a missing glyph transform distinct from one that is present,
    // whatever its values.
    h.u64(run.glyph_transform.has_value() ? 1 : 0);
    if (run.glyph_transform) hash_transform(*run.glyph_transform, h);
    h.f32(run.font_size);
    h.u64(run.hint ? 1 : 0);
    write_style(h, run.style);
  }
  h.u64(resources.normalized_coords.size());
  // Going through 16 bits first makes a coordinate of -1 enter as 65535 rather than as a
  // sign-extended 64-bit value.
  for (const auto coord : resources.normalized_coords) h.u64(static_cast<std::uint16_t>(coord));
}

std::optional<std::uint64_t> huella_escena(const plat::scene::Encoding& e) noexcept {
  Hasher h;
  // Sizes mark the borders between streams. Tags {1, 2} with data {3} enter as 2, 1, 2, 1, 3,
  // while tags {1} with data {2, 3} enter as 1, 1, 2, 2, 3; without the sizes both would be 1, 2,
  // 3.
  h.u64(e.path_tags.size());
  write_all(h, e.path_tags);
  h.u64(e.path_data.size());
  write_all(h, e.path_data);
  h.u64(e.draw_tags.size());
  write_all(h, e.draw_tags);
  h.u64(e.draw_data.size());
  write_all(h, e.draw_data);
  h.u64(e.transforms.size());
  for (const auto& transform : e.transforms) hash_transform(transform, h);
  h.u64(e.styles.size());
  for (const auto& style : e.styles) {
    h.u64(style.first);
    h.u64(style.second);
  }
  hash_resources(e.resources, h);
  h.u64(e.n_paths);
  h.u64(e.n_path_segments);
  h.u64(e.n_clips);
  h.u64(e.n_open_clips);
  h.u64(e.flags);
  return h.finish();
}

// Each stream has a hasher to itself, so no sizes are needed at this level. Styles, counters and
// flags have no entry: a change in those alone alters huella_escena and leaves all of these values
// equal.
std::array<std::pair<std::string_view, std::uint64_t>, 6> huella_por_tramo(const plat::scene::Encoding& e) noexcept {
  Hasher tags, data, draw_tags, draw_data, transforms, resources;
  write_all(tags, e.path_tags);
  write_all(data, e.path_data);
  write_all(draw_tags, e.draw_tags);
  write_all(draw_data, e.draw_data);
  for (const auto& transform : e.transforms) hash_transform(transform, transforms);
  hash_resources(e.resources, resources);
  return {{{"path_tags", tags.finish()},
           {"path_data", data.finish()},
           {"draw_tags", draw_tags.finish()},
           {"draw_data", draw_data.finish()},
           {"transforms", transforms.finish()},
           {"resources", resources.finish()}}};
}

std::vector<float> coords_de_paths(const plat::scene::Encoding& encoding) {
  std::vector<float> coords(encoding.path_data.size());
  // The words hold the bit patterns of floats, so they are reinterpreted, not converted. The word
  // 0x3F800000 becomes 1.0, where a numeric conversion would give 1065353216.
  for (std::size_t i = 0; i < coords.size(); ++i) coords[i] = std::bit_cast<float>(encoding.path_data[i]);
  return coords;
}

}  // namespace nivora_raster::huella
