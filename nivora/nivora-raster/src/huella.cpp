#include "nivora_raster/huella.hpp"

#include <bit>
#include <cstring>
#include <variant>

namespace nivora_raster::huella {
namespace {

constexpr std::uint64_t MULTIPLE = 0x5851f42d4c957f2dull;
constexpr std::uint64_t FINAL = 0x9e3779b97f4a7c15ull;

// The 128-bit product of two 64-bit values, its halves folded by xor.
constexpr std::uint64_t folded_multiply(std::uint64_t a, std::uint64_t b) noexcept {
  const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
  return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

template <typename T>
void write_all(Hasher& hasher, const std::vector<T>& values) noexcept {
  for (const auto value : values) hasher.write(value);
}

void write_offsets(Hasher& h, const plat::scene::StreamOffsets& o) noexcept {
  h.write(o.path_tags);
  h.write(o.path_data);
  h.write(o.draw_tags);
  h.write(o.draw_data);
  h.write(o.transforms);
  h.write(o.styles);
}

void write_style(Hasher& h, const plat::scene::PaintStyle& style) noexcept {
  if (const auto* rule = std::get_if<plat::scene::FillRule>(&style)) {
    h.write(0);
    h.write(static_cast<std::uint64_t>(*rule));
    return;
  }
  const auto& stroke = std::get<plat::scene::Stroke>(style);
  h.write(1);
  h.write_f64(stroke.width);
  h.write(static_cast<std::uint64_t>(stroke.join));
  h.write(static_cast<std::uint64_t>(stroke.start_cap));
  h.write(static_cast<std::uint64_t>(stroke.end_cap));
  h.write_f64(stroke.miter_limit);
  h.write(stroke.dash_pattern.size());
  for (double dash : stroke.dash_pattern) h.write_f64(dash);
  h.write_f64(stroke.dash_offset);
}

}  // namespace

void Hasher::write(std::uint64_t value) noexcept { state_ = folded_multiply(state_ ^ value, MULTIPLE); }
void Hasher::write_f32(float value) noexcept { write(std::bit_cast<std::uint32_t>(value)); }
void Hasher::write_f64(double value) noexcept { write(std::bit_cast<std::uint64_t>(value)); }
std::uint64_t Hasher::finish() const noexcept { return folded_multiply(state_, FINAL); }

void hash_transform(const plat::scene::Transform& transform, Hasher& hasher) noexcept {
  for (float value : transform.m) hasher.write_f32(value);
}

void hash_resources(const plat::scene::Resources& resources, Hasher& h) noexcept {
  h.write(resources.patches.size());
  for (const auto& patch : resources.patches) {
    h.write(patch.index());
    if (const auto* ramp = std::get_if<plat::scene::RampPatch>(&patch)) {
      h.write(ramp->draw_data_offset);
      h.write(ramp->stops_begin);
      h.write(ramp->stops_end);
      h.write(static_cast<std::uint64_t>(ramp->extend));
    } else if (const auto* run = std::get_if<plat::scene::GlyphRunPatch>(&patch)) {
      h.write(run->index);
    } else {
      const auto& image = std::get<plat::scene::ImagePatch>(patch);
      h.write(image.draw_data_offset);
      h.write(image.image.id());
      h.write(static_cast<std::uint64_t>(image.image.format()));
      h.write(static_cast<std::uint64_t>(image.image.alpha_type()));
      h.write(image.image.width());
      h.write(image.image.height());
    }
  }
  h.write(resources.color_stops.size());
  for (const auto& stop : resources.color_stops) {
    h.write_f32(stop.offset);
    h.write_f32(stop.color.r);
    h.write_f32(stop.color.g);
    h.write_f32(stop.color.b);
    h.write_f32(stop.color.a);
    h.write(static_cast<std::uint64_t>(stop.space));
  }
  h.write(resources.glyphs.size());
  for (const auto& glyph : resources.glyphs) {
    h.write(glyph.id);
    h.write_f32(glyph.x);
    h.write_f32(glyph.y);
  }
  h.write(resources.glyph_runs.size());
  for (const auto& run : resources.glyph_runs) {
    h.write(run.font.data.id());
    h.write(run.font.index);
    h.write(run.glyphs_begin);
    h.write(run.glyphs_end);
    h.write(run.coords_begin);
    h.write(run.coords_end);
    write_offsets(h, run.offsets);
    hash_transform(run.transform, h);
    h.write(run.glyph_transform.has_value() ? 1 : 0);
    if (run.glyph_transform) hash_transform(*run.glyph_transform, h);
    h.write_f32(run.font_size);
    h.write(run.hint ? 1 : 0);
    write_style(h, run.style);
  }
  h.write(resources.normalized_coords.size());
  for (const auto coord : resources.normalized_coords) h.write(static_cast<std::uint16_t>(coord));
}

std::optional<std::uint64_t> huella_escena(const plat::scene::Encoding& e) noexcept {
  Hasher h;
  h.write(e.path_tags.size());
  write_all(h, e.path_tags);
  h.write(e.path_data.size());
  write_all(h, e.path_data);
  h.write(e.draw_tags.size());
  write_all(h, e.draw_tags);
  h.write(e.draw_data.size());
  write_all(h, e.draw_data);
  h.write(e.transforms.size());
  for (const auto& transform : e.transforms) hash_transform(transform, h);
  h.write(e.styles.size());
  for (const auto& style : e.styles) {
    h.write(style.first);
    h.write(style.second);
  }
  hash_resources(e.resources, h);
  h.write(e.n_paths);
  h.write(e.n_path_segments);
  h.write(e.n_clips);
  h.write(e.n_open_clips);
  h.write(e.flags);
  return h.finish();
}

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
  for (std::size_t i = 0; i < coords.size(); ++i) coords[i] = std::bit_cast<float>(encoding.path_data[i]);
  return coords;
}

}  // namespace nivora_raster::huella
